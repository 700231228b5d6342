/*
 * Checks the project file on disk rather than the text in memory. A document with awkward fields
 * is written once, then read by two readers: Python's XML parser, which shows that the file is
 * well-formed and its escaping standard, and a second ChartDocument, which must return each field
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/document/chart_document.h"
#include "app/editing/grid_text.h"
#include "app/editing/project_history.h"
#include "engine/core/session/tests/session_fixture.h"

namespace plotvane {
namespace {

class SavedProject : public quenvar::SessionTest {};

// Cells, labels, tooltips and links as the grid hands them over are saved in a file that an
// independent XML parser reads, and come back the same from that file.
TEST_F(SavedProject, FieldsSurviveTheFileAndAnXmlParserReadsIt) {
    auto session = NewSession();
    ChartDocument document(session.get());
    const std::vector<std::u16string> fields{u"1,5", u"\"q\" & <t>", u"  lead", u"\u20ac\u6771"};
    const std::u16string text = EnclosedFields(fields);
    document.AddSeries(text.c_str());
    document.SetSeriesTitle(0, u"A, \"B\" & C");
    document.SetLabels(text.c_str());
    document.SetSeriesTooltips(0, text.c_str());
    document.SetSeriesLinks(0, text.c_str());
    const std::string path = base_ + "saved.pvp";
    ASSERT_NE(document.WriteProject(quenvar::Wide(path).c_str()), nullptr);

    // The path stands unquoted in the shell command, so base_ must hold no blanks or shell
    // characters. Joining stderr to the output lets a parser error show up in the failed
    // comparison.
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as E; "
        "r = E.parse(sys.argv[1]).getroot(); print(r.find('series')[0].get('valueTitle'))\" " +
        path + " 2>&1";
    // pclose as the deleter ends the pipe and waits for the child on every way out of the test.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    ASSERT_TRUE(pipe);
    char line[4096] = {};
    const std::string output = std::fgets(line, sizeof line, pipe.get()) != nullptr ? line : "";
    EXPECT_EQ(output, "A, \"B\" & C\n") << quenvar::ReadFile(path);

    // A fresh document, so no value compared below can be left over from the one that was saved.
    ChartDocument again(session.get());
    ASSERT_TRUE(ReplaceProjectFile(again, quenvar::Wide(path)));
    for (std::uint16_t row = 0; row < fields.size(); ++row) {
        SCOPED_TRACE(row);
        for (const char16_t* got : {again.GetValue(0, row), again.GetLabel(row),
                                    again.GetTooltip(0, row), again.GetLink(0, row)})
            EXPECT_EQ(std::u16string(got != nullptr ? got : u"(null)"), fields[row]);
    }
}

}  // namespace
}  // namespace plotvane
