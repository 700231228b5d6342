/*
 * Cuts preprocessed script text into tokens, one per NextToken call. Tables built at compile time
 * class each byte by what it can start, and NextToken hands the cursor to the scanner for that
 * class. A scanner that finds no match leaves the cursor where it was, and NextToken then steps
 * over one byte, so bad input cannot stall it. The text must end in a 0 byte, since the scanners
 * look ahead without a length and rely on that byte to stop them. Identifier and string texts are
 * saved through the lexer, while line_, lineBase_, lineMark_ and fileName_ keep the position for
 * messages.
 */
#include "engine/script/script_lexer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/core/code_pages.h"
#include "engine/core/tokenizer.h"

namespace quenvar {

namespace {

// lowerName must be written in lower case: ScanWord folds the script's bytes before comparing but
// takes these as they are.
struct Keyword {
    std::string_view lowerName;
    int token;
};

// Matched against whole words, without case.
constexpr Keyword kKeywords[] = {
    {"true", kTokenBoolean},
    {"false", kTokenBoolean},
    {"null", kTokenNull},
    {"var", kTokenVar},
    {"new", kTokenNew},
    {"delete", kTokenDelete},
    {"function", kTokenFunction},
    {"return", kTokenReturn},
    {"if", kTokenIf},
    {"else", kTokenElse},
    {"for", kTokenFor},
    {"in", kTokenIn},
    {"while", kTokenWhile},
    {"do", kTokenDo},
    {"with", kTokenWith},
    {"eval", kTokenEval},
    {"typeof", kTokenTypeof},
    {"instanceof", kTokenInstanceof},
    {"void", kTokenVoid},
    {"switch", kTokenSwitch},
    {"case", kTokenCase},
    {"default", kTokenDefault},
    {"break", kTokenBreak},
    {"continue", kTokenContinue},
    {"random", kTokenRandom},
    {"gettimer", kTokenGetTimer},
    {"trace", kTokenTrace},
    {"int", kTokenInt},
    {"concat", kTokenConcat},
    {"length", kTokenLength},
    {"substring", kTokenSubString},
    {"ord", kTokenOrd},
    {"chr", kTokenChr},
    {"mblength", kTokenMbLength},
    {"mbsubstring", kTokenMbSubString},
    {"mbord", kTokenMbOrd},
    {"mbchr", kTokenMbChr},
    {"geturl", kTokenGetUrl},
    {"nextframe", kTokenNextFrame},
    {"prevframe", kTokenPrevFrame},
    {"play", kTokenPlay},
    {"stop", kTokenStop},
    {"togglehighquality", kTokenTogleQuality},
    {"stopallsounds", kTokenStopSounds},
    {"callframe", kTokenCallFrame},
    {"loadvariables", kTokenLoadVariables},
    {"loadvariablesnum", kTokenLoadVariablesNum},
    {"loadmovie", kTokenLoadMovie},
    {"loadmovienum", kTokenLoadMovieNum},
    {"duplicatemovieclip", kTokenDuplicateMovieClip},
    {"removemovieclip", kTokenRemoveMovieClip},
    {"startdrag", kTokenStartDrag},
    {"stopdrag", kTokenStopDrag},
    {"gotoandplay", kTokenGotoAndPlay},
    {"gotoandstop", kTokenGotoAndStop},
    {"getversion", kTokenGetVersion},
    {"unloadmovie", kTokenUnloadMovie},
    {"unloadmovienum", kTokenUnloadMovieNum},
    {"print", kTokenPrint},
    {"printnum", kTokenPrintNum},
    {"printasbitmap", kTokenPrintAsBitmap},
    {"printasbitmapnum", kTokenPrintAsBitmapNum},
    {"fscommand2", kTokenFscommand2},
    {"fscommand", kTokenFsCommand},
    {"getproperty", kTokenGetProperty},
    {"setproperty", kTokenSetProperty},
    {"telltarget", kTokenTellTarget},
    {"set", kTokenSet},
    {"__asm", kTokenAsm},
    {"eq", kTokenEq},
    {"ne", kTokenNe},
    {"lt", kTokenLt},
    {"le", kTokenLe},
    {"gt", kTokenGt},
    {"ge", kTokenGe},
    {"add", kTokenAdd},
    {"and", kTokenAnd},
    {"or", kTokenOr},
};

// Sets the width of kKeywordRanges and the limit ScanWord checks before indexing it. Now 18, from
// "duplicatemovieclip"; a longer keyword widens the table by itself.
constexpr std::size_t kLongestKeyword = std::ranges::max(kKeywords, {}, [](const Keyword& k) {
                                            return k.lowerName.size();
                                        }).lowerName.size();

// The keywords by first byte and length, so that a word is compared with those alone.
constexpr auto kSortedKeywords = [] {
    auto keywords = std::to_array(kKeywords);
    // The sort is not stable, so names with the same first byte and length may stand in either
    // order. That does no harm, as ScanWord compares the whole name.
    std::ranges::sort(keywords, [](const Keyword& a, const Keyword& b) {
        if (a.lowerName[0] != b.lowerName[0]) return a.lowerName[0] < b.lowerName[0];
        return a.lowerName.size() < b.lowerName.size();
    });
    return keywords;
}();

// For each first byte below 128 and each length, the range of kSortedKeywords that has both
// (empty: none).
struct KeywordRange {
    // Half-open: from is the first index, to is one past the last. Both are bytes, so the keyword
    // table must stay below 256 entries.
    std::uint8_t from = 0;
    std::uint8_t to = 0;
};
constexpr std::size_t kKeywordFirstBytes = 128;
constexpr auto kKeywordRanges = [] {
    std::array<std::array<KeywordRange, kLongestKeyword + 1>, kKeywordFirstBytes> ranges{};
    for (std::size_t i = 0; i < kSortedKeywords.size(); ++i) {
        const std::string_view name = kSortedKeywords[i].lowerName;
        KeywordRange& range = ranges[static_cast<unsigned char>(name[0])][name.size()];
        // A filled range has to >= 1, so 0 marks one not met yet and only its first keyword sets
        // from. The sort makes the group contiguous: "if" and "in" share the range for 'i' and
        // length 2, giving to - from = 2.
        if (range.to == 0) range.from = static_cast<std::uint8_t>(i);
        range.to = static_cast<std::uint8_t>(i + 1);
    }
    return ranges;
}();

// Operators of two or more bytes. Those of one byte are in kSingleOperator and use the byte itself
// as their token.
struct Operator {
    std::string_view text;
    int token;
};

// Grouped by first byte, longest first in each group, so the first one that matches is the
// longest match.
constexpr Operator kOperators[] = {
    {">>>=", kTokenShiftRightUAssign},
    {">>>", kTokenShiftRightU},
    {">>=", kTokenShiftRightAssign},
    {">>", kTokenShiftRight},
    {">=", kTokenGreaterEqual},
    {"<<=", kTokenShiftLeftAssign},
    {"<<", kTokenShiftLeft},
    {"<=", kTokenLessEqual},
    {"===", kTokenStrictEqual},
    {"==", kTokenEqual},
    {"++", kTokenIncrement},
    {"+=", kTokenAddAssign},
    {"--", kTokenDecrement},
    {"-=", kTokenSubtractAssign},
    {"&&", kTokenLogicalAnd},
    {"&=", kTokenAndAssign},
    {"||", kTokenLogicalOr},
    {"|=", kTokenOrAssign},
    {"!=", kTokenNotEqual},
    {"*=", kTokenMultiplyAssign},
    {"/=", kTokenDivideAssign},
    {"%=", kTokenModuloAssign},
    {"^=", kTokenXorAssign},
};
// Also serves as the "none" value in kFirstOperator, so it has to fit a byte there. It ends the
// loop in ScanOperator before it starts.
constexpr std::size_t kOperatorCount = std::size(kOperators);

// For each byte, the index of the first operator it starts (kOperatorCount: none).
constexpr auto kFirstOperator = [] {
    std::array<std::uint8_t, 256> first{};
    first.fill(kOperatorCount);
    // Runs backwards so that the lowest index of each group is written last and stays: '>' ends at
    // 0, for ">>>=", and not at 4, for ">=".
    for (std::size_t i = kOperatorCount; i-- > 0;) {
        first[static_cast<unsigned char>(kOperators[i].text[0])] = static_cast<std::uint8_t>(i);
    }
    return first;
}();

// The bytes that are operators of their own.
constexpr auto kSingleOperator = [] {
    std::array<bool, 256> single{};
    // A byte listed here is returned as its own token when no longer operator matches at that
    // place.
    for (const char c : std::string_view(";<>=+-&|^*/%!()[]{},.?:~")) {
        single[static_cast<unsigned char>(c)] = true;
    }
    return single;
}();

constexpr std::size_t kMaxFileNameBytes = 259;
// Saved texts are packed into blocks of this size (a longer text gets a block of its own).
constexpr std::size_t kTextBlockSize = 4096;

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}
constexpr bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsWordStart(char c) {
    return IsLetter(c) || c == '_' || c == '$';
}
// The bytes that go on a word, looked up once per byte of every name.
constexpr auto kWordChar = [] {
    // The entry for byte 0 is false, so a loop over word bytes stops at the end of the text.
    std::array<bool, 256> word{};
    for (int c = 0; c < 256; ++c) {
        word[static_cast<std::size_t>(c)] =
            IsWordStart(static_cast<char>(c)) || IsDigit(static_cast<char>(c));
    }
    return word;
}();
bool IsWordChar(char c) {
    return kWordChar[static_cast<unsigned char>(c)];
}
// Decimal digits that always fit an integer token.
constexpr std::size_t kPlainIntegerDigits = 9;

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// What a byte can start, so that the scanner picks its way with one look-up.
enum class ByteClass : std::uint8_t {
    kOther,   // an operator that may start a longer one, or nothing
    kSingle,  // an operator of its own that starts no longer one
    kEnd,
    kBlank,
    kLineFeed,
    kCarriageReturn,
    kDigit,
    kDot,
    kWordStart,
    kQuote,
    kHash,
};
// Later assignments override earlier ones, so their order matters. Entries start as kOther, the
// enum's zero value.
constexpr auto kByteClass = [] {
    std::array<ByteClass, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        ByteClass& kind = classes[static_cast<std::size_t>(byte)];
        if (IsBlank(c)) kind = ByteClass::kBlank;
        if (IsDigit(c)) kind = ByteClass::kDigit;
        if (IsWordStart(c)) kind = ByteClass::kWordStart;
        // ';' starts nothing longer and becomes kSingle, so NextToken returns it at once. '+'
        // stays kOther because "++" and "+=" must be tried first.
        if (kSingleOperator[static_cast<std::size_t>(byte)] &&
            kFirstOperator[static_cast<std::size_t>(byte)] == kOperatorCount) {
            kind = ByteClass::kSingle;
        }
    }
    classes[0] = ByteClass::kEnd;
    classes['\n'] = ByteClass::kLineFeed;
    classes['\r'] = ByteClass::kCarriageReturn;
    // '.' was set to kSingle by the loop above. It needs a class of its own because a digit after
    // it makes it a number, as in ".5".
    classes['.'] = ByteClass::kDot;
    classes['"'] = ByteClass::kQuote;
    classes['\''] = ByteClass::kQuote;
    classes['#'] = ByteClass::kHash;
    return classes;
}();
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Gives -1 for the 0 byte too, which is what ends the digit loops at the end of the text.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    const char lower = LowerAscii(c);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

// Digits in a base, as an unsigned 32-bit value that saturates at 0xFFFFFFFF.
std::uint32_t ReadSaturated(std::string_view digits, int base) {
    // Before each step the value is at most 0xFFFFFFFF, so multiplying by 8 or 16 and adding a
    // digit cannot overflow 64 bits. The digits must already be valid for the base, since a -1
    // from HexValue is not caught here.
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(HexValue(c));
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

// The C library's conversion of a decimal real, without its locale.
double ReadReal(std::string_view text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars leaves value untouched when the result is out of range, so the exponent's sign
    // picks the answer: "1e-999" gives 0 and "1e999" gives HUGE_VAL.
    if (result.ec == std::errc::result_out_of_range) {
        const std::size_t e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        return tiny ? 0.0 : HUGE_VAL;
    }
    return value;
}

// The length of the decimal number at `p` (0 when none): digits with an optional fraction, or
// '.' and digits, then an optional exponent.
std::size_t MatchDecimal(const char* p, bool& digitsOnly) {
    std::size_t n = 0;
    while (IsDigit(p[n])) ++n;
    digitsOnly = true;
    // "5." is a number of two bytes, while a '.' with no digit on either side is not one and gives
    // length 0.
    if (p[n] == '.' && (n > 0 || IsDigit(p[n + 1]))) {
        digitsOnly = false;
        ++n;
        while (IsDigit(p[n])) ++n;
    }
    if (n == 0) return 0;
    // The exponent counts only when a digit follows it. "3em" matches just "3" and leaves "em" to
    // be scanned as a word; "1e+" matches just "1".
    if (LowerAscii(p[n]) == 'e') {
        std::size_t e = n + 1;
        if (p[e] == '+' || p[e] == '-') ++e;
        if (IsDigit(p[e])) {
            while (IsDigit(p[e])) ++e;
            n = e;
            digitsOnly = false;
        }
    }
    return n;
}

// Up to `maxDigits` hexadecimal digits after an optional "0x"; the count read (0: none).
int ReadEscapeHex(const char*& p, const char* end, int maxDigits, std::uint32_t& value) {
    const char* q = p;
    // The prefix is skipped only when a hex digit follows it; otherwise its '0' is read as a
    // digit. So \x0x41 gives 0x41, while \x0xg reads a single 0.
    if (end - q >= 3 && q[0] == '0' && LowerAscii(q[1]) == 'x' && HexValue(q[2]) >= 0) q += 2;
    int count = 0;
    value = 0;
    while (count < maxDigits && q < end && HexValue(*q) >= 0) {
        value = value * 16 + static_cast<std::uint32_t>(HexValue(*q++));
        ++count;
    }
    // With no digit read, p stays put and the caller treats the sequence as no escape.
    if (count > 0) p = q;
    return count;
}

// The text of a string literal with its escapes decoded; a character of code 0 ends it.
std::string UnescapeStringLiteral(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    const char* p = raw.data();
    const char* end = p + raw.size();
    while (p < end) {
        // The second test protects the read of p[1]: a backslash that is the last byte is copied
        // as it is.
        if (*p != '\\' || p + 1 >= end) {
            text.push_back(*p++);
            continue;
        }
        const char kind = p[1];
        std::uint32_t code = 0;
        bool isCode = false;
        const char* after = p + 2;
        switch (kind) {
            case '"':
            case '\'':
            case '\\':
                text.push_back(kind);
                p = after;
                continue;
            case 'b':
                text.push_back('\b');
                p = after;
                continue;
            case 'f':
                text.push_back('\f');
                p = after;
                continue;
            case 'n':
                text.push_back('\n');
                p = after;
                continue;
            case 'r':
                text.push_back('\r');
                p = after;
                continue;
            case 't':
                text.push_back('\t');
                p = after;
                continue;
            case 'v':
                text.push_back('\v');
                p = after;
                continue;
            case 'x':
            case 'X':
                isCode = ReadEscapeHex(after, end, 2, code) > 0;
                break;
            case 'u':
            case 'U':
                isCode = ReadEscapeHex(after, end, 4, code) > 0;
                break;
            default:
                if (IsOctalDigit(kind)) {
                    // Steps back to the digit just read as kind, so that it counts as the first of
                    // up to three: \101 gives 65, the letter A. \8 is not octal and keeps its
                    // backslash.
                    after = p + 1;
                    for (int i = 0; i < 3 && after < end && IsOctalDigit(*after); ++i) {
                        code = code * 8 + static_cast<std::uint32_t>(*after++ - '0');
                    }
                    isCode = true;
                }
                break;
        }
        if (!isCode) {
            // Not an escape: the backslash and the byte stay.
            text.append(p, 2);
            p += 2;
            continue;
        }
        // This leaves the while loop, not just the switch, and drops the rest of the literal:
        // ab\0cd gives "ab".
        if (code == 0) break;
        char bytes[4];
        // A code is at most 0xFFFF, from four hex digits, which takes three bytes in UTF-8, so the
        // buffer of four is enough.
        text.append(bytes, static_cast<std::size_t>(UnicodeToUTF8Char(code, bytes)));
        p = after;
    }
    return text;
}

}  // namespace

// The text is not copied, so it must outlive the lexer. A null source is scanned as empty text.
// cursor_ is initialised from start_, so start_ has to be declared before it in the class.
ScriptLexer::ScriptLexer(const char* source)
    : start_(source != nullptr ? source : ""), cursor_(start_) {}

ScriptLexer::~ScriptLexer() = default;

// Makes a new block of at least `size` bytes the current one. Room left in the previous block is
// given up, but that block stays in textBlocks_, so texts in it remain valid. On failure
// outOfMemory_ is set and the current block stays as it was.
bool ScriptLexer::StartTextBlock(std::size_t size) {
    const std::size_t blockSize = std::max(size, kTextBlockSize);
    std::unique_ptr<char, MemDeleter> block(static_cast<char*>(MemAlloc(blockSize)));
    if (!block) {
        outOfMemory_ = true;
        return false;
    }
    // If the list cannot grow, `block` still owns its memory and frees it on return.
    try {
        textBlocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
    // Set only once the block is owned by the list, so blockFree_ cannot point into memory that a
    // failed push_back released.
    blockFree_ = textBlocks_.back().get();
    blockRoom_ = blockSize;
    return true;
}

// Needs the cursor at a digit, or at a '.' with a digit after it; then the decimal form matches at
// least one byte. Sets value.integer or value.real to suit the token returned.
int ScriptLexer::ScanNumber(ScriptTokenValue& value) {
    const char* p = cursor_;
    // Most numbers are a few decimal digits, not led by 0 unless alone, with nothing after
    // them that would make them longer, hexadecimal, octal or real.
    if (IsDigit(p[0])) {
        std::size_t n = 0;
        std::uint32_t integer = 0;
        while (n < kPlainIntegerDigits && IsDigit(p[n])) {
            integer = integer * 10 + static_cast<std::uint32_t>(p[n] - '0');
            ++n;
        }
        // Nine digits reach 999999999 at most, which fits 32 signed bits. For a tenth digit the
        // loop has stopped at n = 9 and IsWordChar sees that digit, so the number goes the long
        // way. So does "017", which is octal, while a lone "0" ends here.
        if (!IsWordChar(p[n]) && p[n] != '.' && (p[0] != '0' || n == 1)) {
            value.integer = static_cast<std::int32_t>(integer);
            cursor_ += n;
            return kTokenInteger;
        }
    }
    std::size_t hexLength = 0;
    // Without a digit after the 'x' this is no hex number: "0x" gives the integer 0 and then a
    // word starting with 'x'.
    if (p[0] == '0' && LowerAscii(p[1]) == 'x' && HexValue(p[2]) >= 0) {
        hexLength = 2;
        while (HexValue(p[hexLength]) >= 0) ++hexLength;
    }
    std::size_t octalLength = 0;
    // "017" ties with the decimal form at three bytes and is read as octal, 15. In "018" octal
    // covers only two bytes, so decimal wins with 18, and "017.5" is the real 17.5.
    if (p[0] == '0' && IsOctalDigit(p[1])) {
        octalLength = 1;
        while (IsOctalDigit(p[octalLength])) ++octalLength;
    }
    bool digitsOnly = true;
    const std::size_t decimalLength = MatchDecimal(p, digitsOnly);
    // The longest match wins; on a tie the earlier rule (hex, octal, decimal).
    if (hexLength > 0 && hexLength >= octalLength && hexLength >= decimalLength) {
        // The unsigned result is stored by its bits, so 0xFFFFFFFF, and anything larger, becomes
        // -1.
        value.integer =
            static_cast<std::int32_t>(ReadSaturated(std::string_view(p + 2, hexLength - 2), 16));
        cursor_ += hexLength;
        return kTokenInteger;
    }
    if (octalLength > 0 && octalLength >= decimalLength) {
        value.integer =
            static_cast<std::int32_t>(ReadSaturated(std::string_view(p + 1, octalLength - 1), 8));
        cursor_ += octalLength;
        return kTokenInteger;
    }
    const std::string text(p, decimalLength);
    cursor_ += decimalLength;
    // Comparing as text is right here because both sides have ten digits. "2147483647" stays an
    // integer, while "2147483648" does not fit and becomes a double.
    if (digitsOnly && (decimalLength <= 9 || (decimalLength == 10 && text <= "2147483647"))) {
        std::uint32_t integer = 0;
        if (ParseUIntA(text.c_str(), &integer)) {
            value.integer = static_cast<std::int32_t>(integer);
            return kTokenInteger;
        }
    }
    value.real = ReadReal(text);
    return kTokenDouble;
}

// Takes the whole word before looking for a keyword, so "newline" is an identifier and not "new"
// plus a rest. Keywords match in either case, but an identifier is saved with the case it was
// written in.
int ScriptLexer::ScanWord(ScriptTokenValue& value) {
    const char* p = cursor_;
    std::size_t n = 1;
    while (IsWordChar(p[n])) ++n;
    cursor_ += n;
    const auto first = static_cast<unsigned char>(LowerAscii(p[0]));
    // Both tests guard the table's indexes; a word longer than the longest keyword goes straight
    // to being an identifier.
    if (n <= kLongestKeyword && first < kKeywordFirstBytes) {
        const KeywordRange range = kKeywordRanges[first][n];
        for (std::size_t k = range.from; k < range.to; ++k) {
            const Keyword& keyword = kSortedKeywords[k];
            const std::string_view name = keyword.lowerName;
            std::size_t i = 1;
            while (i < n && LowerAscii(p[i]) == name[i]) ++i;
            if (i < n) continue;
            // "true" and "false" share one token, so the value tells them apart.
            if (keyword.token == kTokenBoolean) value.integer = name == "true" ? 1 : 0;
            return keyword.token;
        }
    }
    value.text = SaveText(std::string_view(p, n));
    return kTokenIdentifier;
}

// Returns 0 with the cursor unmoved when the literal is not closed on its own line. A literal
// therefore holds no line feed, and line_ needs no update here.
int ScriptLexer::ScanString(ScriptTokenValue& value) {
    const char quote = *cursor_;
    const char* p = cursor_ + 1;
    for (;;) {
        const char c = *p;
        if (c == quote) break;
        if (c == 0 || c == '\r' || c == '\n') return 0;
        if (c == '\\') {
            // A backslash does not continue a string onto the next line. Before a CR LF pair the
            // CR is skipped and the line feed then ends the attempt. The test for 0 keeps the step
            // of two from passing the end of the text.
            if (p[1] == 0 || p[1] == '\n') return 0;
            p += 2;
            continue;
        }
        ++p;
    }
    const std::string_view raw(cursor_ + 1, p);
    cursor_ = p + 1;
    // A literal without escapes is its own text.
    value.text = raw.find('\\') == std::string_view::npos ? SaveText(raw)
                                                          : SaveText(UnescapeStringLiteral(raw));
    return kTokenString;
}

// Accepts #line, blanks, a number and optionally a quoted name, up to and including the line feed.
// Until the whole form has matched nothing is changed, so on false NextToken can skip just the '#'
// and scan the rest as ordinary tokens.
bool ScriptLexer::ScanLineDirective() {
    const char* p = cursor_;
    static constexpr char kLine[] = "#line";
    for (std::size_t i = 0; i < 5; ++i) {
        if (LowerAscii(p[i]) != kLine[i]) return false;
    }
    std::size_t n = 5;
    if (!IsBlank(p[n])) return false;
    while (IsBlank(p[n])) ++n;
    if (!IsDigit(p[n])) return false;
    while (IsDigit(p[n])) ++n;
    bool hasName = false;
    std::size_t nameStart = 0;
    std::size_t nameEnd = 0;
    std::size_t m = n;
    while (IsBlank(p[m])) ++m;
    // The name needs at least one blank between it and the number.
    if (m > n && p[m] == '"') {
        std::size_t q = m + 1;
        while (p[q] != 0 && p[q] != '"' && p[q] != '\r' && p[q] != '\n') ++q;
        if (p[q] == '"') {
            hasName = true;
            nameStart = m + 1;
            nameEnd = q;
            m = q + 1;
            while (IsBlank(p[m])) ++m;
        } else {
            m = n;  // no complete name: the form without one must match
            while (IsBlank(p[m])) ++m;
        }
    }
    if (p[m] == '\r') ++m;
    if (p[m] != '\n') return false;
    ++m;
    // The directive's line feed is consumed here and not by NextToken, so it has to be counted
    // here.
    ++line_;
    cursor_ += m;
    // The number is read after the first space; a directive with tabs only is ignored.
    const char* space = static_cast<const char*>(std::memchr(p, ' ', m));
    if (space == nullptr) return true;
    const char* number = space + 1;
    // Pairs the number the directive gives with the lexer's own line count. The count already
    // includes the directive's line feed, so the number belongs to the line after it.
    lineBase_ = CursorReadIntA(number);
    lineMark_ = line_ > 0 ? line_ : 0;
    // Without a name the file name set by an earlier directive stays in force.
    if (hasName) {
        fileName_.assign(p + nameStart, std::min(nameEnd - nameStart, kMaxFileNameBytes));
    }
    return true;
}

int ScriptLexer::ScanOperator() {
    const auto c = static_cast<unsigned char>(*cursor_);
    // The walk ends when the first byte changes, which needs each group to be contiguous. For
    // ">>5" it tries ">>>=", ">>>" and ">>=" before ">>" matches.
    for (std::size_t k = kFirstOperator[c]; k < kOperatorCount && kOperators[k].text[0] == *cursor_;
         ++k) {
        // The text ends in its 0 byte, which no operator holds: no compare runs past it.
        const std::string_view text = kOperators[k].text;
        std::size_t i = 1;
        while (i < text.size() && cursor_[i] == text[i]) ++i;
        if (i == text.size()) {
            cursor_ += i;
            return kOperators[k].token;
        }
    }
    // Reached when no longer operator matched: in "a=b" both "===" and "==" fail and '=' is
    // returned as its own byte value. 0 means no token, with the cursor unmoved.
    if (!kSingleOperator[c]) return 0;
    ++cursor_;
    return c;
}

// Loops over whatever yields no token. At the end of the text the cursor stays on the 0 byte, so
// further calls return kTokenEnd again. Comments have no rule here: "//" would come out as two '/'
// tokens.
int ScriptLexer::NextToken(ScriptTokenValue& value) {
    for (;;) {
        switch (kByteClass[static_cast<unsigned char>(*cursor_)]) {
            case ByteClass::kEnd:
                return kTokenEnd;
            case ByteClass::kBlank:
                ++cursor_;
                continue;
            case ByteClass::kLineFeed:
                ++cursor_;
                ++line_;
                continue;
            case ByteClass::kCarriageReturn:
                // A CR without a line feed leaves the switch, matches no operator and is skipped
                // below without counting a line.
                if (cursor_[1] != '\n') break;
                cursor_ += 2;
                ++line_;
                continue;
            case ByteClass::kDigit:
                return ScanNumber(value);
            case ByteClass::kDot:
                if (IsDigit(cursor_[1])) return ScanNumber(value);
                break;
            case ByteClass::kWordStart:
                return ScanWord(value);
            case ByteClass::kQuote:
                // After an unclosed quote only the quote is dropped, so the text behind it is
                // scanned as ordinary tokens.
                if (const int token = ScanString(value)) return token;
                ++cursor_;  // an unclosed string: its quote is skipped
                continue;
            case ByteClass::kHash:
                if (!ScanLineDirective()) ++cursor_;
                continue;
            case ByteClass::kSingle:
                return static_cast<unsigned char>(*cursor_++);
            case ByteClass::kOther:
                break;
        }
        if (const int token = ScanOperator()) return token;
        ++cursor_;  // a byte that starts no token
    }
}

}  // namespace quenvar
