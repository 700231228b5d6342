/*
 * Wraps the markup of a chart in a movie of three frames, so that a slide can hold it back until a
 * click or a key. The first frame shows a play symbol and waits, the second only stops, and the
 * third removes the symbol and holds the chart. The scripts jump to the chart by its frame number,
 * 3, so adding or removing a frame before it means changing each of those jumps.
 */
#include "app/publish/powerpoint_wrapper.h"

namespace plotvane {
namespace {

// Widening character by character is enough, since a decimal number consists of ASCII digits and
// perhaps a minus sign.
std::u16string Decimal(std::int32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

std::u16string PowerpointWrapperMarkup(std::uint16_t width, std::uint16_t height,
                                       std::u16string_view chartMarkup) {
    const std::u16string w = Decimal(width), h = Decimal(height);
    std::u16string out;
    out.reserve(chartMarkup.size() + 2048);
    out += u"<media size='" + w + u"," + h + u"'>";
    out += u"<frame><if test='{PPT.autoPlay}'><Script>_root.gotoAndPlay(3);</Script></if>";
    out += u"<movieclip id='_playButton' flags='define'><frame>";
    out += u"<Shape><LineStyle width='1' color='#000000'/><Rect size='51.4,24'/></Shape>";
    out +=
        u"<Shape><FillColor color='#000000'/><Line path='6,4.3; 19,11.9; 6,19.5; 6,4.3'/>"
        u"</Shape>";
    out +=
        u"<Shape><FillColor color='#000000'/><Line path='27.6,12.4; 32.1,12.4; 32.1,19.8; "
        u"27.6,19.8; 27.6,12.4'/></Shape>";
    out +=
        u"<Shape><FillColor color='#000000'/><Line path='34.3,8.1; 38.9,8.1; 38.9,19.8; "
        u"34.3,19.8; 34.3,8.1'/></Shape>";
    out +=
        u"<Shape><FillColor color='#000000'/><Line path='41.0,4.4; 45.6,4.4; 45.6,19.8; "
        u"41.0,19.8; 41.0,4.4'/></Shape></frame></movieclip>";
    // Puts the symbol, 24 high, near the lower left corner: a height of 600 gives "4,571". The
    // subtraction is signed, so a height below 29 gives a negative position instead of wrapping
    // round.
    out += u"<movieclip depth='clickButton' pos='4," + Decimal(std::int32_t{height} - 29) + u"'>";
    out +=
        u"<frame><place pos='1,1' id='_playButton' alpha='30' tint='#ffffff:100'>"
        u"<place id='_playButton' alpha='30'></frame></movieclip>";
    // A transparent button over the whole movie, so a click anywhere starts the chart, not just
    // one on the symbol.
    out += u"<Button depth='0' pos='0,0' alpha='0' size='" + w + u"," + h + u"'>";
    out += u"<State type='up,hit,down,over'>";
    out += u"<Shape><FillColor color='#FFFFFF'/><Rect size='" + w + u"," + h + u"'/></Shape>";
    out += u"</State><Script event='Release'>_root.gotoAndPlay(3);</Script></Button>";
    // Any key does the same as a click. Once the third frame has set playedOnce, a return to this
    // frame goes straight on to the chart.
    out +=
        u"<Script>var keyListener = new Object();keyListener.onKeyUp=function()"
        u"{_root.gotoAndPlay(3);};Key.addListener(keyListener);"
        u"if(_root.playedOnce!=undefined)_root.gotoAndPlay(3);else _root.stop();</Script>"
        u"</frame>";
    out +=
        u"<frame><if test='{PPT.autoPlay}'><Script>_root.gotoAndPlay(3);</Script></if>"
        u"<script>_root.stop();</script></frame>";
    out += u"<frame><remove depth='clickButton'/><movieclip>";
    // The chart goes in unchanged, so it must be markup that can stand inside a movieclip element.
    out += chartMarkup;
    out += u"</movieclip><script>_root.playedOnce=true;_root.stop();</script></frame>";
    return out;
}

}  // namespace plotvane
