#include "app/editing/recorded_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "app/document/safe_file.h"
#include "engine/core/code_pages.h"
#include "engine/core/file_target.h"
#include "engine/core/memory.h"

namespace plotvane {

namespace {

std::string Narrow(const std::u16string& path) {
    return quenvar::PathToBytes(path);
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Copies the file; the target must not exist. 0, or the errno of the failed step; a failed
// copy leaves no target behind.
int CopyNewFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(in, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) error = errno;
            break;
        }
        if (!WriteAll(out, block, static_cast<std::size_t>(got))) {
            error = errno;
            break;
        }
    }
    if (error == 0 && ::fsync(out) != 0) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    if (error != 0) ::unlink(to.c_str());
    return error;
}

SavedAs Written(ChartDocument& document, const std::u16string& projectPath) {
    SavedAs result;
    result.saved = document.WriteProject(projectPath.c_str()) != nullptr;
    if (!result.saved) result.failure = document.FailureReason();
    return result;
}

}  // namespace

SavedAs SaveProjectWithSound(ChartDocument& document, const std::u16string& projectPath,
                             const std::u16string& recordingPath) {
    const char16_t* audio = document.GetAudioFile();
    if (audio == nullptr || *audio == 0) return Written(document, projectPath);
    const std::u16string old = audio;
    std::u16string target = projectPath + u".wav";
    std::replace(target.begin(), target.end(), u'\\', u'/');
    if (old.find(u"://") != std::u16string::npos) return Written(document, projectPath);
    // A sound named relative to the project is found from the project's folder.
    std::u16string source;
    if (!document.ResolvePath(old.c_str(), source) || source.empty()) source = old;
    // Already beside the project, under this name or another one of the same file.
    if (EqualNoCase(source, target) || quenvar::NamesOneFile(Narrow(source), Narrow(target)))
        return Written(document, projectPath);

    // First the project, naming the sound where it is now (from wherever the project goes).
    document.SetAudioFile(source.c_str());
    SavedAs result = Written(document, projectPath);
    if (!result.saved) {
        document.SetAudioFile(old.c_str());
        return result;
    }

    // Then the sound, and the project pointed at it.
    if (const int error = CopyNewFile(Narrow(source), Narrow(target)); error != 0) {
        result.soundProblem =
            SystemReason(u"cannot copy '" + source + u"' to '" + target + u"'", error);
        return result;
    }
    document.SetAudioFile(target.c_str());
    if (document.WriteProject(projectPath.c_str()) == nullptr) {
        result.soundProblem = u"the project cannot be pointed at the copy '" + target + u"': " +
                              document.FailureReason();
        ::unlink(Narrow(target).c_str());
        document.SetAudioFile(source.c_str());
        return result;
    }
    if (EqualNoCase(old, recordingPath)) ::unlink(Narrow(source).c_str());
    return result;
}

}  // namespace plotvane
