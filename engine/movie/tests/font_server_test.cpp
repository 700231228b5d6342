#include "engine/movie/font_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/movie/shape_bin.h"
#include "engine/movie/tests/font_test_support.h"

namespace quenvar {
namespace {

using testing::FontFixturePath;

constexpr std::uint64_t kHour = 60 * 60 * 1000;

class FontServerTest : public ::testing::Test {
protected:
    void SetUp() override { testing::UseTestFontConfig(); }

    // A server on the fixture's system fonts with a clock the test moves.
    std::unique_ptr<FontServer> MakeServer(std::uint32_t flags = kFontServerDefaultFlags) {
        auto server = std::make_unique<FontServer>(flags, [this] { return now_.load(); });
        server->SetDefaultFamily(kFontSlotSans, nullptr);
        return server;
    }

    std::atomic<std::uint64_t> now_{0};
};

TEST_F(FontServerTest, DefaultFamilies) {
    auto server = MakeServer();
    // Of the built-in sans list only Arial is installed (through its alias); no serif is.
    ASSERT_NE(server->GetDefaultFamily(kFontSlotSans), nullptr);
    EXPECT_EQ(std::u16string(server->GetDefaultFamily(kFontSlotSans)), u"Arial");
    EXPECT_EQ(server->SetDefaultFamily(kFontSlotSerif, nullptr), 0);
    EXPECT_EQ(server->GetDefaultFamily(kFontSlotSerif), nullptr);
    // Entries are trimmed; the first installed one wins.
    EXPECT_EQ(server->SetDefaultFamily(kFontSlotTypewriter, u"Nope|  Bitstream Vera Sans |Arial"),
              1);
    EXPECT_EQ(std::u16string(server->GetDefaultFamily(kFontSlotTypewriter)),
              u"Bitstream Vera Sans");
    // A list of missing families keeps the slot's name.
    EXPECT_EQ(server->SetDefaultFamily(kFontSlotTypewriter, u"Nope|Neither"), 0);
    EXPECT_EQ(std::u16string(server->GetDefaultFamily(kFontSlotTypewriter)),
              u"Bitstream Vera Sans");
    EXPECT_EQ(server->SetDefaultFamily(3, u"Arial"), 0);
    EXPECT_EQ(server->GetDefaultFamily(9), server->GetDefaultFamily(kFontSlotSans));
}

// Families kept for later are worked out on first use exactly as SetDefaultFamily would have
// set them at start-up; a family set afterwards still wins.
TEST_F(FontServerTest, DefaultFamiliesLater) {
    FontServer server(kFontServerDefaultFlags, [this] { return now_.load(); });
    server.SetDefaultFamilyLater(kFontSlotSans, nullptr);
    server.SetDefaultFamilyLater(kFontSlotSerif, nullptr);
    server.SetDefaultFamilyLater(kFontSlotTypewriter, u"Nope|  Bitstream Vera Sans |Arial");
    server.SetDefaultFamilyLater(3, u"Arial");
    ASSERT_NE(server.GetDefaultFamily(kFontSlotSans), nullptr);
    EXPECT_EQ(std::u16string(server.GetDefaultFamily(kFontSlotSans)), u"Arial");
    EXPECT_EQ(server.GetDefaultFamily(kFontSlotSerif), nullptr);
    EXPECT_EQ(std::u16string(server.GetDefaultFamily(kFontSlotTypewriter)), u"Bitstream Vera Sans");

    FontServer overridden(kFontServerDefaultFlags, [this] { return now_.load(); });
    overridden.SetDefaultFamilyLater(kFontSlotTypewriter, u"Arial");
    EXPECT_EQ(overridden.SetDefaultFamily(kFontSlotTypewriter, u"Bitstream Vera Sans"), 1);
    EXPECT_EQ(std::u16string(overridden.GetDefaultFamily(kFontSlotTypewriter)),
              u"Bitstream Vera Sans");
    // A fallback of ResolveName reads the later family too.
    FontServer fallback(kFontServerDefaultFlags, [this] { return now_.load(); });
    fallback.SetDefaultFamilyLater(kFontSlotSans, nullptr);
    std::u16string serving;
    EXPECT_EQ(fallback.ResolveName(u"No Such Family", 0, -1, &serving, false),
              kFontServedBySubstitute);
    EXPECT_EQ(serving, u"Arial");
}

// A kept family costs a look-up per entry: it is worked out only for what needs it.
TEST_F(FontServerTest, DefaultFamiliesWorkedOutWhenNeeded) {
    FontServer server(kFontServerDefaultFlags, [this] { return now_.load(); });
    for (int slot = 0; slot < kFontSlotCount; ++slot) server.SetDefaultFamilyLater(slot, nullptr);
    // An installed family, and its font, need none.
    EXPECT_EQ(server.ResolveName(u"Bitstream Vera Sans", 0, kAnyCharset, nullptr, true),
              kFontServedBySelf);
    EXPECT_GE(server.OpenFont(u"Bitstream Vera Sans", 0, kAnyCharset, nullptr), 0);
    for (int slot = 0; slot < kFontSlotCount; ++slot)
        EXPECT_TRUE(server.DefaultFamilyPending(slot));
    // Asking for one slot works out that slot alone.
    EXPECT_EQ(server.GetDefaultFamily(kFontSlotSerif), nullptr);
    EXPECT_TRUE(server.DefaultFamilyPending(kFontSlotSans));
    EXPECT_FALSE(server.DefaultFamilyPending(kFontSlotSerif));
    EXPECT_TRUE(server.DefaultFamilyPending(kFontSlotTypewriter));
    // A missing family compares itself with every default family.
    EXPECT_EQ(server.ResolveName(u"No Such Family", 0, kAnyCharset, nullptr, false),
              kFontServedBySubstitute);
    for (int slot = 0; slot < kFontSlotCount; ++slot)
        EXPECT_FALSE(server.DefaultFamilyPending(slot));
    EXPECT_EQ(std::u16string(server.GetDefaultFamily(kFontSlotSans)), u"Arial");
}

TEST_F(FontServerTest, ResolveName) {
    auto server = MakeServer();
    server->SetDefaultFamily(kFontSlotTypewriter, u"Bitstream Vera Sans");
    struct Case {
        const char16_t* name;
        int result;
        const char16_t* serving;
    };
    const Case cases[] = {
        {u"Bitstream Vera Sans", kFontServedBySelf, u"Bitstream Vera Sans"},
        {u"Arial", kFontServedBySelf, u"Arial"},
        // Missing: the default family whose name contains the request, else the sans one.
        {u"Vera", kFontServedBySubstitute, u"Bitstream Vera Sans"},
        {u"Helvetica", kFontServedBySubstitute, u"Arial"},
        // A generic family is installed whatever font fontconfig gives for it.
        {u"Serif", kFontServedBySelf, u"Serif"},
        {u"", kFontNotServed, u""},
    };
    for (const Case& c : cases) {
        for (const bool remember : {true, false, true}) {  // the third answer comes from the cache
            std::u16string serving;
            EXPECT_EQ(server->ResolveName(c.name, kFontStyleBold, kAnyCharset, &serving, remember),
                      c.result);
            EXPECT_EQ(serving, c.serving);
        }
    }
    auto strict = MakeServer(kFontServerSystemFonts | kFontServerFontFolder);
    EXPECT_EQ(strict->ResolveName(u"Helvetica", 0, kAnyCharset, nullptr, true), kFontNotServed);
    EXPECT_EQ(strict->OpenFont(u"Helvetica", 0, kAnyCharset, nullptr), -1);
}

TEST_F(FontServerTest, MissingFamilyOpensFallback) {
    auto server = MakeServer();
    FontDescriptor descriptor;
    const std::int32_t record = server->OpenFont(u"Helvetica", 0, kAnyCharset, &descriptor);
    ASSERT_GE(record, 0);
    EXPECT_EQ(std::u16string(descriptor.requestedName), u"Helvetica");
    // The font bin reports the difference as "not found - using".
    EXPECT_EQ(std::u16string(descriptor.resolvedName), u"Arial");
    // Arial itself then shares the record.
    EXPECT_EQ(server->OpenFont(u"Arial", 0, kAnyCharset, nullptr), record);
}

TEST_F(FontServerTest, OpenSharesRecordsAndCountsUsers) {
    auto server = MakeServer();
    FontDescriptor first;
    FontDescriptor second;
    const std::int32_t a = server->OpenFont(u"Bitstream Vera Sans", 0, kAnyCharset, &first);
    const std::int32_t b = server->OpenFont(u"bitstream vera sans", 0, kAnyCharset, &second);
    ASSERT_GE(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::u16string(second.requestedName), u"bitstream vera sans");
    EXPECT_EQ(std::u16string(second.resolvedName), u"Bitstream Vera Sans");
    FontRecordUse use;
    ASSERT_TRUE(server->GetRecordUse(a, use));
    EXPECT_EQ(use.users, 2);
    EXPECT_EQ(use.totalUses, 2u);
    // Another style or charset is another record.
    EXPECT_NE(server->OpenFont(u"Bitstream Vera Sans", kFontStyleBold, kAnyCharset, nullptr), a);
    EXPECT_NE(server->OpenFont(u"Bitstream Vera Sans", 0, 0, nullptr), a);

    EXPECT_EQ(server->ReleaseFont(a), 1);
    EXPECT_EQ(server->ReleaseFont(a), 0);
    EXPECT_EQ(server->ReleaseFont(a), -1);
    EXPECT_EQ(server->ReleaseFont(99), -1);

    server->Reset();
    EXPECT_EQ(server->RecordCount(), 0);
    EXPECT_EQ(server->ReleaseFont(a), -1);
}

TEST_F(FontServerTest, RecyclesRecordsIdleForEightHours) {
    auto server = MakeServer();
    // A machine that has run for days: records used a moment ago are not recycled.
    now_ = 100 * kHour;
    const std::int32_t a = server->OpenFont(u"Bitstream Vera Sans", 0, kAnyCharset, nullptr);
    ASSERT_EQ(server->ReleaseFont(a), 0);
    now_ += 8 * kHour;  // idle exactly 8 hours
    const std::int32_t b = server->OpenFont(u"Liberation Sans", 0, kAnyCharset, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(server->RecordCount(), 2);
    ASSERT_EQ(server->ReleaseFont(b), 0);

    now_ += 1;  // a is now idle for longer than 8 hours, b is not
    const std::int32_t c =
        server->OpenFont(u"Bitstream Vera Sans", kFontStyleBold, kAnyCharset, nullptr);
    EXPECT_EQ(c, a);
    EXPECT_EQ(server->RecordCount(), 2);
    FontRecordUse use;
    ASSERT_TRUE(server->GetRecordUse(c, use));
    EXPECT_EQ(use.users, 1);
    EXPECT_EQ(use.totalUses, 1u);
    EXPECT_EQ(use.lastUse, now_.load());
    // Only the idle record is reused; the referenced one is not.
    now_ += 100 * kHour;
    EXPECT_EQ(server->OpenFont(u"Bitstream Vera Sans", 0, kAnyCharset, nullptr), b);
}

TEST_F(FontServerTest, GlyphsAreCopiedToTheCaller) {
    auto server = MakeServer();
    const std::int32_t record = server->OpenFont(u"Bitstream Vera Sans", 0, kAnyCharset, nullptr);
    ASSERT_GE(record, 0);

    GlyphTable table;
    ShapeBin shape;
    shape.SetKeepMoves(1);
    ASSERT_EQ(server->GetGlyph(record, u'B', table, shape), 0);
    const GlyphRecord b = *table.At(0);
    EXPECT_EQ(b.shapePos, 0u);
    ASSERT_GT(b.shapeSize, 0u);
    const std::vector<EdgeRecord> bEdges(shape.Edges().begin(), shape.Edges().end());

    // A caller with its own drawing: pen and bounds stay, the edges go after its own.
    ShapeBin other;
    other.MoveTo(5, 5);
    other.LineTo(10, 10);
    const Rect bounds = other.GetBounds();
    GlyphTable otherTable;
    ASSERT_EQ(server->GetGlyph(record, u'B', otherTable, other), 0);
    EXPECT_EQ(otherTable.At(0)->shapePos, 2u);
    EXPECT_EQ(other.EdgeCount(), 2 + b.shapeSize);
    EXPECT_EQ(other.PenX(), 10);
    EXPECT_EQ(other.GetBounds().xmax, bounds.xmax);
    EXPECT_EQ(other.KeepMoves(), 0);
    for (std::uint32_t i = 0; i < b.shapeSize; ++i) {
        const EdgeRecord& copied = other.Edges()[2 + i];
        EXPECT_EQ(copied.type, bEdges[i].type);
        EXPECT_EQ(copied.values, bEdges[i].values);
    }
    // A code the caller's table already holds keeps its record; the edges are still appended.
    ASSERT_EQ(server->GetGlyph(record, u'B', otherTable, other), 0);
    EXPECT_EQ(otherTable.At(0)->shapePos, 2u);
    EXPECT_EQ(other.EdgeCount(), 2 + 2 * b.shapeSize);

    // Advances agree whether or not the glyph is cached.
    std::int32_t cached = 0;
    std::int32_t uncached = 0;
    ASSERT_EQ(server->GetAdvance(record, u'B', cached), 1);
    EXPECT_EQ(cached, b.advance);
    ASSERT_EQ(server->GetAdvance(record, u'W', uncached), 1);
    ASSERT_EQ(server->GetGlyph(record, u'W', table, shape), 1);
    EXPECT_EQ(table.At(1)->advance, uncached);

    // A glyph the font lacks is not cached and fails every time.
    EXPECT_EQ(server->GetGlyph(record, 0x4E00, table, shape), -1);
    EXPECT_EQ(server->GetGlyph(record, 0x4E00, table, shape), -1);
    EXPECT_EQ(server->GetAdvance(record, 0x4E00, cached), 0);
    EXPECT_EQ(server->GetGlyph(99, u'B', table, shape), -1);
}

TEST_F(FontServerTest, KerningFromBothBackends) {
    auto server = MakeServer();
    server->SetFontDirectory(FontFixturePath("folder/").c_str());
    std::int32_t adjustment = 0;

    // System fonts have every pair from the start, in code order.
    const std::int32_t system = server->OpenFont(u"Bitstream Vera Sans", 0, kAnyCharset, nullptr);
    const auto pairs = server->GetKerningPairs(system);
    ASSERT_FALSE(pairs.empty());
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        ASSERT_TRUE(pairs[i - 1].first < pairs[i].first || (pairs[i - 1].first == pairs[i].first &&
                                                            pairs[i - 1].second < pairs[i].second));
    }
    ASSERT_EQ(server->GetKerning(system, pairs[0].first, pairs[0].second, adjustment), 1);
    EXPECT_EQ(adjustment, pairs[0].adjustment);
    EXPECT_EQ(server->GetKerning(system, u'x', u'x', adjustment), 0);

    // Folder fonts answer on demand and remember the pairs they found.
    const std::int32_t folder = server->OpenFont(u"QvKern", 0, kAnyCharset, nullptr);
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(server->GetKerningPairs(folder).empty());
    ASSERT_EQ(server->GetKerning(folder, u'A', u'V', adjustment), 1);
    EXPECT_EQ(adjustment, -123);
    EXPECT_EQ(server->GetKerning(folder, u'A', u'B', adjustment), 0);
    ASSERT_EQ(server->GetKerningPairs(folder).size(), 1u);
    EXPECT_EQ(server->GetKerning(folder, u'A', u'V', adjustment), 1);
}

TEST_F(FontServerTest, FontFolderScan) {
    FontServer server(kFontServerFontFolder | kFontServerFallback);
    server.SetFontDirectory(FontFixturePath("folder/").c_str());
    struct Case {
        const char16_t* name;
        std::uint32_t style;
        std::int32_t charset;
        int exists;
    };
    // The second and third look-ups: any charset, then the regular style.
    for (const Case& c : {Case{u"QvKern", 0, kAnyCharset, 1}, Case{u"qvkern", 0, 0, 1},
                          Case{u"QvKern", kFontStyleBold | kFontStyleItalic, 186, 1},
                          Case{u"QvCubic", 0, kAnyCharset, 1}, Case{u"notes", 0, kAnyCharset, 0},
                          Case{u"Bitstream Vera Sans", 0, kAnyCharset, 0}}) {
        EXPECT_EQ(server.FtFamilyExists(c.name, c.style, c.charset), c.exists);
    }
    // A regular-only family asked for bold is emboldened.
    FontDescriptor descriptor;
    const std::int32_t bold = server.OpenFont(u"QvKern", kFontStyleBold, 0, &descriptor);
    ASSERT_GE(bold, 0);
    EXPECT_EQ(std::u16string(descriptor.resolvedName), u"QvKern");
    EXPECT_EQ(descriptor.style, kFontStyleBold);
    EXPECT_EQ(descriptor.charset, 0);
    EXPECT_EQ(descriptor.ascent, 819);  // 800 of 1000
    EXPECT_EQ(descriptor.descent, 205);
    EXPECT_EQ(descriptor.leading, 0);

    EXPECT_EQ(server.ScanFontDirectory(), 1);

    // A folder kept for later is scanned when a name is first resolved.
    FontServer later(kFontServerFontFolder);
    later.SetFontDirectoryLater(FontFixturePath("folder/").c_str());
    EXPECT_EQ(later.FtFamilyExists(u"QvKern", 0, kAnyCharset), 0);
    EXPECT_EQ(later.ResolveName(u"QvKern", 0, kAnyCharset, nullptr, false), kFontServedBySelf);
    EXPECT_EQ(later.FtFamilyExists(u"QvKern", 0, kAnyCharset), 1);
    // A reset leaves it as empty as a scanned folder is left.
    FontServer reset(kFontServerFontFolder);
    reset.SetFontDirectoryLater(FontFixturePath("folder/").c_str());
    reset.Reset();
    EXPECT_EQ(reset.ResolveName(u"QvKern", 0, kAnyCharset, nullptr, false), kFontNotServed);

    FontServer empty(kFontServerFontFolder);
    empty.SetFontDirectory(FontFixturePath("no-such-folder/").c_str());
    EXPECT_EQ(empty.ScanFontDirectory(), 0);
    EXPECT_EQ(empty.OpenFont(u"QvKern", 0, kAnyCharset, nullptr), -1);
}

TEST_F(FontServerTest, ThreadsShareOneGlyphLoad) {
    auto server = MakeServer();
    const std::int32_t record = server->OpenFont(u"Liberation Sans", 0, kAnyCharset, nullptr);
    ASSERT_GE(record, 0);
    constexpr int kThreads = 4;
    std::vector<std::vector<EdgeRecord>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (const char16_t code : std::u16string(u"QVWgq&")) {
                GlyphTable table;
                ShapeBin shape;
                std::int32_t advance = 0;
                std::int32_t adjustment = 0;
                server->GetAdvance(record, static_cast<std::uint16_t>(code + 1), advance);
                server->GetKerning(record, u'A', static_cast<std::uint16_t>(code), adjustment);
                if (server->GetGlyph(record, code, table, shape) < 0) return;
                results[static_cast<std::size_t>(t)].insert(
                    results[static_cast<std::size_t>(t)].end(), shape.Edges().begin(),
                    shape.Edges().end());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_FALSE(results[0].empty());
    for (int t = 1; t < kThreads; ++t) {
        ASSERT_EQ(results[static_cast<std::size_t>(t)].size(), results[0].size());
        for (std::size_t i = 0; i < results[0].size(); ++i) {
            EXPECT_EQ(results[static_cast<std::size_t>(t)][i].values, results[0][i].values);
        }
    }
}

}  // namespace
}  // namespace quenvar
