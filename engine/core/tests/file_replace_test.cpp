// The one routine that writes whole files: links, owners, groups, modes, access lists and other
// extended attributes, second names, refusals, folders that refuse new files, long names,
// stopped runs; which names reach one file, and which are no files. Each row runs
// in a child process as root, as root without its file overrides (as an ordinary user finds
// modes) or as another user, so that a failure shows the identity it happened under.
#include "engine/core/file_replace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/file_target.h"
#include "engine/core/temporary_files.h"
#include "tests/support/ordinary_user.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

// Numbers, not names: the users need not exist for the file system.
constexpr uid_t kWriter = 65534;  // the user who writes, in the rows of another user
constexpr uid_t kOther = 4321;    // the owner of shared files
constexpr gid_t kTeam = 4242;     // a group the writer belongs to

// Only kWriter changes user and group ids in WriteAs. kRoot changes nothing there, so without root
// it stands for whoever runs the tests.
enum class As { kRoot, kOrdinary, kWriter };

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The mode comes last because a change of owner can clear mode bits. lchown acts on a link itself
// while chmod follows it, so this is meant for plain files and folders. A failed ASSERT leaves
// this helper, not the row that called it.
void Own(const fs::path& path, uid_t user, gid_t group, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Every extended attribute of the file, name to value, as root sees them.
std::map<std::string, std::string> Attributes(const fs::path& path) {
    std::map<std::string, std::string> attributes;
    // Linux limits both the list of names and a single value to 64 KiB, so one call with a buffer
    // of that size is enough for each.
    std::string names(65536, '\0');
    const ssize_t listed = ::listxattr(path.c_str(), names.data(), names.size());
    // The names lie end to end, each closed by a zero byte: after "user.tag" at 0 the next one
    // starts at 9. A failed listing returns -1 and leaves the map empty.
    for (std::size_t at = 0; listed > 0 && at < static_cast<std::size_t>(listed);) {
        const std::string name = names.c_str() + at;
        std::string value(65536, '\0');
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // A value that cannot be read is stored as empty, so its name still takes part in the
        // comparison.
        attributes[name] = value.substr(0, size < 0 ? 0 : static_cast<std::size_t>(size));
        at += name.size() + 1;
    }
    return attributes;
}

// The command goes through the shell, so paths put into it must hold no spaces or other characters
// that the shell treats specially.
void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Whether the scratch folder's file system keeps access lists and user attributes, and the
// commands that set them are there.
bool KeepsAttributes(const fs::path& dir) {
    const fs::path probe = dir / "attribute-probe";
    Put(probe, "");
    const std::string name = probe.string();
    // Both commands must succeed. A missing tool and a file system that refuses the setting look
    // the same here, and either one makes the caller skip the row.
    const bool kept = std::system(("setfacl -m u:65534:r " + name + " 2>/dev/null && " +
                                   "setfattr -n user.probe -v 1 " + name + " 2>/dev/null")
                                      .c_str()) == 0;
    fs::remove(probe);
    return kept;
}

// Links are listed under their own names and linked folders are not entered, so a stray file shows
// up once, under its real path.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) names.insert(entry.path());
    return names;
}

// The routine's result as the row's user gets it, or -1 when the child could not become it.
int WriteAs(As as, const fs::path& path, const std::string& content) {
    // A change of identity cannot be taken back reliably, so it happens in a child. The child
    // leaves through _exit, which keeps it from running the test program's own exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        if (as == As::kWriter) {
            const gid_t groups[] = {kWriter, kTeam};
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. kTeam is a supplementary group, so files the writer makes get kWriter as
            // their group unless something sets it.
            if (::setgroups(2, groups) != 0 || ::setgid(kWriter) != 0 || ::setuid(kWriter) != 0)
                ::_exit(255);
        }
        if (as == As::kOrdinary) {
            // Held to the end of the child, which never returns from the scope.
            static quenvar_tests::WithoutFileOverrides dropped;
            // Were the modes still overridden, the 0444 rows would be written instead of refused,
            // so the child reports that the identity was not reached.
            if (!quenvar_tests::FileModesHold()) ::_exit(255);
        }
        ::_exit(ReplaceFileContents(
            path.c_str(), {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()}));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit status holds eight bits. The errors expected here fit (ELOOP is 40 on Linux), and
    // 255 is set aside for a failed change of identity.
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// Gives each test a folder named after it. The table test also calls TearDown and SetUp by hand
// between rows, so both must work repeatedly within one test.
class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::path(QV_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
        // Everyone may pass through, as a home folder above a shared one lets them.
        for (fs::path up = dir_; up != up.root_path(); up = up.parent_path()) {
            struct stat info {};
            // Only folders that belong to the test's user and lack the bit are changed. Without it
            // the kWriter child could not reach the files, and its rows would fail with EACCES for
            // the wrong reason.
            if (::stat(up.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0 &&
                info.st_uid == ::geteuid())
                ::chmod(up.c_str(), info.st_mode | S_IXOTH);
        }
    }
    void TearDown() override {
        std::error_code ignored;
        ::chmod(dir_.c_str(), 0755);
        // Rows leave folders with mode 0555, from which an ordinary user could not delete. The
        // iterator enters a folder only on its next step, after the mode is reset, and
        // symlink_status keeps chmod from following a link out of the scratch folder.
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored))
            if (fs::is_directory(entry.symlink_status())) ::chmod(entry.path().c_str(), 0755);
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

// One case of the table: prepare builds the files as the test's own user, then WriteAs writes as
// the user in "as", and the result is compared with "error".
struct Row {
    const char* name;
    As as;
    bool needsRoot;  // the row's files belong to other users
    // Makes the files; returns the name written and the file that gets the content.
    std::function<std::pair<fs::path, fs::path>(const fs::path& dir)> prepare;
    // An errno value, compared with the child's exit status.
    int error;                     // 0: written
    bool needsAttributes = false;  // access lists and extended attributes (setfacl, setfattr)
};

const std::string kOld = "old content";
const std::string kNew = "the new content, longer than the old";

TEST_F(FileReplace, KeepsPlaceOwnerGroupAndModeOrRefuses) {
    const Row rows[] = {
        {"a symbolic link: the target written, the link kept", As::kRoot, false,
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             Put(d / "real.pvp", kOld);
             // The link's text counts from sub, the folder that holds the link, and so names
             // real.pvp one level up. Resolved from the current directory it would miss.
             fs::create_symlink("../real.pvp", d / "sub" / "link.pvp");
             return std::pair(d / "sub" / "link.pvp", d / "real.pvp");
         },
         0},
        {"a dangling link: the file it names created", As::kOrdinary, false,
         [](const fs::path& d) {
             // The target does not exist beforehand, so the loop checks content and listing but
             // has no earlier owner or mode to compare.
             fs::create_symlink("made.pvp", d / "link.pvp");
             return std::pair(d / "link.pvp", d / "made.pvp");
         },
         0},
        {"a link into a missing folder", As::kRoot, false,
         [](const fs::path& d) {
             // Only the last part of a path may be created; the missing folder must stay missing,
             // which the listing confirms.
             fs::create_symlink("nowhere/made.pvp", d / "link.pvp");
             return std::pair(d / "link.pvp", d / "nowhere" / "made.pvp");
         },
         ENOENT},
        {"a link loop", As::kRoot, false,
         [](const fs::path& d) {
             fs::create_symlink("b", d / "a");
             fs::create_symlink("a", d / "b");
             // stat fails on a loop, so there is no old content to compare. What remains to check
             // is the error, the listing and that "a" is still a link.
             return std::pair(d / "a", d / "a");
         },
         ELOOP},
        {"root writes a user's 0600 file: it stays the user's", As::kRoot, true,
         [](const fs::path& d) {
             Put(d / "p.pvp", kOld);
             // A fresh file made by root would belong to root, and with mode 0600 its user would
             // be locked out.
             Own(d / "p.pvp", kOther, kTeam, 0600);
             return std::pair(d / "p.pvp", d / "p.pvp");
         },
         0},
        {"mode 0640 kept", As::kOrdinary, false,
         [](const fs::path& d) {
             // A newly created file takes its mode from the umask, for instance 0644 with 022, so
             // 0640 survives only if it is carried over on purpose.
             Put(d / "p.pvp", kOld);
             ::chmod((d / "p.pvp").c_str(), 0640);
             return std::pair(d / "p.pvp", d / "p.pvp");
         },
         0},
        {"0444 refused for an ordinary user", As::kOrdinary, false,
         [](const fs::path& d) {
             // Renaming another file over this one needs write permission on the folder alone, so
             // the refusal has to come from the file's own mode.
             Put(d / "p.swf", kOld);
             ::chmod((d / "p.swf").c_str(), 0444);
             return std::pair(d / "p.swf", d / "p.swf");
         },
         EACCES},
        {"0444 through a link refused", As::kOrdinary, false,
         [](const fs::path& d) {
             Put(d / "p.swf", kOld);
             ::chmod((d / "p.swf").c_str(), 0444);
             // The mode that decides is the target's; on Linux the link itself shows 0777.
             fs::create_symlink("p.swf", d / "l.swf");
             return std::pair(d / "l.swf", d / "p.swf");
         },
         EACCES},
        {"0444 written by root, the mode kept", As::kRoot, false,
         [](const fs::path& d) {
             // Root may write despite the mode, but must not leave the file writable afterwards.
             Put(d / "p.swf", kOld);
             ::chmod((d / "p.swf").c_str(), 0444);
             return std::pair(d / "p.swf", d / "p.swf");
         },
         0},
        {"the owner's file in another group of theirs keeps the group", As::kWriter, true,
         [](const fs::path& d) {
             Own(d, kWriter, kWriter, 0755);
             Put(d / "p.pvp", kOld);
             // The writer could put a new file here, but it would get group kWriter. Belonging to
             // kTeam is what allows the old group to be given back.
             Own(d / "p.pvp", kWriter, kTeam, 0664);
             return std::pair(d / "p.pvp", d / "p.pvp");
         },
         0},
        {"another user's group-writable file in a sticky shared folder", As::kWriter, true,
         [](const fs::path& d) {
             // In a sticky folder only root and the owners of the file or folder may rename over a
             // file. The writer is none of these, so the content has to go into the existing file,
             // which the group bits of 0664 allow.
             Own(d, 0, 0, 01777);
             Put(d / "p.pvp", kOld);
             Own(d / "p.pvp", kOther, kTeam, 0664);
             return std::pair(d / "p.pvp", d / "p.pvp");
         },
         0},
        {"another user's read-only file in a sticky shared folder", As::kWriter, true,
         [](const fs::path& d) {
             Own(d, 0, 0, 01777);
             Put(d / "p.pvp", kOld);
             // The same folder, but 0644 lets kTeam only read. That the writer may create files
             // here must not help.
             Own(d / "p.pvp", kOther, kTeam, 0644);
             return std::pair(d / "p.pvp", d / "p.pvp");
         },
         EACCES},
        {"a writable file in a folder that refuses new files", As::kWriter, true,
         [](const fs::path& d) {
             Put(d / "p.pvp", kOld);
             Own(d / "p.pvp", kWriter, kWriter, 0644);
             // No second file can be made beside this one, so the text must be written into the
             // file itself.
             Own(d, kWriter, kWriter, 0555);
             return std::pair(d / "p.pvp", d / "p.pvp");
         },
         0},
        {"a new file in a folder that refuses new files", As::kWriter, true,
         [](const fs::path& d) {
             // Here there is no file to write into and none can be created, so the folder's
             // refusal is the result.
             Own(d, kWriter, kWriter, 0555);
             return std::pair(d / "new.pvp", d / "new.pvp");
         },
         EACCES},
        {"a new name of 255 bytes", As::kOrdinary, false,
         [](const fs::path& d) {
             // 251 letters and 4 for ".swf" make 255, the longest name common Linux file systems
             // take. A temporary name built by adding to this one would fail with ENAMETOOLONG.
             const fs::path name = d / (std::string(251, 'n') + ".swf");
             return std::pair(name, name);
         },
         0},
        {"an existing name of 255 bytes", As::kOrdinary, false,
         [](const fs::path& d) {
             // The same limit with a file already there, so its owner, group and mode are compared
             // too.
             const fs::path name = d / (std::string(251, 'e') + ".pdf");
             Put(name, kOld);
             return std::pair(name, name);
         },
         0},
        {"a name of one byte", As::kOrdinary, false,
         [](const fs::path& d) {
             Put(d / "x", kOld);
             return std::pair(d / "x", d / "x");
         },
         0},
        {"a folder", As::kRoot, false,
         [](const fs::path& d) {
             // The target is no regular file, so the loop does not try to read old content from
             // it.
             fs::create_directory(d / "f.swf");
             return std::pair(d / "f.swf", d / "f.swf");
         },
         EISDIR},
        {"a second name of the file sees the new content", As::kOrdinary, false,
         [](const fs::path& d) {
             Put(d / "p.pvp", kOld);
             fs::create_hard_link(d / "p.pvp", d / "other.pvp");
             // The content is read back through the other name. Renaming a new file over p.pvp
             // would leave other.pvp with the old text.
             return std::pair(d / "p.pvp", d / "other.pvp");
         },
         0},
        // The group bits of a file with an access list are the list's mask: given to a file
        // without the list they would let the owning group write.
        {"an access list and a user attribute kept, the group not widened", As::kOrdinary, false,
         [](const fs::path& d) {
             Put(d / "s.pvp", kOld);
             ::chmod((d / "s.pvp").c_str(), 0640);
             // The mask becomes the union of the group's r and the named user's rw, so stat now
             // shows 0660 instead of 0640, although the owning group still only reads.
             Shell("setfacl -m u:65534:rw " + (d / "s.pvp").string());
             Shell("setfattr -n user.tag -v keep " + (d / "s.pvp").string());
             return std::pair(d / "s.pvp", d / "s.pvp");
         },
         0, true},
        {"root writes a user's file with an access list", As::kRoot, true,
         [](const fs::path& d) {
             Put(d / "s.pvp", kOld);
             Own(d / "s.pvp", kOther, kTeam, 0600);
             // The mask turns the 0600 shown by stat into 0640, while the owning group itself
             // still has no access.
             Shell("setfacl -m g:65534:r " + (d / "s.pvp").string());
             return std::pair(d / "s.pvp", d / "s.pvp");
         },
         0, true},
        {"a folder's default access list not given to a file without one", As::kOrdinary, false,
         [](const fs::path& d) {
             Put(d / "p.pvp", kOld);
             ::chmod((d / "p.pvp").c_str(), 0600);
             // Set after p.pvp was made, so that file has no list. A file created from now on
             // would inherit one and let user 65534 in.
             Shell("setfacl -d -m u:65534:rwx,o::rw " + d.string());
             return std::pair(d / "p.pvp", d / "p.pvp");
         },
         0, true},
        {"attributes of a write-only file, which cannot be read, kept", As::kOrdinary, false,
         [](const fs::path& d) {
             Put(d / "w.pvp", kOld);
             Shell("setfattr -n user.tag -v keep " + (d / "w.pvp").string());
             ::chmod((d / "w.pvp").c_str(), 0200);
             return std::pair(d / "w.pvp", d / "w.pvp");
         },
         0, true},
        {"an attribute only root may give kept on the writer's own file", As::kWriter, true,
         [](const fs::path& d) {
             Own(d, kWriter, kWriter, 0755);
             Put(d / "p.pvp", kOld);
             Own(d / "p.pvp", kWriter, kWriter, 0644);
             // Linux lets only a privileged process set names under "security.". The writer may
             // replace the file, but a replacement would come without this attribute.
             Shell("setfattr -n security.tag -v keep " + (d / "p.pvp").string());
             return std::pair(d / "p.pvp", d / "p.pvp");
         },
         0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty folder with fresh modes, so a locked folder or leftover
        // file cannot reach the next one.
        TearDown();
        SetUp();
        if (row.needsRoot && ::geteuid() != 0) continue;  // another owner needs root's chown
        if (row.needsAttributes && !KeepsAttributes(dir_)) {
            GTEST_LOG_(WARNING) << "skipped, no access lists or attributes here: " << row.name;
            continue;
        }
        const auto [written, target] = row.prepare(dir_);
        struct stat before {};
        // stat follows links, so "existed" is false for dangling links and loops as well as for
        // new names.
        const bool existed = ::stat(target.c_str(), &before) == 0;
        const auto attributes = Attributes(target);
        // Taken after prepare and before the write, so what differs later is the routine's doing.
        const std::set<std::string> listed = Listing(dir_);
        const struct stat* link = nullptr;
        struct stat linkBefore {};
        // lstat looks at the written name itself; a later lstat then tells whether a link was
        // replaced by a plain file.
        if (::lstat(written.c_str(), &linkBefore) == 0 && S_ISLNK(linkBefore.st_mode))
            link = &linkBefore;

        const int error = WriteAs(row.as, written, kNew);
        if (error < 0) {
            GTEST_LOG_(WARNING) << "skipped, the identity cannot be taken: " << row.name;
            continue;
        }
        EXPECT_EQ(error, row.error) << std::strerror(error);

        // Nothing left beside the file; a new file is all that may appear.
        std::set<std::string> expected = listed;
        // For a file that was already there the insert changes nothing, so a single comparison
        // covers both new and old targets.
        if (error == 0) expected.insert(target.string());
        EXPECT_EQ(Listing(dir_), expected);
        if (link != nullptr) {
            struct stat linkAfter {};
            ASSERT_EQ(::lstat(written.c_str(), &linkAfter), 0);
            EXPECT_TRUE(S_ISLNK(linkAfter.st_mode)) << "the link was replaced";
        }
        struct stat after {};
        if (error != 0) {
            // A refused write must leave the old text whole, not cut short or half replaced.
            if (existed && S_ISREG(before.st_mode)) {
                EXPECT_EQ(Read(target), kOld);
            }
            continue;
        }
        EXPECT_EQ(Read(target), kNew);
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        if (existed) {
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            // st_mode holds the file type as well as the permission bits, so both are compared.
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(Attributes(target), attributes);
        }
    }
}

TEST_F(FileReplace, TemporaryNamesOfAStoppedRunAreRemoved) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const fs::path temporary = dir_ / ".t";
        const pid_t child = ::fork();
        if (child == 0) {
            // The name is registered before the file exists, so there is no moment at which a
            // signal would leave the file behind.
            const PendingTemporaryFile pending(temporary);
            Put(temporary, "partial");
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The process must still die of the signal itself, so that whoever started it sees why.
        // Reaching _exit(0) would mean the signal had been swallowed.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_FALSE(fs::exists(temporary)) << signal;
    }
    // A name given back is no longer removed.
    const pid_t child = ::fork();
    if (child == 0) {
        { const PendingTemporaryFile pending(dir_ / "kept"); }
        // The inner scope has ended, so the name was given back before the file was written, and
        // the same signal must now leave it alone.
        Put(dir_ / "kept", "whole");
        ::raise(SIGTERM);
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Read(dir_ / "kept"), "whole");
}

TEST_F(FileReplace, NamesReachingOneFile) {
    Put(dir_ / "q.pvp", kOld);
    fs::create_hard_link(dir_ / "q.pvp", dir_ / "hard.pvp");
    fs::create_symlink("q.pvp", dir_ / "soft.pvp");
    fs::create_directory(dir_ / "sub");
    // Seen from sub this names later.mml in the folder above, which does not exist, so the two
    // names have to match without a file to look at.
    fs::create_symlink("../later.mml", dir_ / "sub" / "dangling.mml");
    const std::string d = dir_.string() + "/";
    // hard.pvp shares no path text with q.pvp, only the inode, while new.swf has no inode and can
    // only be compared by its path. Neither way alone would pass the table.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {d + "q.pvp", d + "./q.pvp", true},     {d + "q.pvp", d + "hard.pvp", true},
        {d + "q.pvp", d + "soft.pvp", true},    {d + "q.pvp", d + "sub/../q.pvp", true},
        {d + "new.swf", d + "./new.swf", true}, {d + "later.mml", d + "sub/dangling.mml", true},
        {d + "q.pvp", d + "Q.pvp", false},      {d + "new.swf", d + "sub/new.swf", false},
        {d + "q.pvp", d + "new.swf", false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(NamesOneFile(row.a, row.b), row.same) << row.a << " / " << row.b;
        // Asked both ways round, since the answer must not depend on which name comes first, for
        // example when only one of them is a link.
        EXPECT_EQ(NamesOneFile(row.b, row.a), row.same) << row.b << " / " << row.a;
    }
}

// The names written as a shell's ">" writes them: files that are not regular (which the window
// refuses as outputs, since they may wait for a reader) and names of open descriptors.
TEST_F(FileReplace, NamesOfFilesThatAreNotRegularAndOfDescriptors) {
    ASSERT_EQ(::mkfifo((dir_ / "f.swf").c_str(), 0600), 0);
    fs::create_symlink("f.swf", dir_ / "link.swf");
    Put(dir_ / "p.swf", kOld);
    fs::create_symlink("gone.swf", dir_ / "dangling.swf");
    // Stays open until the loop is done, because the /proc and /dev/fd names lead somewhere only
    // while the descriptor is open.
    const int fd = ::open((dir_ / "p.swf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    // A link in an ordinary folder that leads to a descriptor counts as a descriptor name, so the
    // links have to be followed to find out.
    fs::create_symlink(held, dir_ / "held.swf");
    // Folders and missing names answer false to both questions. The descriptor is open on a
    // regular file, so its names are not reported as non-regular.
    const struct {
        fs::path path;
        bool notRegular, descriptor;
    } cases[] = {
        {dir_ / "f.swf", true, false},
        {dir_ / "link.swf", true, false},
        {"/dev/null", true, false},
        {dir_ / "p.swf", false, false},
        {dir_, false, false},
        {dir_ / "new.swf", false, false},
        {dir_ / "dangling.swf", false, false},
        {held, false, true},
        {"/dev/fd/" + std::to_string(fd), false, true},
        {dir_ / "held.swf", false, true},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(NamesNonRegularFile(row.path), row.notRegular) << row.path;
        EXPECT_EQ(NamesOpenDescriptor(row.path), row.descriptor) << row.path;
    }
    ::close(fd);
}

}  // namespace
}  // namespace quenvar
