// Value cells whose number the chart reads with a comma left out, and their warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/decimal_commas.h"
#include "app/document/tests/document_fixture.h"
#include "engine/core/compile_state.h"

namespace plotvane {
namespace {

TEST(DecimalComma, OnlyACommaThatDoesNotSeparateThousandsCounts) {
    const struct {
        std::u16string_view cell;
        bool counts;
    } cases[] = {
        {u"62,5", true},           {u"1,2345", true},
        {u"-0,75", true},          {u"1.234,5", true},
        {u"0.5,000", true},        {u"1,234,5", true},
        {u"$ 3,14 each", true},    {u",5", true},
        {u"1,234", false},         {u"1,234,567.5", false},
        {u"-12,000", false},       {u"625", false},
        {u"62.5", false},          {u"625, more", false},
        {u"625,", false},          {u"Hello, 5", false},
        {u"5 apples, 6,5", false}, {u"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasDecimalComma(c.cell), c.counts) << Utf8(c.cell);
    }
    // Past the units the chart reads of a number, a comma changes nothing.
    EXPECT_FALSE(HasDecimalComma(std::u16string(63, u'1') + u",5"));
    EXPECT_TRUE(HasDecimalComma(std::u16string(62, u'1') + u",5"));
}

class DecimalCommaWarnings : public DocumentTest {
protected:
    std::vector<std::string> Warnings() {
        Markup();
        std::vector<std::string> warnings;
        for (const quenvar::MessageRecord& message : session_->GetCompileState().Messages()) {
            if ((message.kind & quenvar::kMessageWarning) != 0)
                warnings.push_back(Utf8(message.text));
        }
        return warnings;
    }
};

// Each cell is named by its row (and label) and series (and title), with its text and the number
// the chart draws; with every movie, as long as the cell holds it.
TEST_F(DecimalCommaWarnings, NameTheCellItsTextAndTheNumberDrawn) {
    document_->SetLabels(u"Rent,Groceries,Transport");
    document_->AddSeries(u"1450,\"62,5\",\"1,234\"");
    document_->AddSeries(u"1512,684,\"1.234,5\"");
    document_->SetSeriesTitle(0, u"Budget 2025");
    const std::vector<std::string> expected = {
        "Cell '62,5' (row 2 'Groceries', series 1 'Budget 2025') is read as 625: commas are left "
        "out of numbers, which is right only for those that separate thousands",
        "Cell '1.234,5' (row 3 'Transport', series 2) is read as 1.2345: commas are left out of "
        "numbers, which is right only for those that separate thousands"};
    EXPECT_EQ(Warnings(), expected);
    EXPECT_EQ(Warnings(), expected);
    document_->SetCell(0, 1, u"62.5");
    document_->SetCell(1, 2, u"1234.5");
    EXPECT_EQ(Warnings(), std::vector<std::string>());
}

// A table full of commas is told in a few lines: the first cells named, the others counted.
TEST_F(DecimalCommaWarnings, ATableFullOfCommasIsToldInAFewLines) {
    std::u16string cells;
    for (int row = 0; row < 5000; ++row) cells += u"\"2,5\",";
    document_->AddSeries(cells.c_str());
    document_->AddSeries(cells.c_str());
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0].rfind("Cell '2,5' (row 1, series 1) is read as 25: ", 0), 0u);
    EXPECT_EQ(warnings[2].rfind("Cell '2,5' (row 3, series 1) is read as 25: ", 0), 0u);
    EXPECT_EQ(warnings[3],
              "9997 more cells hold a comma that does not separate thousands, and are read "
              "without it");
}

}  // namespace
}  // namespace plotvane
