/*
 * Exercises the expansion of references and expressions in braces, from a variable store into a
 * byte buffer, together with the syntax helpers for such text. The fixture fills a new store for
 * each test; the name b is never set and serves as the undefined variable. Expand runs a whole
 * text and Evaluate a single expression, which reports a result code and moves a cursor. Buffer
 * positions count bytes, so each UTF-16 unit takes two. Expansion appends at the current position,
 * so a test clears the buffer when it wants a fresh result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/byte_buffer.h"
#include "engine/core/data_set.h"
#include "engine/core/reference_syntax.h"
#include "engine/core/variable_store.h"

namespace quenvar {
namespace {

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

// The UTF-16 text between two byte offsets of a buffer.
std::u16string Units(const ByteBuffer& buffer, std::size_t from, std::size_t to) {
    // The offsets are unsigned, so to must not be smaller than from. Copying the bytes avoids
    // reading the buffer through a char16_t pointer.
    std::u16string text((to - from) / 2, u'\0');
    std::memcpy(text.data(), buffer.Data() + from, text.size() * 2);
    return text;
}

class TextExpansion : public ::testing::Test {
protected:
    void SetUp() override {
        store_.SetText(u"a", u"5");
        store_.SetText(u"t", u"<b>");
        // This is text that does not parse as a number: an expression that uses it fails with a
        // syntax error.
        store_.SetText(u"px", u"12px");
        store_.SetText(u"g", u"#00ff00");
        store_.SetText(u"h", u"0x10");
        store_.SetText(u"num", u" 7 ");
        store_.SetText(u"größe", u"8");
        // The header names the set and its columns, and rows count from 0. The quotes keep "1,5"
        // together as one field, read as sales$amount.1.
        DataSetLoader(store_).LoadDataSetText(nullptr,
                                              u"<Sales: Year, Amount>\n2004, 10\n2005, \"1,5\"\n");
        store_.SetText(std::u16string(51, u'q'), u"1");
        // An odd number of bytes, so the value does not divide into whole UTF-16 units.
        const std::uint8_t bytes[] = {1, 2, 3};
        store_.Set(u"bin", bytes, sizeof bytes);
        // A fixed clock keeps the time cases repeatable. tm_year counts from 1900, so 124 means
        // 2024.
        store_.SetLocalTimeSource([](std::tm& out) {
            out = std::tm{};
            out.tm_year = 124;
            return true;
        });
        // This holds only eight units, so longer results also depend on the buffer growing.
        out_.Allocate(16);
    }

    std::u16string Expand(std::u16string_view text, int drop) {
        out_.Clear();
        // The final 0 keeps the terminator out of the position, so Units returns the text alone.
        store_.ExpandText(text, out_, drop, 0);
        return Units(out_, 0, out_.Position());
    }

    int Evaluate(std::u16string_view text, double& value, std::u16string* rest = nullptr) {
        // A view need not end in a terminator, but the evaluator gets only a bare pointer. The
        // copy must also outlive the use of cursor, which points into it.
        const std::u16string terminated(text);
        const char16_t* cursor = terminated.c_str();
        const int result = store_.EvaluateExpression(cursor, value);
        if (rest) *rest = cursor;
        return result;
    }

    VariableStore store_;
    ByteBuffer out_;
};

// An opening brace that meets another one before it is closed stays as text: in "{x{a}" only the
// inner reference is replaced. A backslash before a brace is removed and turns the brace into
// text, so two backslashes leave one behind.
TEST_F(TextExpansion, ReplacesReferencesAndExpressions) {
    struct Case {
        const char16_t* text;
        const char16_t* kept;               // undefined references written back
        const char16_t* dropped = nullptr;  // undefined references left out (null: as kept)
    };
    // A colour operand makes the result print as a colour with its alpha in front. Half of 255 is
    // 127.5: alpha at 50 gives 7f, while tint at 50 gives 80. An alpha of 150 is limited to ff.
    // The second argument of blackwhite is a threshold: 0x80 is 128, above 100, so the result is
    // white. The remainder takes the sign of the left operand, so -7 % 3 is -1.
    const Case cases[] = {
        {u"{=1+2}", u"3"},
        {u"{=10/4}", u"2.5"},
        {u"{=1/3}", u"0.3333333333333333"},
        {u"{=0.00001}", u"0"},
        {u"{=-0.5}", u"-0.5"},
        {u"{=1e20}", u"1e+20"},
        {u"{=0xffffffff}", u"4294967295"},
        {u"{=#ff0000}", u"#ffff0000"},
        {u"{=brightness(#808080, 100)}", u"#ffffffff"},
        {u"{=brightness(#808080, 0)}", u"#ff7f7f7f"},
        {u"{=brightness(#808080, -100)}", u"#ff000000"},
        {u"{=anti(#ff0000)}", u"#ff00ffff"},
        {u"{=alpha(#ff0000, 50)}", u"#7fff0000"},
        {u"{=alpha(#ff0000, 150)}", u"#ffff0000"},
        {u"{=blackwhite(#818181)}", u"#ffffffff"},
        {u"{=blackwhite(#808080, 100)}", u"#ffffffff"},
        {u"{=blackwhite(#7f7f7f)}", u"#ff000000"},
        {u"{=tint(#000000, #ff0000, 50)}", u"#ff800000"},
        {u"{=tint(#102030, #ffffff, 0)}", u"#ff102030"},
        {u"{=anti(0xff0000)}", u"65535"},  // no colour operand: printed as a number
        {u"{=0xff & 0x0f}", u"15"},
        {u"{=5 | 2}", u"7"},
        {u"{=6 ^ 3}", u"5"},
        {u"{=~0}", u"-1"},
        {u"{=7 % 3}", u"1"},
        {u"{=-7 % 3}", u"-1"},
        {u"{=3 > 2 && 2 > 1}", u"1"},
        {u"{=0 && 1 || 1}", u"1"},
        {u"{=1 == 1.0000000001}", u"1"},
        {u"{=2 >= 2}{=1 != 1}{=!0}{=1 < 1}", u"1010"},
        {u"{=1 + 2 * 3 - (4 - 1)}", u"4"},
        {u"{=sqrt(0)}{=sqrt(16)}", u"04"},
        {u"{=ABS(-3)}", u"3"},
        {u"{=1e308*10}", u"inf"},
        // Out-of-range and NaN operands of the bitwise operators saturate or read as 0.
        {u"{=~(1e300)}", u"0"},
        {u"{=~(1e308*10-1e308*10)}", u"-1"},
        {u"{=a*2}", u"10"},
        {u"{=g}", u"#ff00ff00"},
        {u"{=h+1}", u"17"},
        {u"{=num*2}", u"14"},
        {u"{=sales$year.0+1}", u"2005"},
        {u"{=time.year+1}", u"2025"},
        {u"{=1/0}", u"{=1/0}", u""},
        {u"{=px+1}", u"{=px+1}", u""},
        {u"{=max(1,2,3,4)}", u"{=max(1,2,3,4)}", u""},
        {u"{=foo(1)}", u"{=foo(1)}", u""},
        {u"x{a}y", u"x5y"},
        {u"x{b}y", u"x{b}y", u"xy"},
        {u"{&t}|{t}", u"&lt;b&gt;|<b>"},
        {u"{&b}", u"{&b}", u""},
        {u"{größe}", u"8"},
        {u"{sales$year.0}/{Sales$Amount.1}", u"2004/1,5"},
        {u"{=sales$year.0+sales$amount.0}", u"2014"},
        {u"{time.year}", u"2024"},
        {u"\\{a}", u"{a}"},
        {u"\\\\{a}", u"\\{a}"},
        {u"{a", u"{a"},
        {u"{x{a}", u"{x5"},
        {u"{not a ref}", u"{not a ref}"},
        {u"{}", u"{}"},
        {u"}{", u"}{"},
        {u"{=1+2", u"{=1+2"},
        {u"{a\\}}", u"{a\\}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(Expand(c.text, 0), c.kept);
        // With drop set, an undefined reference or failed expression vanishes, but malformed text
        // such as "{a" stays, which is why most rows need no separate expectation.
        EXPECT_EQ(Expand(c.text, 1), c.dropped ? c.dropped : c.kept);
    }
}

TEST_F(TextExpansion, ExpressionResultCodes) {
    struct Case {
        const char16_t* text;
        int result;
    };
    // Too few arguments are a bad argument, but a fourth one is already a syntax error. A divisor
    // as small as 0.0000000001 counts as zero. In the last row the undefined b is reported rather
    // than the missing parenthesis that comes after it.
    const Case cases[] = {
        {u"sqrt(0)", kExpressionOk},
        {u"sqrt(-1)", kExpressionBadArgument},
        {u"acos(2)", kExpressionBadArgument},
        {u"min(1)", kExpressionBadArgument},
        {u"alpha(#ff0000)", kExpressionBadArgument},
        {u"brightness(#ff0000)", kExpressionBadArgument},
        {u"tint(1, 2)", kExpressionBadArgument},
        {u"foo(1)", kExpressionUnknownFunction},
        {u"max(1,2,3,4)", kExpressionSyntaxError},
        {u"1+", kExpressionSyntaxError},
        {u"(1", kExpressionSyntaxError},
        {u"", kExpressionSyntaxError},
        {u"0x", kExpressionSyntaxError},
        {u"#12345", kExpressionSyntaxError},
        {u"px", kExpressionSyntaxError},
        {u"1/0", kExpressionDivideByZero},
        {u"1 % 0.0000000001", kExpressionDivideByZero},
        {u"b", kExpressionUndefined},
        {u"&a", kExpressionUndefined},
        {u"bin", kExpressionUndefined},
        {u"1 + b * (2", kExpressionUndefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        double value = 0;
        EXPECT_EQ(Evaluate(c.text, value), c.result);
    }
}

TEST_F(TextExpansion, CursorStopsAfterTheExpression) {
    double value = 0;
    std::u16string rest;
    // Blanks on both sides of the expression are consumed, so the cursor stops at the r.
    EXPECT_EQ(Evaluate(u"  1 + 2  rest", value, &rest), kExpressionOk);
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(rest, u"rest");
    // A name is cut after 51 units; the rest of it ends the expression.
    EXPECT_EQ(Evaluate(std::u16string(53, u'q') + u"+1", value, &rest), kExpressionOk);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(rest, u"qq+1");
}

TEST_F(TextExpansion, NestingIsLimited) {
    // A depth of 2 gives "((1))".
    const auto nested = [](int depth) {
        return std::u16string(depth, u'(') + u"1" + std::u16string(depth, u')');
    };
    double value = 0;
    // The limit itself is still accepted; one level more is refused. Signs and function calls
    // count as levels too, as the checks below show.
    EXPECT_EQ(Evaluate(nested(kMaxExpressionDepth), value), kExpressionOk);
    EXPECT_EQ(Evaluate(nested(kMaxExpressionDepth + 1), value), kExpressionSyntaxError);
    EXPECT_EQ(Evaluate(std::u16string(kMaxExpressionDepth + 1, u'-') + u"1", value),
              kExpressionSyntaxError);
    std::u16string calls;
    // The <= makes one call more than the limit.
    for (int i = 0; i <= kMaxExpressionDepth; ++i) calls += u"abs(";
    EXPECT_EQ(Evaluate(calls + u"1" + std::u16string(kMaxExpressionDepth + 1, u')'), value),
              kExpressionSyntaxError);
    // Input this deep has to be stopped by the limit, before recursion could use up the stack.
    EXPECT_EQ(Evaluate(std::u16string(200000, u'('), value), kExpressionSyntaxError);
    EXPECT_EQ(Expand(u"{=" + nested(kMaxExpressionDepth + 1) + u"}", 1), u"");
}

TEST_F(TextExpansion, AppendsAtThePositionAndUnescapesOnlyItsOwnText) {
    // Text already in the buffer keeps its backslashes.
    const std::u16string earlier = u"\\{x";
    out_.WriteBytes(earlier.data(), earlier.size() * 2);
    ASSERT_EQ(store_.ExpandText(u"|\\{a}{a}", out_, 0, 1), 1);
    // The new part is "|{a}5", five units, plus the counted terminator. With the three earlier
    // units that makes nine, or 18 bytes.
    EXPECT_EQ(out_.Position(), (earlier.size() + 6) * 2);
    EXPECT_EQ(Units(out_, 0, out_.Position()), std::u16string(u"\\{x|{a}5") + u'\0');

    // Without the terminator the next text continues where this one ended, yet the buffer's
    // text stays terminated.
    out_.Clear();
    store_.ExpandText(u"p", out_, 0, 0);
    // The position is after the one unit of text, while the used size also covers the terminator.
    // The next expansion therefore writes over that terminator and the texts join up.
    EXPECT_EQ(out_.Position(), 2u);
    EXPECT_EQ(Units(out_, 0, out_.UsedSize()), std::u16string(u"p") + u'\0');
    store_.ExpandText(u"{a}", out_, 0, 0);
    EXPECT_EQ(Units(out_, 0, out_.Position()), u"p5");
}

TEST_F(TextExpansion, SingleReferencesAndExpressions) {
    struct Case {
        bool expression;
        const char16_t* text;
        int result;
        const char16_t* output;
    };
    // The bytes 1, 2, 3 read as the little-endian units 0x0201 and 0x0003, the last one filled up
    // with a zero byte. A failed item is written back in braces even if it came without them, so
    // "&b" gives "{&b}". Text after the closing brace is ignored.
    const Case cases[] = {
        {false, u"{a}", 1, u"5"},        {false, u"a", 1, u"5"},
        {false, u"&t", 1, u"&lt;b&gt;"}, {false, u"{b}", 0, u"{b}"},
        {false, u"&b", 0, u"{&b}"},      {false, u"{bin}", 1, u"\x0201\x0003"},
        {true, u"=1+1", 1, u"2"},        {true, u"{=1+1}tail", 1, u"2"},
        {true, u"=1/0", 0, u"{=1/0}"},   {true, u"{=1/0}tail", 0, u"{=1/0}"},
        {true, u"{a}", 1, u"5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // Without this the result would be appended to that of the previous row.
        out_.Clear();
        const int result = c.expression ? store_.ExpandExpression(c.text, out_, 0, 1)
                                        : store_.ExpandReference(c.text, out_, 0, 1);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Units(out_, 0, out_.Position()), std::u16string(c.output) + u'\0');
    }
}

TEST_F(TextExpansion, ReferenceSyntax) {
    // The longest name accepted here has 50 units, one less than an expression reads.
    const std::u16string longest = u"{" + std::u16string(50, u'q') + u"}";
    const std::u16string tooLong = u"{" + std::u16string(51, u'q') + u"}";
    // A second argument of 1 also requires the variable to exist; 0 checks the form only, so the
    // undefined b passes.
    EXPECT_EQ(store_.IsReference(u"{a}", 1), 1);
    EXPECT_EQ(store_.IsReference(u"{b}", 1), 0);
    EXPECT_EQ(store_.IsReference(u"{b}", 0), 1);
    EXPECT_EQ(store_.IsReference(u"{&b", 0), 1);
    EXPECT_EQ(store_.IsReference(u"a b", 0), 0);
    EXPECT_EQ(store_.IsReference(u"1a", 0), 0);
    EXPECT_EQ(store_.IsReference(longest, 0), 1);
    EXPECT_EQ(store_.IsReference(tooLong, 0), 0);

    EXPECT_EQ(ContainsReference(u"x{a}"), 1);
    EXPECT_EQ(ContainsReference(u"x{=1}"), 1);
    EXPECT_EQ(ContainsReference(u"x\\{a}"), 0);
    EXPECT_EQ(ContainsReference(u"{ a}"), 0);
    EXPECT_EQ(IsExpression(u"=1"), 1);
    EXPECT_EQ(IsExpression(u"{=1}"), 1);
    EXPECT_EQ(IsExpression(u" =1"), 0);

    EXPECT_EQ(StripReferenceMarks(u"{&a}"), u"a");
    EXPECT_EQ(StripReferenceMarks(u"{a}x"), u"a");
    EXPECT_EQ(StripReferenceMarks(u"&a"), u"a");
    EXPECT_EQ(StripReferenceMarks(u"a"), u"a");

    // The escaped brace at index 2 of the second text does not close the reference. The opening
    // brace at index 4 interrupts it, and end reports that place.
    std::size_t end = 0;
    EXPECT_EQ(FindReferenceEnd(end, u"}x}"), kReferenceClosed);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(FindReferenceEnd(end, u"a\\}b{c}"), kReferenceInterrupted);
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(FindReferenceEnd(end, u"ab"), kReferenceUnclosed);

    // Only a backslash directly before the given character is removed, so the one before the
    // closing brace stays. The result is 0 once there is nothing left to remove.
    std::u16string text = u"\\{a\\}";
    EXPECT_EQ(RemoveEscapes(text, u'{'), 1);
    EXPECT_EQ(text, u"{a\\}");
    EXPECT_EQ(RemoveEscapes(text, u'{'), 0);
    text = u"a\\b\\{c\\";  // the first backslash escapes nothing
    EXPECT_EQ(RemoveEscapes(text, u'{'), 1);
    EXPECT_EQ(text, u"a\\b{c\\");
}

}  // namespace
}  // namespace quenvar
