// The chart-type catalogue read from small fixture folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/chart_registry.h"
#include "app/document/tests/document_fixture.h"

namespace plotvane {
namespace {

// Builds a small chart folder for each test and gives the document the catalogue loaded from it.
// The ids and orders expected below follow from these files, so a file added here can shift them.
class Catalogue : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // A metatype list makes one entry for each word, with the space after the comma dropped.
        // Both entries share the remaining attributes.
        WriteFile("chart/element/Bar.cml",
                  "<RegistryType metatype=\"cluster, stacked\" category=\"bar\" name=\"Bars\" "
                  "orientation=\"v\" defaultBaseColor=\"#112233\" sortorder=\"5\"/>");
        // The entries lie below another root element, and the second has neither metatype nor
        // sortorder.
        WriteFile("chart/element/area.cml",
                  "<x><RegistryType metatype=\"cluster\" category=\"area\" sortorder=\"1\"/>"
                  "<RegistryType category=\"loose\"/></x>");
        // The metatype is longer than an entry keeps: the tests expect its first 31 characters.
        WriteFile("chart/element/line.cml",
                  "<RegistryType metatype=\"averyveryverylongmetatypewordthatgoeson\" "
                  "category=\"line\" sortorder=\"5\"/>");
        // Neither this file nor the one in the subfolder may appear in the catalogue.
        WriteFile("chart/element/__hidden.cml", "<RegistryType metatype=\"cluster\"/>");
        WriteFile("chart/element/sub/inner.cml", "<RegistryType metatype=\"cluster\"/>");
        WriteFile("chart/element/zz.cml", "<RegistryType metatype=\"pie\" category=\"pie\"/>");
        WriteFile("chart/frame/standard.cml",
                  "<RegistryType metatype=\"cluster,stacked\" category=\"plain\" "
                  "defaultBaseColor=\"#445566\"/>");
        WriteFile("chart/plugin/grow.cml",
                  "<RegistryType name=\"Grow\"/><RegistryType name=\"Again\"/>");
        WriteFile("chart/plugin/none.cml", "<RegistryType name=\"None\"/>");
        // Loaded only after the last file is written, so that the catalogue holds them all.
        registry_ = ChartRegistry::Load(Wide(base_));
        document_->UseRegistry(registry_.get());
    }

    // Follows a query from the entry it returned, using the document's own cursor, so `kind` must
    // be the kind that was queried. Each entry becomes file:metatype:id, with "-" for a missing
    // metatype.
    std::vector<std::string> Walk(const ChartRegistryEntry* first, int kind) {
        std::vector<std::string> files;
        for (const ChartRegistryEntry* e = first; e != nullptr;
             e = kind == kElementKind ? document_->NextElement()
                 : kind == kFrameKind ? document_->NextFrame()
                                      : document_->NextPlugin()) {
            files.push_back(Utf8(e->file) + ":" + Utf8(e->metatype.value_or(u"-")) + ":" +
                            std::to_string(e->id));
        }
        return files;
    }

    std::unique_ptr<ChartRegistry> registry_;
};

// File names sort without regard to case: area.cml precedes Bar.cml, although 'B' comes before 'a'
// in ASCII. Ids start at 1 in each folder and count entries, not files.
TEST_F(Catalogue, EntriesInNameOrderWithIdsPerFolder) {
    const RegistryList& elements = registry_->List(kElementKind);
    std::vector<std::string> seen;
    for (const auto& e : elements) {
        seen.push_back(Utf8(e->file) + ":" + Utf8(e->metatype.value_or(u"-")) + ":" +
                       std::to_string(e->id));
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "area.cml:cluster:1", "area.cml:-:2", "Bar.cml:cluster:3", "Bar.cml:stacked:4",
                  "line.cml:averyveryverylongmetatypewordth:5", "zz.cml:pie:6"}));
    EXPECT_EQ(elements[3]->name.value_or(u""), u"Bars");
    EXPECT_EQ(elements[3]->orientation, u'v');
    EXPECT_EQ(elements[1]->sortorder, kDefaultSortOrder);
    EXPECT_EQ(registry_->List(kFrameKind).front()->id, 1);
    // Ids are one above list positions, so id 1 is elements[0].
    EXPECT_EQ(document_->FindElement(1), elements[0].get());
    EXPECT_EQ(document_->FindElement(99), nullptr);
    // Two entries from grow.cml and one from none.cml.
    EXPECT_EQ(registry_->List(kPluginKind).size(), 3u);
}

// A metatype query returns one entry for each metatype: Bar.cml's cluster, id 3, is missing
// because area.cml already stands for cluster. The last argument asks for sorting; without it
// entries keep list order.
TEST_F(Catalogue, QueriesSortAndWalk) {
    // Sortorders 1, 100000, 5, 5, 5, 100000 in list order; equal ones come out reversed.
    EXPECT_EQ(Walk(document_->QueryElementMetatypes(true), kElementKind),
              (std::vector<std::string>{"area.cml:cluster:1",
                                        "line.cml:averyveryverylongmetatypewordth:5",
                                        "Bar.cml:stacked:4", "zz.cml:pie:6"}));
    // The metatype matches in any case, and a null category leaves the category open.
    EXPECT_EQ(Walk(document_->QueryByMetatypeCategory(kElementKind, u"CLUSTER", nullptr, false),
                   kElementKind),
              (std::vector<std::string>{"area.cml:cluster:1", "Bar.cml:cluster:3"}));
    // A query without a metatype finds nothing and also clears the earlier result, as the next
    // check shows.
    EXPECT_EQ(document_->QueryByMetatypeCategory(kElementKind, nullptr, nullptr, false), nullptr);
    EXPECT_EQ(document_->FirstElement(), nullptr);
    // Entries without a category or metatype join no query.
    EXPECT_EQ(Walk(document_->QueryElementCategories(false), kElementKind).size(), 4u);
    // Entry 2 has no metatype to match by.
    EXPECT_EQ(document_->QueryElementsMatching(2, false), nullptr);
    // Entries 3 and 4 share the category bar but differ in metatype; the result has the metatype
    // of the second id.
    EXPECT_EQ(Walk(document_->QueryElementsLike(3, 4, false), kElementKind),
              (std::vector<std::string>{"Bar.cml:stacked:4"}));
    // The second entry of grow.cml, id 2, is left out although its name differs.
    EXPECT_EQ(Walk(document_->QueryPlugins(false), kPluginKind),
              (std::vector<std::string>{"grow.cml:-:1", "none.cml:-:3"}));
    document_->QueryElementMetatypes(false);
    // The query already stands on its first entry, so the first step gives the second.
    EXPECT_EQ(Utf8(document_->NextElement()->file), "Bar.cml");  // the second entry
    EXPECT_EQ(document_->QueryMatchingId(kFrameKind, 9, false), nullptr);
}

// The steps build on one another: later checks rely on the series, colour and frame chosen before
// them.
TEST_F(Catalogue, SelectionsAndTests) {
    ChartDocument& d = *document_;
    d.SelectPalette(0);
    d.AddSeries(u"1");
    ASSERT_TRUE(d.SetSeriesElement(0, 4, true));
    EXPECT_EQ(Utf8(d.GetSeries(0)->elementSrc), "Bar.cml");
    EXPECT_EQ(Utf8(d.GetMetatype()), "stacked");
    EXPECT_EQ(d.GetOrientation(), u'v');
    EXPECT_EQ(d.ElementColors()[0], 0x112233u);
    // Id 3 was not the one chosen, but it comes from the same Bar.cml as id 4, and the series
    // keeps the file's name. Frames behave alike below: choosing id 2 also selects id 1.
    EXPECT_TRUE(d.IsSeriesElement(0, 3));
    EXPECT_TRUE(d.IsSeriesElementCategory(0, 3));
    EXPECT_FALSE(d.IsSeriesElementCategory(0, 1));
    // No default colour: the file, metatype and orientation change, the colour does not.
    ASSERT_TRUE(d.SetSeriesElementAt(0, 0, true));
    EXPECT_EQ(d.ElementColors()[0], 0x112233u);
    // The entry at list position 0, area.cml, names no orientation, and 'h' is what results.
    EXPECT_EQ(d.GetOrientation(), u'h');
    // Only series 0 exists, and no entry has id 42; both calls must refuse.
    EXPECT_FALSE(d.SetSeriesElement(1, 1, false));
    EXPECT_FALSE(d.SetSeriesElement(0, 42, false));

    EXPECT_FALSE(d.IsFrameSelected(1));
    ASSERT_TRUE(d.SelectFrame(2, true));
    EXPECT_EQ(Utf8(d.GetFrameBaseColor()), "#445566");
    EXPECT_TRUE(d.IsFrameSelected(1));
    EXPECT_FALSE(d.IsFrameSelected(7));
    EXPECT_TRUE(d.IsFrameCategorySelected(1));
    EXPECT_FALSE(d.SelectFrame(7, false));
    ASSERT_TRUE(d.SelectPlugin(3));
    EXPECT_TRUE(d.IsPluginSelected(3));
    EXPECT_FALSE(d.IsPluginSelected(1));
}

// A name found in the catalogue takes the spelling of the file on disk. One that is not found
// stays as the project gave it, so loading does not lose it.
TEST_F(Catalogue, ProjectNamesAreFoundWithoutCase) {
    ASSERT_TRUE(document_->LoadProjectText(
        "<chart frameSrc=\"STANDARD.cml\" pluginSrc=\"missing.cml\"><series>"
        "<singleseries elementSrc=\"bar.CML\"/></series></chart>"));
    EXPECT_EQ(Utf8(document_->GetFrameSrc()), "standard.cml");
    EXPECT_EQ(Utf8(document_->GetPluginSrc()), "missing.cml");
    EXPECT_EQ(Utf8(document_->GetSeries(0)->elementSrc), "Bar.cml");
}

}  // namespace
}  // namespace plotvane
