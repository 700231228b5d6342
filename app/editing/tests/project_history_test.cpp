/*
 * Checks undo and redo built on whole project texts. Snapshot stores the current text before an
 * edit, and a step puts a stored text back into the document while the text it replaces goes to
 * the opposite slot. The tests compare complete texts, so anything lost or reordered in reading a
 * project back shows as a difference.
 */
#include "app/editing/project_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/document/chart_document.h"
#include "app/editing/grid_text.h"
#include "engine/core/session/tests/session_fixture.h"

namespace plotvane {
namespace {

class History : public quenvar::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session_ = NewSession();
        document_ = std::make_unique<ChartDocument>(session_.get());
        document_->AddSeries(u"1,2");
        document_->SetLabels(u"A,B");
    }
    void TearDown() override {
        // The document was built on the session's raw pointer, so it goes first, and both go
        // before the base fixture is torn down.
        document_.reset();
        session_.reset();
        SessionTest::TearDown();
    }
    std::string Text() { return CurrentProjectText(*document_).value_or("(none)"); }

    std::unique_ptr<quenvar::EngineSession> session_;
    std::unique_ptr<ChartDocument> document_;
    // The window's undo and redo texts.
    bool Snapshot() {
        undo_ = CurrentProjectText(*document_);
        // A new edit starts from here, so a text kept for redo would no longer follow from the
        // document.
        redo_.reset();
        return undo_.has_value();
    }
    // Undo and redo are the same step with the slots swapped: the first is read and emptied, the
    // second receives the text that was current.
    bool Undo() { return StepProjectHistory(*document_, undo_, redo_); }
    bool Redo() { return StepProjectHistory(*document_, redo_, undo_); }

    std::optional<std::string> undo_, redo_;
};

TEST_F(History, UndoRestoresTheTextByteForByteAndRedoReapplies) {
    const std::string opened = Text();
    EXPECT_FALSE(Undo());  // nothing to undo yet

    ASSERT_TRUE(Snapshot());
    document_->SetCell(0, 1, u"42");
    const std::string edited = Text();
    // Without a real difference the undo check below would pass even if nothing were restored.
    ASSERT_NE(edited, opened);

    ASSERT_TRUE(Undo());
    EXPECT_EQ(Text(), opened);
    EXPECT_FALSE(undo_.has_value());
    ASSERT_TRUE(redo_.has_value());
    ASSERT_TRUE(Redo());
    EXPECT_EQ(Text(), edited);
    EXPECT_FALSE(redo_.has_value());

    // A new edit after Undo drops the redo text.
    ASSERT_TRUE(Undo());
    Snapshot();
    EXPECT_FALSE(redo_.has_value());
}

TEST_F(History, SavingBetweenEditAndUndoDoesNotChangeWhatUndoRestores) {
    const std::string opened = Text();
    Snapshot();
    document_->SetCell(0, 0, u"7");
    const std::u16string path = quenvar::Wide(base_ + "saved.pvp");
    ASSERT_NE(document_->WriteProject(path.c_str()), nullptr);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Text(), opened);
}

TEST_F(History, AFailedReadLeavesTheProjectAsItWas) {
    const std::string before = Text();
    std::u16string reason;
    EXPECT_FALSE(ReplaceProjectText(*document_, "not a project", &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Text(), before);

    EXPECT_FALSE(ReplaceProjectFile(*document_, quenvar::Wide(base_ + "missing.pvp"), &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Text(), before);
}

// Cells, labels, tooltips and links with commas, quotes, '&', leading blanks and the enclosing
// character itself reach the document as written, and survive its project text.
TEST_F(History, EnclosedFieldsReachTheDocumentAsWritten) {
    const std::vector<std::u16string> fields{u"a,b", u"\"q\"", u"  lead", u"x&y", u"u\x1fv", u""};
    const std::u16string text = EnclosedFields(fields);
    // Removes the fixture's own series, so the new one gets index 0, which the calls below use.
    document_->ClearSeries();
    ASSERT_EQ(document_->AddSeries(text.c_str()), 0);
    ASSERT_TRUE(document_->SetLabels(text.c_str()));
    ASSERT_TRUE(document_->SetSeriesTooltips(0, text.c_str()));
    ASSERT_TRUE(document_->SetSeriesLinks(0, text.c_str()));
    ASSERT_TRUE(ReplaceProjectText(*document_, Text()));
    // The last field is empty and must still count as a row.
    ASSERT_EQ(document_->GetRowCount(), static_cast<int>(fields.size()));
    for (std::uint16_t row = 0; row < fields.size(); ++row) {
        SCOPED_TRACE(row);
        for (const char16_t* got : {document_->GetValue(0, row), document_->GetLabel(row),
                                    document_->GetTooltip(0, row), document_->GetLink(0, row)}) {
            // A null result is given a text of its own, so a missing field cannot pass for the
            // empty one.
            EXPECT_EQ(std::u16string(got != nullptr ? got : u"(null)"), fields[row]);
        }
    }
}

}  // namespace
}  // namespace plotvane
