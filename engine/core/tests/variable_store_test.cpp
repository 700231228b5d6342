/*
 * Exercises the variable store: case-insensitive names, values as text or raw bytes, computed time
 * and random names, settings text and comma lists. The clock and the random numbers are replaced
 * through SetLocalTimeSource and SetRandomSource, which makes computed values predictable. GetText
 * computes such names on reading, while ForEach shows what is stored; the helpers Text and Stored
 * keep these two views apart. Two larger tests run the store beside a simple model, a map or a
 * vector of names, and compare the two. Pointers handed out are also held across other writes to
 * check that they stay valid.
 */
#include "engine/core/variable_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/byte_buffer.h"
#include "engine/core/checksum.h"

namespace quenvar {
namespace {

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A missing or non-text variable becomes "<null>", so it cannot be confused with an empty text.
// Reading goes through GetText and therefore computes time and random names.
std::u16string Text(VariableStore& store, std::u16string_view name) {
    const char16_t* text = store.GetText(name);
    return text ? std::u16string(text) : u"<null>";
}

// The value as stored, without computing it again.
std::u16string Stored(const VariableStore& store, std::u16string_view name) {
    // The name is compared exactly, unlike a lookup by GetText, so the caller must give the
    // spelling under which the entry is stored.
    std::u16string value = u"<null>";
    store.ForEach([&](const VariableEntry& entry) {
        if (entry.Name() == name && entry.Text()) value = entry.Text();
    });
    return value;
}

// Yields the given draws in order, then zeros.
RandomSource Draws(std::vector<std::uint32_t> draws) {
    return [draws = std::move(draws), next = std::size_t{0}]() mutable {
        return next < draws.size() ? draws[next++] : 0u;
    };
}

// Gives Tuesday 5 March 2024 at the chosen hour, 07 minutes and 03 seconds. The single-digit
// fields make the zero-padded and plain forms of the time variables differ. Returning true tells
// the store that the time is usable.
LocalTimeSource FixedTime(int hour) {
    return [hour](std::tm& out) {
        out = std::tm{};
        out.tm_year = 2024 - 1900;
        out.tm_mon = 2;  // March
        out.tm_mday = 5;
        out.tm_wday = 2;  // Tuesday
        out.tm_hour = hour;
        out.tm_min = 7;
        out.tm_sec = 3;
        return true;
    };
}

TEST(VariableStore, NamesIgnoreCaseAndValuesReplaceInPlaceOrMove) {
    VariableStore store;
    ASSERT_EQ(store.SetText(u"Name", u"long value"), 1);
    const char16_t* first = store.GetText(u"name");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(store.SetText(u"NAME", u"short"), 1);
    EXPECT_EQ(store.GetText(u"nAmE"), first);  // same length or shorter: same block
    EXPECT_EQ(Text(store, u"name"), u"short");
    EXPECT_EQ(store.Find(u"NAME")->Name(), u"Name");  // the entry keeps its first spelling

    // A longer value may need another block, so the pointer in first must not be used from here
    // on.
    EXPECT_EQ(store.SetText(u"name", u"a much longer value than before"), 1);
    EXPECT_EQ(Text(store, u"Name"), u"a much longer value than before");

    int count = 0;
    store.ForEach([&](const VariableEntry&) { ++count; });
    EXPECT_EQ(count, 1);
}

TEST(VariableStore, RemovedNamesStayGoneAndTheirEntriesAreReused) {
    VariableStore store;
    store.SetText(u"a", u"older and longer");
    store.SetText(u"a", u"new");
    EXPECT_EQ(store.Remove(u"A"), 1);
    EXPECT_EQ(store.GetText(u"a"), nullptr);
    EXPECT_EQ(store.Remove(u"a"), 0);
    store.SetText(u"b", u"1");
    store.SetText(u"a", u"again");
    EXPECT_EQ(Text(store, u"a"), u"again");
    // ForEach passes over removed entries, so just "a" and "b" are counted whether or not the old
    // entry was taken again.
    int count = 0;
    store.ForEach([&](const VariableEntry&) { ++count; });
    EXPECT_EQ(count, 2);
}

TEST(VariableStore, ManyVariablesStayCheapAndKeepTheirTableOrder) {
    // 400,000 names used to share 513 fixed chains (nearly a minute); the index now grows.
    // What shows stays: a removed entry is taken again only by a name of its NameHash bucket,
    // the first such entry first, so the table order is the same as with fixed chains.
    constexpr int kNames = 400000;
    const auto nameOf = [](int i) {
        return u"row" + std::u16string(1, u'A' + i % 7) + std::u16string(Widen(std::to_string(i)));
    };
    const auto start = std::chrono::steady_clock::now();
    VariableStore store;
    std::vector<std::u16string> model;  // the table order
    for (int i = 0; i < kNames; ++i) {
        ASSERT_EQ(store.SetText(nameOf(i), u"v"), 1);
        model.push_back(nameOf(i));
    }
    std::map<std::uint32_t, std::deque<int>> freeByBucket;
    for (int i = 0; i < kNames; i += 3) {
        ASSERT_EQ(store.Remove(nameOf(i)), 1);
        // An empty string marks the slot as free. Slots are pushed in ascending order, so the
        // front of a queue is the first free entry of its bucket.
        model[i].clear();
        freeByBucket[NameHash(nameOf(i), kVariableBucketCount)].push_back(i);
    }
    for (int i = 0; i < 100000; ++i) {
        const std::u16string name = u"new" + Widen(std::to_string(i));
        ASSERT_EQ(store.SetText(name, u"n"), 1);
        // A new name takes over the earliest free slot of its own bucket and goes to the end of
        // the table only when there is none.
        std::deque<int>& free = freeByBucket[NameHash(name, kVariableBucketCount)];
        if (!free.empty()) {
            model[free.front()] = name;
            free.pop_front();
        } else {
            model.push_back(name);
        }
    }
    // Every third name was removed, and a "new" name cannot equal a "row" name, so exactly those
    // with i % 3 == 0 must be missing.
    for (int i = 0; i < kNames; ++i) {
        ASSERT_EQ(store.GetText(nameOf(i)) != nullptr, i % 3 != 0) << i;
    }
    std::vector<std::u16string> order;
    store.ForEach([&](const VariableEntry& entry) { order.emplace_back(entry.Name()); });
    // Slots that were not taken again are still empty in the model, while ForEach leaves removed
    // entries out.
    std::erase_if(model, [](const auto& held) { return held.empty(); });
    EXPECT_EQ(order, model);
    // A bound far above the growing index's time (even under the sanitizers), far below the
    // fixed chains' minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// Short values live in their entry, long ones in a block: a value written from the variable's
// own text (shifted within it) or from another's must arrive whole either way.
TEST(VariableStore, ValuesTakenFromTheStoreItself) {
    VariableStore store;
    const std::u16string longText = u"0123456789abcdefghijklmnopqrstuvwxyz";
    struct Case {
        std::u16string initial;
        std::size_t from;
    };
    // The cases cover a short value cut to a shorter one and a 36-unit one cut to 31 or to 6
    // units: from 30 leaves "uvwxyz".
    const Case cases[] = {{u"1234567", 2}, {longText, 5}, {longText, 30}, {u"12", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.initial));
        ASSERT_EQ(store.SetText(u"v", c.initial), 1);
        // This view points into the value that the next call overwrites, so source and destination
        // overlap: "1234567" from 2 must become "34567".
        const std::u16string_view own(store.GetText(u"v"));
        ASSERT_EQ(store.SetText(u"v", own.substr(c.from)), 1);
        EXPECT_EQ(Text(store, u"v"), c.initial.substr(c.from));
        // A new variable from an old one's text, then the old one grown past its entry.
        ASSERT_EQ(store.SetText(u"copy" + c.initial, store.GetText(u"v")), 1);
        EXPECT_EQ(Text(store, u"COPY" + c.initial), c.initial.substr(c.from));
        // 72 units follow a value of at most 31, so the text has to move to larger storage. The
        // view own must not be used after this.
        ASSERT_EQ(store.SetText(u"v", longText + longText), 1);
        EXPECT_EQ(Text(store, u"v"), longText + longText);
    }
    // Odd lengths: the bytes as given, never text.
    const std::uint8_t bytes[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    for (const std::size_t length : {std::size_t{1}, std::size_t{15}, std::size_t{17}}) {
        ASSERT_EQ(store.Set(u"odd", bytes, length), 1);
        std::uint32_t stored = 0;
        const void* value = store.GetValue(u"odd", &stored);
        EXPECT_EQ(stored, length);
        EXPECT_EQ(std::memcmp(value, bytes, length), 0);
        EXPECT_EQ(store.GetText(u"odd"), nullptr);
    }
}

TEST(VariableStore, RefusesNamesOutsideOneTo51Units) {
    VariableStore store;
    const std::u16string longest(51, u'x');
    const std::u16string tooLong(52, u'x');
    EXPECT_EQ(store.SetText(longest, u"1"), 1);
    EXPECT_EQ(Text(store, longest), u"1");
    EXPECT_EQ(store.SetText(tooLong, u"1"), 0);
    EXPECT_EQ(store.GetText(tooLong), nullptr);
    EXPECT_EQ(store.SetText(u"", u"1"), 0);
}

TEST(VariableStore, ValuesThatAreNotTextAndNumbers) {
    VariableStore store;
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(store.Set(u"bin", bytes, sizeof bytes), 1);
    std::uint32_t length = 0;
    const void* value = store.GetValue(u"bin", &length);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(value, bytes, 3), 0);
    EXPECT_EQ(store.GetText(u"bin"), nullptr);
    // A null pointer is accepted with length 0, and the variable then exists, since GetValue is
    // not null. It is not text, though, unlike an empty text set with SetText.
    EXPECT_EQ(store.Set(u"empty", nullptr, 0), 1);
    EXPECT_NE(store.GetValue(u"empty"), nullptr);
    EXPECT_EQ(store.GetText(u"empty"), nullptr);

    double number = 0;
    // The number ends at white space and what follows is ignored, so "12 px" is 12; in "12px" the
    // letters touch the digits and the read fails.
    store.SetText(u"n", u"12 px");
    EXPECT_EQ(store.GetNumber(u"n", number), 1);
    EXPECT_EQ(number, 12.0);
    store.SetText(u"n", u"12px");
    EXPECT_EQ(store.GetNumber(u"n", number), 0);
    EXPECT_EQ(store.GetNumber(u"bin", number), 0);
}

// Many names share buckets; the store must agree with a plain map through sets and removals.
TEST(VariableStore, AgreesWithAMapUnderRandomSetsAndRemovals) {
    VariableStore store;
    std::map<std::u16string, std::u16string> model;  // lower-case name -> value
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const unsigned id = random() % 1500;
        std::u16string name = u"var.";
        for (char c : std::to_string(id)) name.push_back(static_cast<char16_t>(c));
        // The model's key is taken before the name may be upper-cased, because the store treats
        // both spellings as one variable while the map does not.
        std::u16string lower = name;
        if (random() % 2)
            std::transform(name.begin(), name.end(), name.begin(), [](char16_t c) {
                return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
            });
        if (random() % 4 == 0) {
            EXPECT_EQ(store.Remove(name), model.erase(lower) ? 1 : 0);
        } else {
            // Lengths run from 0 to 39 units, which takes in empty texts, values short enough for
            // an entry and values too long for it.
            const std::u16string value(random() % 40, static_cast<char16_t>(u'a' + step % 26));
            ASSERT_EQ(store.SetText(name, value), 1);
            model[lower] = value;
        }
    }
    for (unsigned id = 0; id < 1500; ++id) {
        std::u16string name = u"VAR.";
        for (char c : std::to_string(id)) name.push_back(static_cast<char16_t>(c));
        std::u16string lower = u"var." + name.substr(4);
        const auto it = model.find(lower);
        SCOPED_TRACE(Narrow(name));
        EXPECT_EQ(Text(store, name), it == model.end() ? u"<null>" : it->second);
    }
}

// What the store hands out stays valid while other variables are written, text is expanded and
// computed variables are read (run under the address sanitizer).
TEST(VariableStore, HandedOutValuesSurviveOtherWrites) {
    VariableStore store;
    store.SetLocalTimeSource(FixedTime(9));
    store.SetText(u"held", u"keep me");
    // These pointers are kept through the loop below. Two of them belong to computed variables,
    // which must not move when others of their kind are computed.
    const char16_t* held = store.GetText(u"held");
    const char16_t* second = store.GetText(u"time.second");
    const char16_t* same = store.GetText(u"random.same");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(same, nullptr);
    const std::u16string sameBefore(same);

    ByteBuffer out;
    out.Allocate(64);
    for (int i = 0; i < 3000; ++i) {
        std::u16string name = u"v";
        for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
        ASSERT_EQ(store.SetText(name, std::u16string(i % 97, u'z')), 1);
        if (i % 100 == 0) {
            store.ExpandText(u"{held} {=1+2} {time.minute} {random.new}", out, 0, 1);
            store.GetText(u"time.hour");
            store.GetText(u"random.new4");
        }
    }
    EXPECT_EQ(std::u16string(held), u"keep me");
    EXPECT_EQ(std::u16string(second), u"3");
    EXPECT_EQ(std::u16string(same), sameBefore);
    EXPECT_EQ(store.GetText(u"held"), held);
}

TEST(VariableStore, CopyFromIsIndependent) {
    VariableStore source;
    source.SetText(u"system.fontsize", u"320");
    source.SetText(u"x", u"1");
    source.SetText(u"long", u"a value longer than an entry holds");
    VariableStore copy;
    copy.SetText(u"gone", u"1");
    // Enough entries that the copy's table has grown: none of them may be looked at again.
    for (int i = 0; i < 2000; ++i) {
        copy.SetText(u"old" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                         std::u16string(1, static_cast<char16_t>(u'0' + i / 26 % 10)) +
                         std::u16string(1, static_cast<char16_t>(u'a' + i / 260)),
                     u"1");
    }
    ASSERT_EQ(copy.CopyFrom(source), 1);
    source.SetText(u"x", u"2");
    source.Remove(u"system.fontsize");
    EXPECT_EQ(Text(copy, u"SYSTEM.FONTSIZE"), u"320");
    EXPECT_EQ(Text(copy, u"x"), u"1");
    EXPECT_EQ(Text(copy, u"long"), u"a value longer than an entry holds");
    EXPECT_EQ(copy.GetText(u"gone"), nullptr);
    EXPECT_EQ(copy.GetText(u"olda0a"), nullptr);
    copy.SetText(u"new", u"3");
    EXPECT_EQ(Text(copy, u"new"), u"3");
}

TEST(VariableStore, TimeVariables) {
    struct Case {
        const char16_t* asked;
        const char16_t* value;
        const char16_t* storedAs;
    };
    // "time.monthX" is computed and stored as "time.month", so the asked and the stored name can
    // differ by more than case. Month and weekday are the tm fields plus one, here 2 + 1 = 3. The
    // canonic form joins year, month, day, hour, minute and second, with two digits for each part
    // after the year.
    const Case cases[] = {
        {u"time.year", u"2024", u"time.year"},
        {u"TIME.Year", u"2024", u"time.year"},
        {u"time.monthname", u"March", u"time.monthname"},
        {u"time.month0", u"03", u"time.month0"},
        {u"time.month", u"3", u"time.month"},
        {u"time.monthX", u"3", u"time.month"},
        {u"time.weekdayname", u"Tuesday", u"time.weekdayname"},
        {u"time.weekday", u"3", u"time.weekday"},
        {u"time.day0", u"05", u"time.day0"},
        {u"time.day", u"5", u"time.day"},
        {u"time.hourampm", u"09", u"time.hourampm"},
        {u"time.hour0", u"09", u"time.hour0"},
        {u"time.hour", u"9", u"time.hour"},
        {u"time.ampm", u"am", u"time.ampm"},
        {u"time.minute0", u"07", u"time.minute0"},
        {u"time.minute", u"7", u"time.minute"},
        {u"time.second0", u"03", u"time.second0"},
        {u"time.second", u"3", u"time.second"},
        {u"time.canonic", u"20240305090703", u"time.canonic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.asked));
        VariableStore store;
        store.SetLocalTimeSource(FixedTime(9));
        EXPECT_EQ(store.UpdateDynamicVariable(c.asked), 1);
        EXPECT_EQ(Text(store, c.storedAs), c.value);
    }
    VariableStore store;
    store.SetLocalTimeSource(FixedTime(9));
    EXPECT_EQ(store.Find(u"time.monthX"), nullptr);  // computed, but stored as "time.month"
    EXPECT_EQ(store.UpdateDynamicVariable(u"time.other"), 0);
    EXPECT_EQ(store.Find(u"time.other"), nullptr);

    // The twelve-hour clock.
    const std::pair<int, const char16_t*> hours[] = {
        {0, u"12 am"}, {11, u"11 am"}, {12, u"12 pm"}, {13, u"01 pm"}, {23, u"11 pm"}};
    for (const auto& [hour, expected] : hours) {
        // The source is replaced on the same store, so the check also needs time names to be
        // computed anew on reading rather than served from the stored value.
        store.SetLocalTimeSource(FixedTime(hour));
        EXPECT_EQ(Text(store, u"time.hourampm") + u" " + Text(store, u"time.ampm"), expected);
    }
    // A source that reports failure makes the update fail too, even for a known name.
    store.SetLocalTimeSource([](std::tm&) { return false; });
    EXPECT_EQ(store.UpdateDynamicVariable(u"time.year"), 0);
}

TEST(VariableStore, RandomVariables) {
    struct Case {
        const char16_t* asked;
        std::vector<std::uint32_t> draws;  // after the two of the fixed digits
        const char16_t* value;
        const char16_t* storedAs;
    };
    // The "same" names are cut from the right of the fixed digits 123456: same2 gives 56, while 0
    // and 9 give all six. The draws 100 and 250 agree with the digits 100250: new3 keeps 250,
    // [1..6] gives 100250 % 6 + 1 = 3, and new2[10..20] gives 50 % 11 + 10 = 16. A range that ends
    // below its start yields the start. New colours take the low 12 bits of two draws, and the
    // alpha form puts the low byte of an earlier draw in front: 0x1FF, 0xABC, 0x1123 give
    // FFABC123.
    const Case cases[] = {
        {u"random.same", {}, u"123456", u"random.same"},
        {u"random.same2", {}, u"56", u"random.same2"},
        {u"random.same9", {}, u"123456", u"random.same9"},
        {u"random.same0", {}, u"123456", u"random.same0"},
        {u"random.samecolor", {}, u"24087B", u"random.samecolor"},
        {u"random.SameColorAlpha", {}, u"C024087B", u"random.samecoloralpha"},
        {u"random.new", {700, 42}, u"042700", u"random.new"},
        {u"random.new3", {100, 250}, u"250", u"random.new3"},
        {u"random.new[1..6]", {100, 250}, u"000003", u"random.new[1..6]"},
        {u"random.new1[5..5]", {999, 999}, u"5", u"random.new1[5..5]"},
        {u"random.new2[10..20]", {100, 250}, u"16", u"random.new2[10..20]"},
        {u"random.new[5..4]", {100, 250}, u"000005", u"random.new[5..4]"},
        {u"random.newcolor", {0xABC, 0x123}, u"ABC123", u"random.newcolor"},
        {u"random.newcolora", {0x1FF, 0xABC, 0x1123}, u"FFABC123", u"random.newcoloralpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.asked));
        VariableStore store;
        std::vector<std::uint32_t> draws = {123, 456};
        draws.insert(draws.end(), c.draws.begin(), c.draws.end());
        store.SetRandomSource(Draws(draws));
        EXPECT_EQ(store.UpdateDynamicVariable(c.asked), 1);
        // Stored is used because reading with Text would compute random.new once more and use up
        // further draws.
        EXPECT_EQ(Stored(store, c.storedAs), c.value);
    }

    VariableStore store;
    // The first read uses 123 and 456 for the fixed digits before random.new takes 1 and 2; the
    // second read needs only 3 and 4.
    store.SetRandomSource(Draws({123, 456, 1, 2, 3, 4}));
    EXPECT_EQ(Text(store, u"random.new"), u"001002");
    EXPECT_EQ(Text(store, u"random.new"), u"003004");  // fresh on every read
    EXPECT_EQ(Text(store, u"random.samecolor"), u"24087B");
    EXPECT_EQ(Text(store, u"random.samecolor"), u"24087B");
    EXPECT_EQ(store.UpdateDynamicVariable(u"random.other"), 0);
    EXPECT_EQ(store.UpdateDynamicVariable(u"rando"), 0);
}

// A store that never reads a random variable never draws: seeding costs a small movie much.
TEST(VariableStore, RandomDigitsDrawnOnFirstRead) {
    VariableStore store;
    int drawn = 0;
    // Returns 111, 222 and so on while counting the calls, so the digits show which draws were
    // used and drawn shows how many.
    store.SetRandomSource([&drawn] { return static_cast<std::uint32_t>(++drawn * 111); });
    store.SetText(u"plain", u"1");
    EXPECT_EQ(Text(store, u"plain"), u"1");
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(Text(store, u"random.same"), u"111222");
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(Text(store, u"random.same"), u"111222");
    EXPECT_EQ(drawn, 2);
}

TEST(VariableStore, SettingsText) {
    VariableStore store;
    // Lines may end in \r, \n or both, and the last needs no ending. Blanks round name and value
    // are trimmed, braces round the name are stripped even when repeated or unequal, and the first
    // '=' splits the line, so "a=b=c" gives a the value "b=c". Lines that start with '#', have no
    // '=', or whose name begins with a digit, holds a blank or exceeds 51 units are skipped.
    const std::u16string text =
        u"  {system.fontsize} =  320  \r\n"
        u"#system.log=x\n"
        u"\n\n"
        u"2abc=1\n"
        u"a=b=c\r"
        u"no assignment\n"
        u"{{braced}}}=  v \n"
        u"bad name=1\n" +
        std::u16string(52, u'n') + u"=1\n" + std::u16string(51, u'm') + u"=ok\n" + u"empty=";
    ASSERT_EQ(store.LoadSettingsText(text), 1);
    EXPECT_EQ(Text(store, u"system.fontsize"), u"320");
    EXPECT_EQ(store.GetText(u"#system.log"), nullptr);
    EXPECT_EQ(store.GetText(u"system.log"), nullptr);
    EXPECT_EQ(store.GetText(u"2abc"), nullptr);
    EXPECT_EQ(Text(store, u"a"), u"b=c");
    EXPECT_EQ(Text(store, u"braced"), u"v");
    EXPECT_EQ(Text(store, std::u16string(51, u'm')), u"ok");
    EXPECT_EQ(Text(store, u"empty"), u"");
    int count = 0;
    store.ForEach([&](const VariableEntry&) { ++count; });
    EXPECT_EQ(count, 5);
}

TEST(VariableStore, Lists) {
    VariableStore store;
    // Commas separate the items, and blanks round an item are trimmed. An index past the end gives
    // 0, but a missing variable gives -1, so callers can tell the two apart.
    store.SetText(u"l", u"a, b ,c");
    std::u16string item;
    EXPECT_EQ(store.GetListLength(u"l"), 3);
    EXPECT_EQ(store.GetListItem(u"l", 1, item), 1);
    EXPECT_EQ(item, u"b");
    EXPECT_EQ(store.GetListItem(u"l", 2, item), 1);
    EXPECT_EQ(item, u"c");
    EXPECT_EQ(store.GetListItem(u"l", 3, item), 0);
    EXPECT_EQ(store.GetListItem(u"missing", 0, item), -1);
    EXPECT_EQ(store.GetListLength(u"missing"), 0);
    // All items at once are the items one by one.
    for (const char16_t* list : {u"a, b ,c", u"", u",x,", u"one", u" a b ,, c d"}) {
        SCOPED_TRACE(Narrow(list));
        store.SetText(u"l", list);
        const std::vector<std::u16string> items = store.GetListItems(u"l");
        ASSERT_EQ(items.size(), static_cast<std::size_t>(store.GetListLength(u"l")));
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(store.GetListItem(u"l", static_cast<int>(i), item), 1);
            EXPECT_EQ(items[i], item);
        }
    }
    EXPECT_TRUE(store.GetListItems(u"missing").empty());

    // Only a whole item counts, without regard to case, and a blank separates items here as a
    // comma does. In "abcd,abc" the first hit is a mere prefix, so the search has to go on.
    const std::pair<const char16_t*, int> contains[] = {
        {u"abcd,abc", 1}, {u"x abc", 1}, {u"xabc", 0}, {u"abcd", 0}, {u"ABC", 1}, {u"", 0}};
    for (const auto& [list, expected] : contains) {
        SCOPED_TRACE(Narrow(list));
        store.SetText(u"l", list);
        EXPECT_EQ(store.ListContains(u"l", u"abc"), expected);
    }

    // Appending to a missing variable creates the list without a leading comma.
    EXPECT_EQ(store.AppendListItem(u"cols", u"year"), 1);
    EXPECT_EQ(store.AppendListItem(u"cols", u"amount"), 1);
    EXPECT_EQ(Text(store, u"cols"), u"year,amount");
    EXPECT_EQ(store.AppendListItem(u"cols", std::u16string(40, u'x')), 0);  // 4 + 40 units
}

}  // namespace
}  // namespace quenvar
