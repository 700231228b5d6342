// AutoMedia rows compiled in-process: placement of the generated clip, row errors, and cells
// that stay data.
#include <gtest/gtest.h>

#include "engine/chart/auto_media_input.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

class AutoMediaTest : public MarkupCompileTest {
protected:
    void SetUp() override {
        MarkupCompileTest::SetUp();
        InstallChartExpansion();
    }
};

TEST_F(AutoMediaTest, GeneratedClipIsPlacedLikeAPlace) {
    ASSERT_EQ(Compile(u"<mml><DataSet dataset='items'>\n<items:_tag,_value,price>\n"
                      u"text,Hi,\"3 \\\"cheap\\\" </script>\"\n_newline,,\ntext,C,5\n</DataSet>"
                      u"<AUTOMEDIA dataset='items' defaultdx='100' newline='40' depth='5' "
                      u"pos='10,20'/></mml>",
                      0),
              1);
    // A quote or a closing script tag in a cell stays data: the compile has nothing to say.
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{});
    const auto places = Places();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0]->depth, 5u);
    EXPECT_EQ(places[0]->matrix.tx, 200);
    EXPECT_EQ(places[0]->matrix.ty, 400);
}

TEST_F(AutoMediaTest, ErrorsSkipRowsOrPlaceAnEmptyClip) {
    ASSERT_EQ(Compile(u"<mml><DataSet dataset='d'>\n<d:_tag,_id>\n,\n</DataSet>"
                      u"<AutoMedia/><AutoMedia dataset='none'/>"
                      u"<AutoMedia dataset='d' defaulttag=''/><AutoImage dataset='d'/>"
                      u"<If test='0'><AutoMedia/></If></mml>",
                      0),
              1);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{65, 66, 67, 68}));
    EXPECT_EQ(Places().size(), 4u);
}

}  // namespace
}  // namespace quenvar
