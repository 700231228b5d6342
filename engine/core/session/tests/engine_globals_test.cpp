#include "engine/core/session/engine_globals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/named_semaphore.h"
#include "engine/core/session/debug_movie.h"
#include "engine/core/session/tests/session_fixture.h"

namespace quenvar {
namespace {

using EngineGlobalsTest = SessionTest;

TEST_F(EngineGlobalsTest, TakesTheBaseDirectoryAsGiven) {
    struct Case {
        const char16_t* base;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"C:\\prog\\dir", u"C:/prog/dir/"},
        {u"/opt/q/", u"/opt/q/"},
        {u"", u""},
        {nullptr, u"/"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EngineGlobals> state;
        ASSERT_EQ(EngineGlobals::Init(state, c.base, 0), 1);
        EXPECT_EQ(state->BaseDirectory(), c.expected);
        EXPECT_EQ(state->GetComponentRegistry(), nullptr);
        EngineGlobals::Shutdown(&state);
        EXPECT_EQ(state, nullptr);
    }
}

TEST_F(EngineGlobalsTest, StartsOncePerProcess) {
    // Without a settings file only the built-in settings exist.
    auto first = NewSession();
    ASSERT_EQ(first->ErrorCode(), kSessionOk);
    int settings = 0;
    EngineGlobals::Process()->Settings().ForEach([&settings](const VariableEntry&) { ++settings; });
    EXPECT_EQ(settings, 2);  // system.version and math.pi

    // A second session finds the state and does not read the settings file again.
    WriteSettings("chart.color = red\n");
    auto second = NewSession();
    EXPECT_EQ(second->GetVariable(u"chart.color"), nullptr);
    second.reset();
    first.reset();
    EngineGlobals::Shutdown();
    EXPECT_EQ(Narrow(NewSession()->GetVariable(u"chart.color")), "red");
}

TEST_F(EngineGlobalsTest, HostIdsChooseSettingsAndRegistry) {
    WriteSettings("which = plain\n");
    WriteSettings("which = pvs\n", "pvs.system.settings");
    std::unique_ptr<EngineGlobals> state;
    ASSERT_EQ(EngineGlobals::Init(state, Wide(base_).c_str(), 18), 1);
    EXPECT_EQ(Narrow(state->Settings().GetText(u"which")), "pvs");
    EngineGlobals::Shutdown(&state);

    // Component hosts get the registry the markup compiler loads (its own tests check what it
    // reads); other hosts get none.
    ASSERT_EQ(EngineGlobals::Init(state, Wide(base_).c_str(), 12), 1);
    EXPECT_NE(state->GetComponentRegistry(), nullptr);
    EngineGlobals::Shutdown(&state);
}

TEST_F(EngineGlobalsTest, RestartsKeepOrReplaceTheVariables) {
    auto session = NewSession();
    session->SetMediaLocation(u"/docs/", u"/docs/a.mml", u"q=1");
    session->SetVariable(u"chart.title", u"Sales");
    ASSERT_EQ(session->Restart(0), 1);
    EXPECT_EQ(Narrow(session->GetVariable(u"chart.title")), "Sales");
    EXPECT_EQ(Narrow(session->GetVariable(u"media.script")), "/docs/a.mml");
    EXPECT_EQ(Narrow(session->GetVariable(u"media.query")), "q=1");
    EXPECT_EQ(Narrow(session->DocumentFolder()), "/docs/");

    ASSERT_EQ(session->ResetAll(), 1);
    EXPECT_EQ(session->GetVariable(u"chart.title"), nullptr);
    EXPECT_EQ(Narrow(session->GetVariable(u"media.script")), "/docs/a.mml");
    EXPECT_EQ(Narrow(session->GetVariable(u"system.version")), "7.0.500.6");
}

TEST_F(EngineGlobalsTest, AppendsTheLogWhenTheMovieEnds) {
    const auto log = dir_ / "quenvar.log";
    WriteSettings("system.logto = file\n");
    {
        auto session = NewSession();
        session->Restart(0);  // a movie without messages writes nothing
    }
    EXPECT_FALSE(std::filesystem::exists(log));
    {
        auto session = NewSession();
        session->SetMediaLocation(u"/docs/", nullptr, nullptr);
        session->CompileMarkup(u"<Bogus/>", nullptr);
    }
    const std::string text = ReadFile(log);
    // The time stamp's digits vary; the rest is exact.
    std::string shape = text;
    for (char& c : shape) {
        if (c >= '0' && c <= '9') c = 'd';
    }
    EXPECT_EQ(shape,
              "[dddd/dd/dd:dd:dd:dd]:\r\n"
              "[w] In  - Create scripting command on frame d: Unknown tag 'Bogus' at line d\r\n")
        << text;

    // A log destination without "file" writes nothing.
    std::filesystem::remove(log);
    EngineGlobals::Shutdown();
    WriteSettings("system.logto = media\n");
    {
        auto session = NewSession();
        session->CompileMarkup(u"<mml/>", nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(EngineGlobalsTest, DebugWindowFollowsTheSettings) {
    WriteSettings("system.logto = file\n");
    auto session = NewSession();
    session->SetVariable(u"media.debug", u"0");
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    session->ProduceOutput(0, &bytes, &length);  // no writer in this build: error 20
    EXPECT_EQ(session->GetVariable(kLogTextVariable), nullptr);
    EXPECT_TRUE(session->GetCompileState().Messages().empty());

    // With debug on the window is tried even for an empty log; failing to add it leaves the
    // production alone: the PDF document is still written.
    session->SetVariable(u"media.debug", u"1");
    EXPECT_EQ(session->ProduceOutput(1, &bytes, &length), 1);
    EXPECT_EQ(session->ErrorCode(), kSessionOk);
    EXPECT_EQ(Narrow(session->GetVariable(kLogTextVariable)), "");
}

TEST(DebugMovie, IsAnUncompressedVersion5Movie) {
    const auto movie = BuiltInDebugMovie();
    ASSERT_GT(movie.size(), 30u);
    EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
    EXPECT_EQ(movie[3], 5);
    const std::uint32_t length = movie[4] | movie[5] << 8 | movie[6] << 16 | movie[7] << 24;
    EXPECT_EQ(length, movie.size());
    // Ends with ShowFrame and End tags.
    EXPECT_EQ(std::vector<std::uint8_t>(movie.end() - 4, movie.end()),
              (std::vector<std::uint8_t>{0x40, 0x00, 0x00, 0x00}));
}

// Waits up to `ms` for a byte on the pipe; true when one came.
bool WaitForByte(int fd, int ms) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, ms) <= 0) return false;
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

TEST_F(EngineGlobalsTest, StartUpWaitsForAnotherProcessHoldingTheLock) {
    int held[2];
    int started[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(started), 0);

    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        SemaphoreHandle lock = nullptr;
        if (SemaphoreCreate(&lock, kStartupLockNumber, 1) && SemaphoreWait(lock, true) == 1) {
            (void)!::write(held[1], "h", 1);
        }
        ::pause();
        ::_exit(0);
    }
    ASSERT_TRUE(WaitForByte(held[0], 10000));

    const std::string base = base_;
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        std::unique_ptr<EngineGlobals> state;
        const int result = EngineGlobals::Init(state, Wide(base).c_str(), 0);
        (void)!::write(started[1], "s", 1);
        ::_exit(result == 1 ? 0 : 1);
    }
    EXPECT_FALSE(WaitForByte(started[0], 300));  // blocked while the lock is held

    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WaitForByte(started[0], 10000));  // the system released the dead holder's lock
    ::waitpid(starter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {held[0], held[1], started[0], started[1]}) ::close(fd);
}

}  // namespace
}  // namespace quenvar
