// Byte-exact action code of expressions, statements and built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "engine/script/tests/script_test_support.h"

namespace quenvar {
namespace {

using script_test::CompileText;
using script_test::Hex;

// Push records in the hexadecimal form Hex writes.
std::string Str(std::string_view text) {
    // A push record is 0x96, a 16-bit length with its low byte first, then a type byte and the
    // value. The length counts the type byte 0 and the closing zero as well as the text, hence
    // size + 2: Str("x") gives 96 03 00 00 78 00, six bytes, and an empty text still gives 96 02
    // 00 00 00.
    std::vector<std::uint8_t> bytes = {0x96};
    script_test::AppendU16(bytes, static_cast<std::uint32_t>(text.size() + 2));
    // Sized first and copied into: GCC 12 at -O3 takes growing the vector from a char range
    // for an overflow (stringop-overflow).
    bytes.resize(bytes.size() + text.size() + 2, 0);
    // The zeros added by resize already serve as the type byte before the text and the terminator
    // after it, so the copy stops one byte short of the end and must touch neither.
    std::copy(text.begin(), text.end(), bytes.end() - 1 - static_cast<std::ptrdiff_t>(text.size()));
    return Hex(bytes);
}

// Type 7 is a 32-bit integer, so the length is a fixed 5 and the whole record takes 8 bytes, a
// size that the branch offsets in the tables below count on. A negative value passes through the
// unsigned cast as two's complement: Int(-1) ends in FF FF FF FF.
std::string Int(std::int32_t value) {
    std::vector<std::uint8_t> bytes = {0x96, 0x05, 0x00, 0x07};
    script_test::AppendU32(bytes, static_cast<std::uint32_t>(value));
    return Hex(bytes);
}

// Type 1 is a 32-bit float. The built-in table expects this form for property numbers in version
// 6, where version 4 gets them as text: Float(2) against Str("2") for _XSCALE.
std::string Float(float value) {
    std::uint32_t bits;
    // Copies the bit pattern; a cast would convert the number instead. 6.0f must give the bits
    // 40C00000, not the integer 6.
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<std::uint8_t> bytes = {0x96, 0x05, 0x00, 0x01};
    script_test::AppendU32(bytes, bits);
    return Hex(bytes);
}

// The condition of a `for` that has none. It takes five bytes; version 4 gets the six-byte
// Str("1") in its place, so offsets that span the condition differ between the versions.
const std::string kTrue = "96 02 00 05 01";
const std::string kRegister0 = "96 02 00 04 00";
// Copies the top of the stack to register 0 without popping it, so the set action that follows
// still finds its value; kRegister0 then pushes the kept copy as the value of the whole
// assignment.
const std::string kStoreRegister0 = "87 01 00 00";

// One table row: `script` compiled for `version` must give exactly `expected`. The comparison is
// on Hex's text, bytes parted by single spaces, so a doubled or absent space between joined pieces
// fails a row just as a wrong byte does.
struct CodeCase {
    const char* script;
    std::int32_t version;
    std::string expected;  // without the final End action
};

// Compiles one row and compares its whole code. A failed assertion returns from this function
// only, so the loops over the tables still reach the later rows, and the trace tells which script
// and version failed.
void ExpectCode(const CodeCase& row) {
    SCOPED_TRACE(std::string(row.script) + " @" + std::to_string(row.version));
    const script_test::CompiledScript compiled = CompileText(row.script, row.version);
    ASSERT_EQ(compiled.result, 0) << (compiled.messages.empty() ? "" : compiled.messages[0]);
    // The message is streamed only when the check fails, and then the list has an entry at index
    // 0, so an empty list is not indexed.
    EXPECT_TRUE(compiled.messages.empty()) << compiled.messages[0];
    // An empty script has nothing in front of the End byte, so the joining space must go as well:
    // the row for "" compares with "00", not " 00".
    EXPECT_EQ(Hex(compiled.code), row.expected + (row.expected.empty() ? "00" : " 00"));
}

// A target goes on the stack before the value, as a name for 1D or as object and member name for
// 4F. A compound assignment pushes it twice, first for the write, then for the read: `o.p >>>= 1`
// holds o and "p" two times, and 4E reads the second pair. `i++` pushes the old value before all
// else; it lies under the write as the result of the expression, and 17 pops it because the
// statement must leave nothing behind.
TEST(ScriptExpressionCode, LiteralsReferencesAndAssignments) {
    // The version 4 rows push literals as text: 7 as "7", true as "1". Version 6 uses typed
    // pushes. A double is stored with its high 32-bit half first, each half low byte first: 2.5 is
    // 4004000000000000, so 00 00 04 40 comes before four zero bytes.
    const CodeCase cases[] = {
        {"x = 1;", 6, Str("x") + " " + Int(1) + " 1D"},
        {"x = 1.5;", 4, Str("x") + " " + Str("1.5") + " 1D"},
        {"x = true;", 4, Str("x") + " " + Str("1") + " 1D"},
        {"x = 7;", 4, Str("x") + " " + Str("7") + " 1D"},
        {"x = null;", 6, Str("x") + " 96 01 00 02 1D"},
        {"x = 2.5;", 6, Str("x") + " 96 09 00 06 00 00 04 40 00 00 00 00 1D"},
        {"x = 'ab';", 6, Str("x") + " 96 04 00 00 61 62 00 1D"},
        // An assignment inside an expression keeps its value: in register 0 from version 5,
        // by reading the target again below.
        {"y = x = 1;", 6,
         Str("y") + " " + Str("x") + " " + Int(1) + " " + kStoreRegister0 + " 1D " + kRegister0 +
             " 1D"},
        {"y = x = 1;", 4,
         Str("y") + " " + Str("x") + " " + Str("1") + " 1D " + Str("x") + " 1C 1D"},
        {"a.b.c = 2;", 6, Str("a") + " 1C " + Str("b") + " 4E " + Str("c") + " " + Int(2) + " 4F"},
        {"a[1] = 2;", 6, Str("a") + " 1C " + Int(1) + " " + Int(2) + " 4F"},
        {"x += 2;", 6, Str("x") + " " + Str("x") + " 1C " + Int(2) + " 47 1D"},
        {"x += 2;", 4, Str("x") + " " + Str("x") + " 1C " + Str("2") + " 0A 1D"},
        {"o.p >>>= 1;", 6,
         Str("o") + " 1C " + Str("p") + " " + Str("o") + " 1C " + Str("p") + " 4E " + Int(1) +
             " 65 4F"},
        // Assigning to a value is not refused: it becomes a SetMember.
        {"3 = 4;", 6, Int(3) + " " + Int(4) + " 4F"},
        {"i++;", 6, Str("i") + " 1C " + Str("i") + " " + Str("i") + " 1C 50 1D 17"},
        {"--i;", 6,
         Str("i") + " " + Str("i") + " 1C 51 " + kStoreRegister0 + " 1D " + kRegister0 + " 17"},
        {"i++;", 4,
         Str("i") + " 1C " + Str("i") + " " + Str("i") + " 1C " + Str("1") + " 0A 1D 17"},
        {"++i;", 4,
         Str("i") + " " + Str("i") + " 1C " + Str("1") + " 0A 1D " + Str("i") + " 1C 17"},
        // Keywords after '.' are member names with a fixed spelling.
        {"mc.GOTOANDPLAY = 1;", 6, Str("mc") + " 1C " + Str("gotoAndPlay") + " " + Int(1) + " 4F"},
        {"mc.toggleHighQuality = 1;", 6,
         Str("mc") + " 1C " + Str("toggleQuality") + " " + Int(1) + " 4F"},
        {"Function.x = 1;", 6, Str("function") + " 1C " + Str("x") + " " + Int(1) + " 4F"},
    };
    for (const CodeCase& row : cases) ExpectCode(row);
}

// Precedence and associativity: each expression compiles to the same code as its fully
// bracketed form, at every step of the operator ladder and for unary, postfix, `new` and `?:`
// operands; a bracketing against the grammar changes the code.
TEST(ScriptExpressionCode, OperatorsBindAsTheirBracketedForms) {
    // The first rows climb the ladder one step at a time from `||` to `instanceof`, mixing symbols
    // with word forms such as `or`, `eq` and `add`, which sit on the same steps. `instanceof`
    // binds tighter than `*` here, unlike in JavaScript. The later rows repeat operators of one
    // step, which group to the left, while `?:` groups to the right.
    const std::pair<std::string_view, std::string_view> same[] = {
        {"a || b && c", "a || (b && c)"},
        {"a or b and c", "a or (b and c)"},
        {"a && b | c", "a && (b | c)"},
        {"a | b ^ c", "a | (b ^ c)"},
        {"a ^ b & c", "a ^ (b & c)"},
        {"a & b == c", "a & (b == c)"},
        {"a eq b < c", "a eq (b < c)"},
        {"a === b lt c", "a === (b lt c)"},
        {"a < b << c", "a < (b << c)"},
        {"a ge b >>> c", "a ge (b >>> c)"},
        {"a << b + c", "a << (b + c)"},
        {"a add b % c", "a add (b % c)"},
        {"a * b instanceof c", "a * (b instanceof c)"},
        {"a - b - c", "(a - b) - c"},
        {"a / b * c", "(a / b) * c"},
        {"a >> b << c", "(a >> b) << c"},
        {"a == b != c", "(a == b) != c"},
        {"a le b gt c", "(a le b) gt c"},
        {"a || b || c", "(a || b) || c"},
        {"a && b && c", "(a && b) && c"},
        {"-a * b", "(-a) * b"},
        {"!a && b", "(!a) && b"},
        {"typeof a + b", "(typeof a) + b"},
        {"a++ + b", "(a++) + b"},
        {"--a * b", "(--a) * b"},
        {"new A + 1", "(new A) + 1"},
        {"a || b ? c : d", "(a || b) ? c : d"},
        {"a ? b : c ? d : e", "a ? b : (c ? d : e)"},
    };
    // The result is checked here because two failed compiles could hand back equal, empty code and
    // pass as a match. It has to be EXPECT: the ASSERT macros return without a value, which a
    // lambda returning a string does not allow.
    const auto code = [](std::string_view expression) {
        const script_test::CompiledScript compiled =
            CompileText("x = " + std::string(expression) + ";", 6);
        EXPECT_EQ(compiled.result, 0) << expression;
        return Hex(compiled.code);
    };
    for (const auto& [plain, bracketed] : same) {
        EXPECT_EQ(code(plain), code(bracketed)) << plain;
    }
    // Shows that bracketing does change the code, without which the equalities above would prove
    // nothing. `a - b - c` is a, b, 0B, c, 0B, whereas `a - (b - c)` pushes all three operands
    // before the two 0B.
    EXPECT_NE(code("a - b - c"), code("a - (b - c)"));
    EXPECT_NE(code("a + b * c"), code("(a + b) * c"));
}

// Call arguments go on the stack last to first, then their count, then the function: `f(1, 2)`
// pushes 2, 1, the count 2 and "f". An array literal does the same, but object members keep source
// order. Calling a result, as in `o.m()()`, pushes the outer count before the inner call and then
// uses method name undefined (96 01 00 03). `trace` leaves no value, so using it as one pushes
// undefined after it.
TEST(ScriptExpressionCode, OperatorsCallsAndConstruction) {
    // Push of the name plus 1C to read the variable, 7 bytes in all. The literal offsets depend on
    // it: in `a && b` the branch skips 08 00, one pop and these 7 bytes.
    const std::string a = Str("a") + " 1C";
    const std::string b = Str("b") + " 1C";
    // `?:` puts its last operand first: after the condition, 9D skips 0x0D = 13 bytes, the 8-byte
    // push of 2 and a 5-byte jump, to reach the push of 1; that jump passes the 8 bytes of the
    // push of 1. Comparisons without an action of their own are built from "less" and 12 (not): `a
    // >= b` is not (a < b), and `a <= b` is not (b < a).
    const CodeCase cases[] = {
        // The right operand goes first for '>', '<=', gt and le.
        {"a > b;", 6, b + " " + a + " 48 17"},
        {"a <= b;", 6, b + " " + a + " 48 12 17"},
        {"a >= b;", 4, a + " " + b + " 0F 12 17"},
        {"a le b;", 6, b + " " + a + " 29 12 17"},
        {"a != b;", 6, a + " " + b + " 49 12 17"},
        {"a == b;", 4, a + " " + b + " 0E 17"},
        {"a === b;", 6, a + " " + b + " 66 17"},
        {"a ne b;", 6, a + " " + b + " 13 12 17"},
        {"a add b;", 6, a + " " + b + " 21 17"},
        {"a + b * 2;", 6, a + " " + b + " " + Int(2) + " 0C 47 17"},
        {"a - b - 2;", 6, a + " " + b + " 0B " + Int(2) + " 0B 17"},
        {"a instanceof b * 2;", 6, a + " " + b + " 54 " + Int(2) + " 0C 17"},
        {"a && b;", 6, a + " 4C 12 9D 02 00 08 00 17 " + b + " 17"},
        {"a or b;", 6, a + " 4C 9D 02 00 08 00 17 " + b + " 17"},
        {"a ? 1 : 2;", 6, a + " 9D 02 00 0D 00 " + Int(2) + " 99 02 00 08 00 " + Int(1) + " 17"},
        {"-5;", 6, Int(5) + " " + Int(-1) + " 0C 17"},
        {"-5;", 4, Str("5") + " " + Str("-1") + " 0C 17"},
        {"~0;", 4, Str("0") + " " + Int(-1) + " 62 17"},
        {"!a;", 6, a + " 12 17"},
        {"+a;", 6, a + " 17"},
        {"typeof a;", 6, a + " 44 17"},
        {"void a;", 6, a + " 17 96 01 00 03 17"},
        {"delete a.b;", 6, a + " " + Str("b") + " 3A 17"},
        {"delete a;", 6, Str("a") + " 3B 17"},
        {"f(1, 2);", 6, Int(2) + " " + Int(1) + " " + Int(2) + " " + Str("f") + " 3D 17"},
        {"o.m();", 6, Int(0) + " " + Str("o") + " 1C " + Str("m") + " 52 17"},
        {"o.m()();", 6,
         Int(0) + " " + Int(0) + " " + Str("o") + " 1C " + Str("m") + " 52 96 01 00 03 52 17"},
        {"new Array(3);", 6, Int(3) + " " + Int(1) + " " + Str("Array") + " 40 17"},
        {"new a.B;", 6, Int(0) + " " + a + " " + Str("B") + " 53 17"},
        {"x = [1, 2];", 6, Str("x") + " " + Int(2) + " " + Int(1) + " " + Int(2) + " 42 1D"},
        {"x = {p: 1, q: 2};", 6,
         Str("x") + " " + Str("p") + " " + Int(1) + " " + Str("q") + " " + Int(2) + " " + Int(2) +
             " 43 1D"},
        {"x = { };", 6, Str("x") + " " + Int(0) + " 43 1D"},
        {"(a, b);", 6, a + " 17 " + b + " 17"},
        {"x = trace(1);", 6, Str("x") + " " + Int(1) + " 26 96 01 00 03 1D"},
    };
    for (const CodeCase& row : cases) ExpectCode(row);
}

// A 9B record holds the name, the parameter count and names, and last the body size; the body
// follows outside the record's own length. For f(a, b) the length is 2 + 2 + 4 + 2 = 10 and the
// body size 0x13 = 19. In the nested row f has body size 9, exactly the record of g. A return
// starts with a jump of 6, past the 5-byte jump and the pop behind it, straight to the value or
// 3E.
TEST(ScriptStatementCode, DeclarationsConditionalsAndBlocks) {
    const std::string x = Str("x") + " 1C";
    // Without an else, the condition is negated (12) and 9D skips the body: `a = 1` takes 6 + 8 +
    // 1 = 15 bytes, so 0F 00. With an else nothing is negated: the else part comes first and a
    // jump passes the other one. In the nested row the inner 9D skips 0x15 = 21 bytes, the 16-byte
    // call of b and a jump; the outer one skips 0x31 = 49, the whole inner if.
    const CodeCase cases[] = {
        {"", 6, ""},
        {";;{ }", 6, ""},
        {"var a, b = 2;", 6, Str("a") + " 41 " + Str("b") + " " + Int(2) + " 3C"},
        {"var f = function () {}", 6, Str("f") + " 9B 05 00 00 00 00 00 00 3C"},
        // Before ';' an anonymous function is an ordinary assignment; without it, an
        // assignment expression whose kept value is popped.
        {"f = function () {};", 6, Str("f") + " 9B 05 00 00 00 00 00 00 1D"},
        {"f = function () {}", 6,
         Str("f") + " 9B 05 00 00 00 00 00 00 " + kStoreRegister0 + " 1D " + kRegister0 + " 17"},
        {"if (x) a = 1;", 6, x + " 12 9D 02 00 0F 00 " + Str("a") + " " + Int(1) + " 1D"},
        // else binds to the nearest if.
        {"if (x) if (y) a(); else b();", 6,
         x + " 12 9D 02 00 31 00 " + Str("y") + " 1C 9D 02 00 15 00 " + Int(0) + " " + Str("b") +
             " 3D 17 99 02 00 10 00 " + Int(0) + " " + Str("a") + " 3D 17"},
        {"with (x) { a(); }", 6, x + " 94 02 00 10 00 " + Int(0) + " " + Str("a") + " 3D 17"},
        {"tellTarget (\"m\") { play(); }", 6, Str("m") + " 20 06 8B 01 00 00"},
        {"function f(a, b) { return a; }", 6,
         "9B 0A 00 66 00 02 00 61 00 62 00 13 00 99 02 00 06 00 99 02 00 01 00 17 " + Str("a") +
             " 1C 3E"},
        {"return;", 6, "99 02 00 06 00 99 02 00 01 00 17 3E"},
        // Top-level functions come first, each group in source order.
        {"function f() {} trace(1); function g() {}", 6,
         "9B 06 00 66 00 00 00 00 00 9B 06 00 67 00 00 00 00 00 " + Int(1) + " 26"},
        {"function f() { function g() {} }", 6,
         "9B 06 00 66 00 00 00 09 00 9B 06 00 67 00 00 00 00 00"},
    };
    for (const CodeCase& row : cases) ExpectCode(row);
}

// Offsets are signed, low byte first, and count from the end of the branch record. `while (x) {}`
// takes 7 + 1 + 5 + 5 = 18 bytes, so its last jump is -18, EE FF. A for..in leaves the names still
// to come on the stack above a null, so a break must not just leave: it goes to an 11-byte loop
// that pops until null and repeats with F5 FF, -11.
TEST(ScriptStatementCode, LoopsSwitchAndJumps) {
    const std::string x = Str("x") + " 1C";
    // The call `a();` takes 8 + 6 + 1 + 1 = 16 bytes, which is the 10 00 in the offsets below. A
    // longer function name would change those offsets too.
    const std::string call = [](const char* name) {
        return Int(0) + " " + Str(name) + " 3D 17";
    }("a");
    // A switch compiles to its tests first, each evaluating x anew, then a jump to the default or
    // the end, then the bodies in source order, so case 1 falls through into case 2. In the
    // three-way row the first 9D skips 0x1A = 26 bytes, the second test (21) and the jump (5). The
    // second skips 0x15 = 21, that jump and a's call. The default jump skips 0x25 = 37, both calls
    // and the break.
    const CodeCase cases[] = {
        {"while (x) {}", 6, x + " 12 9D 02 00 05 00 99 02 00 EE FF"},
        {"for (;;) { break; }", 6, kTrue + " 12 9D 02 00 0A 00 99 02 00 05 00 99 02 00 EB FF"},
        {"for (;;) {}", 4, Str("1") + " 12 9D 02 00 05 00 99 02 00 EF FF"},
        // continue goes to the step, which is evaluated and popped.
        {"for (i = 0; x; i++) continue;", 6,
         Str("i") + " " + Int(0) + " " + kStoreRegister0 + " 1D " + kRegister0 + " 17 " + x +
             " 12 9D 02 00 21 00 99 02 00 00 00 " + Str("i") + " 1C " + Str("i") + " " + Str("i") +
             " 1C 50 1D 17 99 02 00 D2 FF"},
        {"do a(); while (x);", 6, call + " " + x + " 9D 02 00 E4 FF"},
        {"do continue; while (x);", 6, "99 02 00 00 00 " + x + " 9D 02 00 EF FF"},
        {"switch (x) { }", 6, x + " 17"},
        {"switch (x) { case 1: a(); case 2: b(); break; default: c(); }", 6,
         x + " " + Int(1) + " 49 9D 02 00 1A 00 " + x + " " + Int(2) + " 49 9D 02 00 15 00 " +
             "99 02 00 25 00 " + call + " " + Int(0) + " " + Str("b") + " 3D 17 99 02 00 10 00 " +
             Int(0) + " " + Str("c") + " 3D 17"},
        {"switch (x) { case 1: a(); }", 6,
         x + " " + Int(1) + " 49 9D 02 00 05 00 99 02 00 10 00 " + call},
        // A continue inside a switch reaches the loop around it: the condition.
        {"while (x) { switch (x) { default: continue; } }", 6,
         x + " 12 9D 02 00 0F 00 99 02 00 00 00 99 02 00 E9 FF 99 02 00 E4 FF"},
        {"for (k in o) trace(k);", 6,
         Str("o") + " 1C 55 " + kStoreRegister0 + " 96 01 00 02 49 9D 02 00 19 00 " + Str("k") +
             " " + kRegister0 + " 1D " + Str("k") + " 1C 26 99 02 00 D9 FF"},
        {"for (var k in o) break;", 4,
         Str("o") + " 1C 55 " + kStoreRegister0 + " 96 01 00 02 0E 9D 02 00 21 00 " + Str("k") +
             " " + kRegister0 +
             " 3C 99 02 00 05 00 99 02 00 DC FF 96 01 00 02 0E 12 9D 02 00 F5 FF"},
        // A return inside for..in first pops what is left of the enumeration.
        {"function f() { for (k in o) return 1; }", 6,
         "9B 06 00 66 00 00 00 3B 00 " + Str("o") + " 1C 55 " + kStoreRegister0 +
             " 96 01 00 02 49 9D 02 00 25 00 " + Str("k") + " " + kRegister0 + " 1D " +
             "96 01 00 02 49 12 9D 02 00 F5 FF " + Int(1) + " 3E 99 02 00 CD FF"},
    };
    for (const CodeCase& row : cases) ExpectCode(row);
}

TEST(ScriptBuiltInCode, FunctionsAndStatements) {
    // Unlike in the tests above, these are bare pushes without 1C, so a row can use them for the
    // string "a" and, with " 1C" added, for the variable.
    const std::string a = Str("a");
    const std::string b = Str("b");
    // The last byte of a 9A record combines the request method (1 for get, 2 for post) with 40 for
    // a target and 80 for variables, so loadVariables with 'get' is C1; an unknown method such as
    // 'x' adds nothing. The Num forms build their target by joining "_level" and the number with
    // 21. duplicateMovieClip adds 16384 to the depth. The count of fscommand2 is text and includes
    // the command: "Quit" alone gives "1". In the second __asm row neither 100 nor the 07 after it
    // reaches the code.
    const CodeCase cases[] = {
        {"trace(a);", 6, a + " 1C 26"},
        {"set(a, 1);", 6, a + " 1C " + Int(1) + " 1D"},
        {"getUrl('u');", 6, Str("u") + " " + Str("") + " 9A 01 00 00"},
        {"getURL('u', 'w', 'POST');", 6, Str("u") + " " + Str("w") + " 9A 01 00 02"},
        {"loadVariables('u', 't', 'get');", 6, Str("u") + " " + Str("t") + " 9A 01 00 C1"},
        {"loadVariablesNum('u', 2);", 6,
         Str("u") + " " + Str("_level") + " " + Int(2) + " 21 9A 01 00 80"},
        {"loadMovie('u', 't');", 6, Str("u") + " " + Str("t") + " 9A 01 00 40"},
        {"loadMovieNum('u', 1, 'x');", 6,
         Str("u") + " " + Str("_level") + " " + Int(1) + " 21 9A 01 00 00"},
        {"unloadMovie('t');", 6, Str("") + " " + Str("t") + " 9A 01 00 40"},
        {"unloadMovieNum(3);", 6, Str("") + " " + Str("_level") + " " + Int(3) + " 21 9A 01 00 40"},
        {"callFrame(2);", 6, Int(2) + " 9E 00 00"},
        {"startDrag(a, 1);", 6, "96 02 00 05 00 " + Int(1) + " " + a + " 1C 27"},
        {"startDrag(a, 1, 2, 3, 4, 5);", 4,
         Str("2") + " " + Str("4") + " " + Str("3") + " " + Str("5") + " " + Str("1") + " " +
             Str("1") + " " + a + " 1C 27"},
        {"stopDrag(); nextFrame(); prevFrame(); play(); stop();", 6, "28 04 05 06 07"},
        {"toggleHighQuality(); stopAllSounds();", 6, "08 09"},
        {"duplicateMovieClip(\"a\", \"b\", 1);", 6,
         a + " " + b + " " + Int(1) + " " + Int(16384) + " 47 24"},
        {"duplicateMovieClip(\"a\", \"b\", 1);", 4,
         a + " " + b + " " + Str("1") + " " + Str("16384") + " 0A 24"},
        {"removeMovieClip(a);", 6, a + " 1C 25"},
        {"gotoAndPlay(3);", 6, Int(3) + " 9F 01 00 01"},
        {"GotoAndStop('s', 3);", 6, Str("s") + " 17 " + Int(3) + " 9F 01 00 00"},
        {"print(\"_root\", \"bmax\");", 6,
         Str("print:#bmax") + " " + Str("_root") + " 9A 01 00 00"},
        {"print(\"_root\", \"bmovie\");", 6, Str("print:") + " " + Str("_root") + " 9A 01 00 00"},
        {"printAsBitmap(\"_root\", \"BFRAME\");", 6,
         Str("printasbitmap:#bframe") + " " + Str("_root") + " 9A 01 00 00"},
        {"printNum(1, \"other\");", 6,
         Str("print:#other") + " " + Str("_level") + " " + Int(1) + " 21 9A 01 00 00"},
        {"fsCommand('q');", 6,
         Str("FSCommand:") + " " + Str("q") + " 21 " + Str("") + " 9A 01 00 00"},
        {"fscommand('q', 1);", 6,
         Str("FSCommand:") + " " + Str("q") + " 21 " + Int(1) + " 9A 01 00 00"},
        {"fscommand2(\"Quit\");", 6, Str("Quit") + " " + Str("1") + " 2D 17"},
        {"fscommand2(1, 2, 3);", 6,
         Int(3) + " " + Int(2) + " " + Int(1) + " " + Str("3") + " 2D 17"},
        {"setProperty(a, _alpha, 5);", 6, a + " 1C " + Float(6) + " " + Int(5) + " 23"},
        {"__asm(\"96 02 00 05 01 26\");", 6, "96 02 00 05 01 26"},
        {"__asm(\" 0x07 6 100 07\");", 6, "07 06"},
        {"x = getProperty(mc, _XSCALE);", 6,
         Str("x") + " " + Str("mc") + " 1C " + Float(2) + " 22 1D"},
        {"x = getProperty(mc, _XSCALE);", 4,
         Str("x") + " " + Str("mc") + " 1C " + Str("2") + " 22 1D"},
        {"x = getProperty(mc, width);", 6,
         Str("x") + " " + Str("mc") + " 1C " + Float(10) + " 22 1D"},
        {"x = getProperty(mc, _xmouse) + getProperty(mc, _highquality);", 4,
         Str("x") + " " + Str("mc") + " 1C " + Str("20") + " 22 " + Str("mc") + " 1C " + Str("16") +
             " 22 0A 1D"},
        {"x = eval(a);", 6, Str("x") + " " + a + " 1C 1C 1D"},
        {"x = random(9) + getTimer() + int(a);", 6,
         Str("x") + " " + Int(9) + " 30 34 47 " + a + " 1C 18 47 1D"},
        {"x = getVersion();", 6, Str("x") + " " + Str("/:$version") + " 1C 1D"},
        {"x = concat(a, b);", 6, Str("x") + " " + a + " 1C " + b + " 1C 21 1D"},
        {"x = length(a) + ord(a) + chr(a);", 6,
         Str("x") + " " + a + " 1C 14 " + a + " 1C 32 47 " + a + " 1C 33 47 1D"},
        {"x = subString(a, 1);", 4,
         Str("x") + " " + a + " 1C " + Str("1") + " " + Str("-1") + " 15 1D"},
        {"x = mbSubString(a, 1, 2);", 6,
         Str("x") + " " + a + " 1C " + Int(1) + " " + Int(2) + " 35 1D"},
        {"x = mbLength(a) + mbOrd(a) + mbChr(a);", 6,
         Str("x") + " " + a + " 1C 31 " + a + " 1C 36 47 " + a + " 1C 37 47 1D"},
    };
    for (const CodeCase& row : cases) ExpectCode(row);
}

}  // namespace
}  // namespace quenvar
