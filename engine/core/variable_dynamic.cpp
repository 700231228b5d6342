// The computed "time." and "random." variables of the store.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>

#include "engine/core/char_case.h"
#include "engine/core/clock.h"
#include "engine/core/formatter.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"

namespace quenvar {
namespace {

constexpr std::array<const char16_t*, 12> kMonthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr std::array<const char16_t*, 7> kWeekdayNames = {
    u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (CharToLowerW(text[i]) != prefix[i]) return false;
    }
    return true;
}

bool EqualsNoCase(std::u16string_view text, std::u16string_view word) {
    return text.size() == word.size() && StartsNoCase(text, word);
}

// The unit after a prefix, 0 at the end.
char16_t UnitAfter(std::u16string_view text, std::size_t prefixLength) {
    return text.size() > prefixLength ? text[prefixLength] : 0;
}

template <typename... Args>
std::u16string Format(const char16_t* format, Args... args) {
    std::array<char16_t, 64> buffer{};
    const int length = SPrintfW(buffer, format, args...);
    return std::u16string(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

RandomSource DefaultRandomSource() {
    // Stores made in the same tick still draw differently.
    static std::atomic<std::uint32_t> storeCount{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    const std::array<std::uint32_t, 4> seed{static_cast<std::uint32_t>(now),
                                            static_cast<std::uint32_t>(now >> 32),
                                            GetCurrentThreadIdValue(), storeCount.fetch_add(1)};
    // Seeding the generator costs more than a small movie's whole compile, and most movies never
    // draw: it is seeded at the first draw, from the seed taken here.
    return [seed, generator = std::optional<std::mt19937>()]() mutable {
        if (!generator) {
            std::seed_seq sequence(seed.begin(), seed.end());
            generator.emplace(sequence);
        }
        return static_cast<std::uint32_t>((*generator)());
    };
}

bool SystemLocalTime(std::tm& out) {
    const std::time_t now = std::time(nullptr);
    return now != static_cast<std::time_t>(-1) && localtime_r(&now, &out) != nullptr;
}

}  // namespace

void VariableStore::SetRandomSource(RandomSource source) {
    // An empty source restores the default. The fixed digits are dropped so that the next random
    // variable draws them from the new source.
    random_ = source ? std::move(source) : DefaultRandomSource();
    fixedDigits_.clear();
}

void VariableStore::SetLocalTimeSource(LocalTimeSource source) {
    localTime_ = source ? std::move(source) : LocalTimeSource(SystemLocalTime);
}

std::u16string VariableStore::DrawSixDigits() {
    // The draws are separate statements to fix their order, which function arguments would not.
    // The first one also picks the arrangement: 7 then 123 gives "007123", 700 then 45 gives
    // "045700". Padding keeps the length at six, which UpdateRandomVariable relies on when it cuts
    // digits off.
    const unsigned first = random_() % 1000;
    const unsigned second = random_() % 1000;
    return first < 500 ? Format(u"%.*u%.*u", 3, first, 3, second)
                       : Format(u"%.*u%.*u", 3, second, 3, first);
}

int VariableStore::UpdateDynamicVariable(std::u16string_view name) {
    if (name.empty()) return 0;
    // Late texts go first, so one registered under a "time." or "random." name wins over the
    // computed value.
    if (!lateTexts_.empty() && UpdateLateText(name)) return 1;
    const char16_t first = CharToLowerW(name.front());
    if (first == u't' && StartsNoCase(name, u"time.")) return UpdateTimeVariable(name.substr(5));
    if (first == u'r' && StartsNoCase(name, u"random.")) {
        return UpdateRandomVariable(name, name.substr(7));
    }
    return 0;
}

bool VariableStore::IsComputedName(std::u16string_view name) {
    // The prefix alone decides, so "time.foo" counts as computed although UpdateTimeVariable
    // returns 0 for it.
    return StartsNoCase(name, u"time.") || StartsNoCase(name, u"random.");
}

void VariableStore::SetLateText(std::u16string_view name, std::function<std::u16string()> text) {
    std::u16string lower(name);
    for (char16_t& c : lower) c = CharToLowerW(c);
    // A later registration replaces an earlier one of the same name, whatever its case.
    std::erase_if(lateTexts_, [&](const auto& late) { return late.first == lower; });
    lateTexts_.emplace_back(std::move(lower), std::move(text));
}

bool VariableStore::IsLateText(std::u16string_view name) const {
    // A variable already in the store hides its late text.
    return !lateTexts_.empty() && FindIndex(name) < 0 &&
           std::any_of(lateTexts_.begin(), lateTexts_.end(),
                       [&](const auto& late) { return EqualsNoCase(name, late.first); });
}

int VariableStore::UpdateLateText(std::u16string_view name) {
    const auto late = std::find_if(lateTexts_.begin(), lateTexts_.end(), [&](const auto& entry) {
        return EqualsNoCase(name, entry.first);
    });
    if (late == lateTexts_.end()) return 0;
    // The entry is taken out before text() runs, because that call could come back to this store
    // and change the list, leaving `late` dangling. It also makes a late text run at most once per
    // registration.
    const std::u16string lateName = std::move(late->first);
    const std::function<std::u16string()> text = std::move(late->second);
    lateTexts_.erase(late);
    // A value set in the meantime is kept and the late text dropped unrun; the result is 1 in both
    // cases.
    if (FindIndex(name) < 0) SetText(lateName, text());
    return 1;
}

int VariableStore::UpdateTimeVariable(std::u16string_view rest) {
    std::tm now{};
    if (!localTime_(now)) return 0;
    const int year = now.tm_year + 1900;
    const int month = now.tm_mon + 1;
    const int hour = now.tm_hour;
    const char16_t* name = nullptr;
    std::u16string value;
    // `name` becomes the fixed lower-case spelling the value is stored under. Exact names must be
    // tested before a prefix they share: "monthname" also starts with "month", and "hourampm" with
    // "hour".
    if (EqualsNoCase(rest, u"year")) {
        name = u"time.year";
        value = Format(u"%.4i", year);
    } else if (EqualsNoCase(rest, u"monthname")) {
        name = u"time.monthname";
        // The unsigned remainder keeps the index within the table even if a custom time source
        // fills in an odd month.
        value = kMonthNames[static_cast<std::size_t>(month - 1) % 12];
    } else if (StartsNoCase(rest, u"month")) {
        // Only the unit after the word matters: in March "month0" gives "03", and any other ending
        // that gets here gives "3".
        const bool padded = UnitAfter(rest, 5) == u'0';
        name = padded ? u"time.month0" : u"time.month";
        value = Format(padded ? u"%.2i" : u"%i", month);
    } else if (EqualsNoCase(rest, u"weekdayname")) {
        name = u"time.weekdayname";
        value = kWeekdayNames[static_cast<std::size_t>(now.tm_wday) % 7];
    } else if (EqualsNoCase(rest, u"weekday")) {
        name = u"time.weekday";
        // Counted from 1 for Sunday to 7 for Saturday.
        value = Format(u"%.1i", now.tm_wday + 1);
    } else if (StartsNoCase(rest, u"day")) {
        const bool padded = UnitAfter(rest, 3) == u'0';
        name = padded ? u"time.day0" : u"time.day";
        value = Format(padded ? u"%.2i" : u"%i", now.tm_mday);
    } else if (EqualsNoCase(rest, u"hourampm")) {
        // The twelve-hour clock reads 12 at noon and at midnight.
        name = u"time.hourampm";
        value = Format(u"%.2i", hour % 12 == 0 ? 12 : hour % 12);
    } else if (StartsNoCase(rest, u"hour")) {
        const bool padded = UnitAfter(rest, 4) == u'0';
        name = padded ? u"time.hour0" : u"time.hour";
        value = Format(padded ? u"%.2i" : u"%i", hour);
    } else if (EqualsNoCase(rest, u"ampm")) {
        name = u"time.ampm";
        value = hour < 12 ? u"am" : u"pm";
    } else if (StartsNoCase(rest, u"minute")) {
        const bool padded = UnitAfter(rest, 6) == u'0';
        name = padded ? u"time.minute0" : u"time.minute";
        value = Format(padded ? u"%.2i" : u"%i", now.tm_min);
    } else if (StartsNoCase(rest, u"second")) {
        const bool padded = UnitAfter(rest, 6) == u'0';
        name = padded ? u"time.second0" : u"time.second";
        value = Format(padded ? u"%.2i" : u"%i", now.tm_sec);
    } else if (EqualsNoCase(rest, u"canonic")) {
        name = u"time.canonic";
        // Largest part first and zero-padded, so these texts sort in time order.
        value = Format(u"%.4u%.2u%.2u%.2u%.2u%.2u", year, month, now.tm_mday, hour, now.tm_min,
                       now.tm_sec);
    } else {
        return 0;
    }
    SetText(name, value);
    return 1;
}

int VariableStore::UpdateRandomVariable(std::u16string_view name, std::u16string_view rest) {
    // The fixed digits are the source's first draws, taken when a random variable is first read.
    if (fixedDigits_.empty()) fixedDigits_ = DrawSixDigits();
    std::u16string digits;
    std::u16string_view tail;
    // The colour names are tested first, since "newcolor" also starts with "new" and "samecolor"
    // with "same".
    if (StartsNoCase(rest, u"newcolor")) {
        if ((UnitAfter(rest, 8) | 0x20) == u'a') {
            const unsigned alpha = random_() % 256;
            const unsigned red = random_() % 4096;
            const unsigned blue = random_() % 4096;
            SetText(u"random.newcoloralpha", Format(u"%.2X%.3X%.3X", alpha, red, blue));
        } else {
            // Each draw is 12 bits, three hexadecimal digits, and the two together make the six of
            // a colour: `red` also holds the upper half of green, and `blue` the lower half.
            const unsigned red = random_() % 4096;
            const unsigned blue = random_() % 4096;
            SetText(u"random.newcolor", Format(u"%.3X%.3X", red, blue));
        }
        return 1;
    }
    if (StartsNoCase(rest, u"samecolor")) {
        const char16_t* cursor = fixedDigits_.c_str();
        const std::uint32_t m = CursorReadUIntW(cursor);
        // Everything comes from the fixed digits, with no further draw, so the colour repeats
        // until a source is set again. With "007123", low is 7123 & 0xfff = 0xBD3 and high is
        // 121662 & 0xfff = 0xB3E, giving "BD3B3E"; the alpha form puts 505733 & 0xff = 0x85 in
        // front.
        const unsigned low = m & 0xfff;
        const unsigned high = (17 * m + 571) & 0xfff;
        if ((UnitAfter(rest, 9) | 0x20) == u'a') {
            SetText(u"random.samecoloralpha",
                    Format(u"%.2X%.3X%.3X", static_cast<unsigned>((71 * m) & 0xff), low, high));
        } else {
            SetText(u"random.samecolor", Format(u"%.3X%.3X", low, high));
        }
        return 1;
    }
    if (StartsNoCase(rest, u"same")) {
        digits = fixedDigits_;
        tail = rest.substr(4);
    } else if (StartsNoCase(rest, u"new")) {
        digits = DrawSixDigits();
        tail = rest.substr(3);
    } else {
        return 0;
    }

    // An optional digit count, then an optional range "[lo..hi]".
    const std::u16string terminated(tail);
    // The readers need a terminator, which a view does not promise, hence the copy.
    const char16_t* cursor = terminated.c_str();
    const char16_t* before = cursor;
    int count = CursorReadIntW(cursor);
    // A missing count, or one outside 1 to 6, means all six digits, so the subtraction below
    // cannot wrap.
    if (cursor == before || count < 1 || count > 6) count = 6;
    // The last `count` digits stay: "007123" with 2 becomes "23".
    digits.erase(0, digits.size() - static_cast<std::size_t>(count));

    if (*cursor == u'[') {
        ++cursor;
        // The integer reader stops at the first point, which a reader of reals would take into the
        // number. If the range is malformed, the digits stay as they are.
        const std::uint32_t low = CursorReadUIntW(cursor);
        if (cursor[0] == u'.' && cursor[1] == u'.') {
            cursor += 2;
            const std::uint32_t high = CursorReadUIntW(cursor);
            if (*cursor == u']') {
                const char16_t* digitCursor = digits.c_str();
                const std::uint32_t number = CursorReadUIntW(digitCursor);
                // An empty range (high one below low) has nothing to choose from: low.
                const std::uint32_t span = high - low + 1;
                // With the digits "23" and [10..20], span is 11 and the value 10 + 23 % 11 = 11.
                // `count` is only the least width, so a longer value is printed in full, but it
                // also limits the choice: one digit reaches at most ten values.
                const std::uint32_t value = span == 0 ? low : low + number % span;
                digits = Format(u"%.*u", count, value);
            }
        }
    }
    // Unlike the colours, this is stored under the full name as requested, so each count and range
    // has a variable of its own.
    SetText(name, digits);
    return 1;
}

}  // namespace quenvar
