/*
 * Drives an EngineSession with a fake movie writer, so that caching, defaults, paths and failures
 * show up in return values, error codes and short output strings. The fixture makes the session
 * and installs a factory that builds a FakeWriter on each request. Tests and writers share one
 * WriterLog: writers count themselves in it, and tests set its flags to make a chosen step fail.
 * The produced text carries the writer's number and configured width, which tells a cached result
 * from a rebuilt one. The settings file and the registered markup compiler are process-wide, so
 * the tests using them depend on the order of their steps.
 */
#include "engine/core/session/engine_session.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/session/tests/session_fixture.h"
#include "engine/movie/font_server.h"

namespace quenvar {
namespace {

// What the fake writers were asked to do, and how they should fail.
struct WriterLog {
    int created = 0;
    bool failAttach = false;
    bool failConfigure = false;
    bool failWrite = false;
    bool loseBytes = false;  // the writer's buffer could not grow
};

// Produces "movie <n> <width>" from the n-th writer made.
class FakeWriter : public MovieWriter {
public:
    // The number is taken at construction, so a writer whose production later fails still uses one
    // up.
    explicit FakeWriter(WriterLog& log) : log_(log) { serial_ = ++log_.created; }
    int SetDictionary(MovieDictionary* dictionary) override {
        dictionary_ = dictionary;
        return 1;
    }
    // Fails without the flag too when the root entry is null or has no bin, so a session that
    // attaches an uncompiled root is noticed.
    int AttachRoot(DictionaryEntry* entry) override {
        root_ = entry;
        return log_.failAttach || entry == nullptr || entry->bin == nullptr ? 0 : 1;
    }
    int Configure(CompileState& state) override {
        width_ = 600;
        // Configure succeeds only after SetDictionary and AttachRoot have stored their pointers,
        // which makes the fake check the session's call order.
        if (dictionary_ == nullptr || root_ == nullptr || log_.failConfigure) return 0;
        double width = 0;
        // The 600 set above stays only if media.width has no number. The tests expect 11000, so
        // they also prove that the default was applied before Configure ran.
        if (state.Variables().GetNumber(u"media.width", width)) width_ = static_cast<int>(width);
        return 1;
    }
    int WriteAll() override {
        if (log_.failWrite) return 0;
        text_ = "movie " + std::to_string(serial_) + " " + std::to_string(width_);
        return 1;
    }
    int Finish() override { return log_.loseBytes ? 0 : 1; }
    // Tells lost bytes apart from a plain write failure: with failWrite this stays false and the
    // session reports kSessionEngineFailed, with loseBytes it reports kSessionOutOfMemory.
    bool LostOutput() const override { return log_.loseBytes; }
    OutputBytes TakeOutput(std::uint32_t* length) override {
        if (length != nullptr) *length = static_cast<std::uint32_t>(text_.size());
        // The caller gets its own duplicate, owned by the OutputBytes, so the bytes outlive this
        // writer and its text_.
        return OutputBytes(static_cast<std::uint8_t*>(MemDuplicate(text_.data(), text_.size())));
    }

private:
    WriterLog& log_;
    MovieDictionary* dictionary_ = nullptr;
    DictionaryEntry* root_ = nullptr;
    int serial_ = 0;
    int width_ = 0;
    std::string text_;
};

class EngineSessionTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session_ = NewSession();
        ASSERT_EQ(session_->ErrorCode(), kSessionOk);
        // The lambda keeps a pointer to the fixture and ignores the kind, so output of every kind
        // has the same form and differs only by writer number.
        session_->SetWriterFactory([this](OutputKind) -> std::unique_ptr<MovieWriter> {
            return std::make_unique<FakeWriter>(log_);
        });
    }
    void TearDown() override {
        // The session goes first, while the base fixture's set-up and the log_ its factory refers
        // to still exist.
        session_.reset();
        SessionTest::TearDown();
    }

    // Checks the result against `expected` and returns the bytes as text. The pointer starts as
    // null, so a failure that leaves it alone gives an empty string.
    std::string Produce(int kind, int expected = 1) {
        const std::uint8_t* bytes = nullptr;
        std::uint32_t length = 0;
        EXPECT_EQ(session_->ProduceOutput(kind, &bytes, &length), expected);
        return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
    }
    std::string Variable(const char16_t* name) { return Narrow(session_->GetVariable(name)); }

    WriterLog log_;
    std::unique_ptr<EngineSession> session_;
};

TEST_F(EngineSessionTest, VariableNamesAreCheckedAndNormalised) {
    // The longest accepted name has 51 characters. With 52, setting, reading and deleting all
    // fail, and the set leaves kSessionCompileFailed.
    const std::u16string name51(51, u'v');
    const std::u16string name52(52, u'v');
    EXPECT_EQ(session_->SetVariable(name51.c_str(), u"ok"), 1);
    EXPECT_EQ(Variable(name51.c_str()), "ok");
    EXPECT_EQ(session_->ErrorCode(), kSessionOk);
    EXPECT_EQ(session_->SetVariable(name52.c_str(), u"no"), 0);
    EXPECT_EQ(session_->ErrorCode(), kSessionCompileFailed);
    EXPECT_EQ(session_->GetVariable(name52.c_str()), nullptr);
    EXPECT_EQ(session_->DeleteVariable(name52.c_str()), 0);

    // Outer spaces and braces are dropped and case is ignored, so this one variable is found as
    // CHART.WIDTH and as {chart.width}.
    EXPECT_EQ(session_->SetVariable(u" {chart.width} ", u"640"), 1);
    EXPECT_EQ(Variable(u"CHART.WIDTH"), "640");
    EXPECT_EQ(Variable(u"{chart.width}"), "640");
    EXPECT_EQ(session_->SetVariableInt(u"n", -42), 1);
    EXPECT_EQ(Variable(u"n"), "-42");
    EXPECT_EQ(session_->GetVariableInt(u"n", 7), -42);
    EXPECT_EQ(session_->GetVariableInt(u"chart.missing", 7), 7);
    EXPECT_EQ(session_->SetVariable(u"{}", u"x"), 0);  // nothing left of the name

    // A null value removes the name as given and never fails; deleting a missing name does.
    EXPECT_EQ(session_->SetVariable(u"never.defined", nullptr), 1);
    EXPECT_EQ(session_->SetVariable(u"n", nullptr), 1);
    EXPECT_EQ(session_->GetVariable(u"n"), nullptr);
    EXPECT_EQ(session_->DeleteVariable(u"{chart.width}"), 1);
    EXPECT_EQ(session_->DeleteVariable(u"chart.width"), 0);
    // A failed deletion is reported as kSessionOutOfMemory, not with the compile error that an
    // overlong name gives.
    EXPECT_EQ(session_->ErrorCode(), kSessionOutOfMemory);
}

TEST_F(EngineSessionTest, ReadsVariablesAsBooleans) {
    struct Case {
        const char16_t* value;
        int expected;
    };
    const Case cases[] = {
        {u"Yes", 1}, {u"  no", 0}, {u"T", 1},  {u"false", 0},
        {u"1", 1},   {u"0", 0},    {u"on", 9}, {u"", 9},
    };
    // The fallback 9 is neither 0 nor 1, so a result of 9 proves that the text was not recognised:
    // "on" and the empty text give it, while "  no" is trimmed and gives 0.
    for (const Case& c : cases) {
        session_->SetVariable(u"flag", c.value);
        EXPECT_EQ(session_->GetVariableBool(u"flag", 9), c.expected) << Narrow(c.value);
    }
    EXPECT_EQ(session_->GetVariableBool(u"missing", 9), 9);
    const std::u16string tooLong(52, u'b');
    // An overlong name returns 0 and sets an error instead of giving the fallback, unlike a name
    // that is merely missing.
    EXPECT_EQ(session_->GetVariableBool(tooLong.c_str(), 9), 0);
    EXPECT_EQ(session_->ErrorCode(), kSessionCompileFailed);
}

TEST_F(EngineSessionTest, CachesOutputUntilTheMovieChanges) {
    const std::uint8_t* first = nullptr;
    const std::uint8_t* second = nullptr;
    std::uint32_t length = 0;
    ASSERT_EQ(session_->ProduceOutput(0, &first, &length), 1);
    ASSERT_EQ(session_->ProduceOutput(0, &second, &length), 1);
    // Equal pointers, not just equal text, show that the second call handed out the same buffer.
    EXPECT_EQ(first, second);
    EXPECT_EQ(log_.created, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), length), "movie 1 11000");

    // Other kinds are made on demand and cached beside it.
    EXPECT_EQ(Produce(1), "movie 2 11000");
    EXPECT_EQ(Produce(0), "movie 1 11000");
    EXPECT_EQ(Produce(1), "movie 2 11000");
    EXPECT_EQ(log_.created, 2);

    // A change makes the next production of any kind rebuild, discarding every kind.
    session_->SetVariableInt(u"media.width", 500);
    // Kind 1 is rebuilt by writer 3. Kind 0 then needs writer 4, because its old bytes were
    // dropped as well although only kind 1 had been asked for.
    EXPECT_EQ(Produce(1), "movie 3 500");
    EXPECT_EQ(Produce(0), "movie 4 500");
    EXPECT_EQ(log_.created, 4);

    // Data-set calls do not count as a change.
    session_->LoadDataSetText(u"ds", u"<a,b>\n1,2\n");
    EXPECT_EQ(Produce(0), "movie 4 500");
}

TEST_F(EngineSessionTest, OutputFailures) {
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>("untouched");
    std::uint32_t length = 99;
    // An unknown kind is refused before any writer is made. It has its own return value and leaves
    // both the length and the session's error code alone.
    EXPECT_EQ(session_->ProduceOutput(5, &bytes, &length), kUnknownOutputKind);
    EXPECT_EQ(session_->ProduceOutput(-1, &bytes, &length), kUnknownOutputKind);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(log_.created, 0);
    EXPECT_EQ(session_->ErrorCode(), kSessionOk);

    struct Case {
        bool WriterLog::*failure;
        int error;
    };
    const Case cases[] = {
        {&WriterLog::failAttach, kSessionOutOfMemory},
        {&WriterLog::failConfigure, kSessionOutOfMemory},
        {&WriterLog::failWrite, kSessionEngineFailed},
        {&WriterLog::loseBytes, kSessionOutOfMemory},
    };
    // Each round makes one writer and fails, so four numbers are used up and the next success is
    // "movie 5". The flag is cleared after each round because the next writer reads the same log.
    for (const Case& c : cases) {
        log_.*c.failure = true;
        EXPECT_EQ(session_->ProduceOutput(0, &bytes, &length), 0);
        EXPECT_EQ(session_->ErrorCode(), c.error);
        EXPECT_EQ(length, 99u);
        log_.*c.failure = false;
    }
    // The failures left the movie dirty, so the next production writes.
    EXPECT_EQ(Produce(0), "movie 5 11000");

    // Without a writer of the kind the production fails with error 20.
    session_->SetWriterFactory([](OutputKind) { return std::unique_ptr<MovieWriter>(); });
    session_->SetVariable(u"x", u"1");
    // Kind 2 has not been produced before, so there are no cached bytes to answer with and the
    // factory has to be asked.
    EXPECT_EQ(Produce(2, 0), "");
    EXPECT_EQ(session_->ErrorCode(), kSessionOutOfMemory);
}

TEST_F(EngineSessionTest, AppliesDefaults) {
    EXPECT_EQ(Variable(u"system.version"), "7.0.500.6");
    EXPECT_EQ(Variable(u"math.pi"), "3.141592653589793");
    // The font server's sans family, "Arial" when the machine has none of its list.
    const char16_t* sans = session_->GetCompileState().GetFontServer()->DefaultFamily(0);
    EXPECT_EQ(Variable(u"system.fontname"), sans != nullptr ? Narrow(sans) : "Arial");
    EXPECT_EQ(Variable(u"system.fontcolor"), "#ff000000");
    EXPECT_EQ(Variable(u"system.logto"), "file,media");
    EXPECT_EQ(session_->GetVariable(u"media.width"), nullptr);
    EXPECT_EQ(session_->GetVariable(u"media.script"), nullptr);  // no location yet

    // These system values seed the media ones during production: 2.7 is cut to 2, and the
    // 40-character code page to 31 characters. The media.height set directly is kept.
    session_->SetVariable(u"system.debug", u"2.7");
    session_->SetVariable(u"system.flash.codepage", std::u16string(40, u'j').c_str());
    session_->SetVariable(u"media.height", u"99");
    Produce(0);
    EXPECT_EQ(Variable(u"media.width"), "11000");
    EXPECT_EQ(Variable(u"media.height"), "99");
    EXPECT_EQ(Variable(u"media.color"), "#ffffff");
    EXPECT_EQ(Variable(u"media.debug"), "2");
    EXPECT_EQ(Variable(u"media.protect"), "0");
    EXPECT_EQ(Variable(u"media.flash.codepage"), std::string(31, 'j'));
}

// Uses the base fixture because the file must be written before the first session: a later session
// reuses the process state and does not read it again.
TEST_F(SessionTest, SettingsFileFeedsTheDefaults) {
    WriteSettings(
        "# installation\nsystem.fontname = Verdana\nsystem.compatibility = 70431.9\n"
        "system.log = none\n");
    auto session = NewSession();
    EXPECT_EQ(Narrow(session->GetVariable(u"system.fontname")), "Verdana");
    EXPECT_EQ(Narrow(session->GetVariable(u"system.log")), "none");
    // The fraction is cut off, not rounded: 70431.9 gives 70431.
    EXPECT_EQ(session->GetCompileState().CompatibilityLevel(), 70431);
    EXPECT_EQ(session->GetUnitsPerPixel(), 20.0);
}

TEST_F(EngineSessionTest, SetsTheMediaLocation) {
    struct Case {
        const char16_t* script;
        const char16_t* query;
        const char* location;
        const char* self;
        const char* urlFolder;
    };
    const Case cases[] = {
        {u"/c/a.mml", nullptr, "/c/a.mml", "/c/a.mml?&_media", "/c/"},
        {u"http://host:81/c/a.mml", nullptr, "/c/a.mml", "/c/a.mml?&_media", "http://host:81/c/"},
        {u"/c/a.mml", u"x=1", "/c/a.mml?x=1", "/c/a.mml?x=1&_media", "/c/"},
        {nullptr, u"a=1&_media", "?a=1&_media", "?a=1&_media", ""},
        {nullptr, u"a=1&_MEDIA&b=2", "?a=1&_MEDIA&b=2", "?a=1&_MEDIA&b=2", ""},
        {nullptr, u"a=1&_mediax", "?a=1&_mediax", "?a=1&_mediax&_media", ""},
        {nullptr, nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        // Cleared so that each row's folder comes from its own call; otherwise the rows without a
        // script could show the folder of an earlier row.
        session_->GetCompileState().SetMediaUrlDirectory(u"");
        ASSERT_EQ(session_->SetMediaLocation(u"/docs/", c.script, c.query), 1);
        EXPECT_EQ(Variable(u"media.location"), c.location);
        // The _media marker is added unless the query already has it as a whole parameter in any
        // case: _MEDIA counts, but _mediax does not and gets &_media appended. With neither script
        // nor query the value stays empty.
        EXPECT_EQ(Variable(u"media.self"), c.self);
        EXPECT_EQ(Narrow(session_->GetCompileState().MediaUrlDirectory().c_str()), c.urlFolder);
    }
    EXPECT_EQ(Variable(u"media.query"), "");
    session_->SetMediaLocation(u"/docs/", u"http://h/p/a.mml", u"q");
    EXPECT_EQ(Variable(u"media.script"), "/p/a.mml");
    EXPECT_EQ(Variable(u"media.query"), "q");
    EXPECT_EQ(Narrow(session_->DocumentFolder()), "/docs/");

    // A null folder is the base directory, which also becomes the outermost include.
    session_->SetMediaLocation(nullptr, nullptr, nullptr);
    EXPECT_EQ(Narrow(session_->DocumentFolder()), base_);
    EXPECT_EQ(session_->GetCompileState().Includes().back(), Wide(base_));
}

TEST_F(EngineSessionTest, DocumentPathsAndReferences) {
    struct Case {
        const char16_t* path;
        std::string folder;
    };
    const Case cases[] = {
        {u"C:\\docs\\chart.pvp", "C:/docs/"},
        {u"/home/u/c.pvp", "/home/u/"},
        {u"sub//x/../docs/c.pvp", base_ + "sub/docs/"},
        {u"/home/u", "/home/"},  // a folder without separator loses its last segment
        {u"", ""},
    };
    // The folder is everything up to the last separator, after backslashes are turned round,
    // doubled separators and ".." are resolved, and a relative path is put under the base
    // directory.
    for (const Case& c : cases) {
        session_->SetDocumentPath(c.path);
        EXPECT_EQ(Narrow(session_->DocumentFolder()), c.folder);
    }
    session_->SetDocumentPath(u"/docs/chart.pvp");
    std::u16string out;
    ASSERT_EQ(session_->ResolvePath(u"img/../a.png", out), 1);
    EXPECT_EQ(out, u"/docs/a.png");
    // A leading '/ stands for the base directory and ~/ for its lib folder; other relative paths
    // start at the document's folder.
    ASSERT_EQ(session_->ResolvePath(u"'/debug.swf", out), 1);
    EXPECT_EQ(out, Wide(base_ + "debug.swf"));
    ASSERT_EQ(session_->ResolvePath(u"~/x.swf", out), 1);
    EXPECT_EQ(out, Wide(base_ + "lib/x.swf"));
    EXPECT_EQ(Narrow(session_->BaseDirectory()), base_);
}

TEST_F(EngineSessionTest, CompileFailuresReportAndKeepTheMovie) {
    session_->SetMediaLocation(u"/docs/", u"/docs/a.mml", nullptr);
    // Markup whose expansion passes the compile's budget stops the compile.
    session_->SetVariable(u"system.expansionbudget", u"4");
    // The value has 29 characters against a budget of 4, so expanding {long} in the label is what
    // stops the compile.
    session_->SetVariable(u"long", u"a text longer than the budget");
    EXPECT_EQ(session_->CompileMarkup(u"<Label name='{long}'/>", nullptr), 0);
    EXPECT_EQ(session_->ErrorCode(), kSessionCompileFailed);
    const auto messages = session_->GetCompileState().Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().code, 1007);  // the expansion budget

    // A named clip that failed to compile is discarded; its entry stays without a bin.
    const std::size_t entries = session_->Dictionary().EntryCount();
    // The new entry is added at the end, so the count taken before the call is its index.
    EXPECT_EQ(session_->CompileMarkup(u"<Label name='{long}'/>", u"clip"), 0);
    ASSERT_EQ(session_->Dictionary().EntryCount(), entries + 1);
    EXPECT_EQ(session_->Dictionary().EntryAt(entries)->bin, nullptr);
    // Failure is -1 here, not the 0 that CompileMarkup returns.
    EXPECT_EQ(session_->AddClipFromFile(u"missing.swf", u"m", 0, 1), -1);
    EXPECT_EQ(session_->ErrorCode(), kSessionCompileFailed);
    // An unreadable file is reported by whoever asked for it, not by the include (and the
    // budget is reported once per compile, so the clip's failure added no message either).
    EXPECT_EQ(messages.size(), session_->GetCompileState().Messages().size());
}

TEST_F(EngineSessionTest, CompilesWithTheRegisteredMarkupCompiler) {
    // The program's markup compiler registered itself; a stand-in shows what the session hands
    // it.
    const MarkupCompiler real = *RegisteredMarkupCompiler();
    static std::u16string seenName;
    static IncludeFlags seenFlags = 0;
    MarkupCompiler standIn = real;
    standIn.compileText = [](const char16_t*, const char16_t* name, IncludeFlags flags, double,
                             std::uint32_t, DictionaryEntry*, MovieDictionary&, CompileState&) {
        seenName = name;
        seenFlags = flags;
        return 1;
    };
    // Registration replaces the compiler for the whole process. The checks up to the restoring
    // call are EXPECTs, which do not leave the test early, so later tests get the real compiler
    // back.
    RegisterMarkupCompiler(standIn);
    EXPECT_EQ(session_->CompileMarkup(u"<mml/>", nullptr), 1);
    // The caller passed no name, so the session supplied this one.
    EXPECT_EQ(seenName, u"*/Create scripting command");
    EXPECT_EQ(seenFlags, kHostIncludeFlags);
    RegisterMarkupCompiler(real);
    EXPECT_EQ(session_->CompileMarkup(u"<mml/>", nullptr), 1);
}

}  // namespace
}  // namespace quenvar
