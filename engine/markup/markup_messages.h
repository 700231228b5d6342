// Every message the markup compiler reports: its code, its kind and its text. The codes and
// texts are what hosts and logs see, so they live here, once, and are never reworded.
#pragma once

#include <cstdint>

#include "engine/core/compile_state.h"

namespace quenvar {

// The code of every "Out of memory (...)" message.
inline constexpr std::int32_t kOutOfMemoryCode = 1000;

// The text is a printf-style format whose arguments are passed separately, as VReportShapeMessage
// shows. Nothing ties the arguments to the text at compile time, so a change of a placeholder
// needs the same change at each report. The pointer refers to a string literal, so a message can
// be copied freely and owns nothing.
struct MarkupMessage {
    // Not a unique key: several messages share a code and differ only in their text.
    std::int32_t code;
    // Some entries also use kMessageInfo, for choices the compiler made by itself.
    std::uint8_t kind;  // kMessageError or kMessageWarning
    const char16_t* text;
};

// Include functions.
inline constexpr MarkupMessage kMsgAlreadyIncluded{
    16, kMessageError, u"File '%ls' was already included and cannot be included again"};
// Shares code 18 with the message for media opened from memory, so only the text tells the two
// sources apart.
inline constexpr MarkupMessage kMsgErrorOpeningMedia{18, kMessageError, u"Error opening media"};
inline constexpr MarkupMessage kMsgErrorOpeningMediaFromMemory{18, kMessageError,
                                                               u"Error opening media from memory"};
inline constexpr MarkupMessage kMsgErrorCreatingMediaInput{1001, kMessageError,
                                                           u"Error creating Media Input"};
inline constexpr MarkupMessage kMsgRootNotMovieClip{1002, kMessageError,
                                                    u"Root is not a MovieClip"};
// The text equals that of kMsgErrorOpeningMedia; here the code, 1003 against 18, is what tells
// them apart.
inline constexpr MarkupMessage kMsgErrorOpeningReader{1003, kMessageError, u"Error opening media"};
// Generated sources that keep including themselves.
inline constexpr MarkupMessage kMsgIncludeTooDeep{
    1011, kMessageError, u"Includes nested deeper than %i levels at '%ls'"};
// A program, a picture or other bytes that are no text where markup was expected.
inline constexpr MarkupMessage kMsgIncludeNotText{
    1012, kMessageError, u"'%ls' is not text (it holds a zero byte) and cannot be read as markup"};
// A tag that stops the compile without a word of its own.
inline constexpr MarkupMessage kMsgTagFailed{1008, kMessageError,
                                             u"The <%ls> tag failed; the compile stops here"};
// Takes no argument, unlike kMsgTagFailed, which names the tag that ended the compile.
inline constexpr MarkupMessage kMsgCompileStopped{1017, kMessageError,
                                                  u"The compile was stopped before its end"};
// The limit is an argument, a signed int, so the text follows whatever maximum the caller passes.
inline constexpr MarkupMessage kMsgOutOfIds{
    1009, kMessageError, u"No character ids left: a movie holds at most %i characters"};

// Reader and dispatch.
inline constexpr MarkupMessage kMsgUnknownTag{30, kMessageWarning, u"Unknown tag '%ls'"};
// Any one of the four attributes satisfies this rule. An expression that is present but cannot be
// parsed has its own code, 54.
inline constexpr MarkupMessage kMsgIfNeedsAttribute{
    53, kMessageWarning, u"<If> tag must have a test, def, empty or notEmpty attribute"};
inline constexpr MarkupMessage kMsgIfExpression{54, kMessageWarning,
                                                u"Error parsing expression on tag <If>"};
inline constexpr MarkupMessage kMsgMismatchedEndIf{55, kMessageWarning, u"Mistmatched </If> tag"};
inline constexpr MarkupMessage kMsgMismatchedElse{56, kMessageWarning, u"Mistmatched <Else> tag"};
inline constexpr MarkupMessage kMsgQuitInButton{57, kMessageWarning,
                                                u"<Quit/> tag not allowed inside a button"};
// The argument is the bare tag name, because the angle brackets are already part of the text.
inline constexpr MarkupMessage kMsgNotYetAvailable{1098, kMessageWarning,
                                                   u"The <%ls> tag is not available in this build"};

// Media, clip, frame, label, include and origin tags.
inline constexpr MarkupMessage kMsgCouldNotAccess{19, kMessageError, u"Could not access '%ls'"};
// The opening tag is an error here while its closing tag, code 86, is only a warning.
inline constexpr MarkupMessage kMsgMediaInButton{85, kMessageError,
                                                 u"<Media> tag not allowed inside a button"};
inline constexpr MarkupMessage kMsgEndMediaInButton{86, kMessageWarning,
                                                    u"</Media> tag not allowed inside a button"};
inline constexpr MarkupMessage kMsgEndFrameInButton{87, kMessageWarning,
                                                    u"</Frame> tag not allowed inside a button"};
inline constexpr MarkupMessage kMsgLabelInButton{88, kMessageWarning,
                                                 u"<Label> tag not allowed inside a button"};
inline constexpr MarkupMessage kMsgLabelNeedsName{89, kMessageWarning,
                                                  u"<Label> tag must have a name parameter"};
// The compiler joins the two literals, so the space that ends the first one is needed to keep the
// words apart.
inline constexpr MarkupMessage kMsgMovieClipInButton{
    90, kMessageError,
    u"Movie clips cannot be defined inside buttons. Please define the movie clip at root and use "
    u"a <Place> tag instead of the <MovieClip> tag"};
// Codes 91 and 92 separate the two sources of a clip: contents written inside the tag, and a file,
// which the second message names.
inline constexpr MarkupMessage kMsgMovieClipContents{91, kMessageError,
                                                     u"Error reading <MovieClip> contents"};
inline constexpr MarkupMessage kMsgMovieClipLoad{92, kMessageError,
                                                 u"Error loading MovieClip from '%ls'"};
// Code 93 refuses the tag because of where it stands. Code 94 reports an include that was tried
// and failed, and names its target.
inline constexpr MarkupMessage kMsgIncludeInButton{93, kMessageError,
                                                   u"<Include> cannot be used inside buttons"};
inline constexpr MarkupMessage kMsgIncludeFailed{94, kMessageError,
                                                 u"Error doing an <Include> of '%ls'"};
// Button and state tags.
inline constexpr MarkupMessage kMsgButtonInButton{
    95, kMessageWarning,
    u"Buttons cannot be defined inside other buttons. Please define the button at root and use "
    u"a <Place> tag instead of the <Button> tag"};
// The counterpart of kMsgButtonInButton: that one objects to a button already open, this one to
// none being open.
inline constexpr MarkupMessage kMsgEndButtonOutside{
    96, kMessageWarning, u"The </Button> tag is not allowed here since no button is being defined"};
// Opening and closing State tags have separate codes, 97 and 98, so a log shows which of the two
// stood outside a button.
inline constexpr MarkupMessage kMsgStateOutside{
    97, kMessageWarning, u"The <State> tag is only allowed inside a <Button> tag"};
inline constexpr MarkupMessage kMsgEndStateOutside{
    98, kMessageWarning, u"The </State> tag is only allowed inside a <Button> tag"};

// The code does not follow its neighbours: entries are grouped by tag and not sorted by number.
// Search the whole table before giving a new message a code.
inline constexpr MarkupMessage kMsgMismatchedEndOrigin{113, kMessageWarning,
                                                       u"Mismatched </Origin> tag"};
// The number in brackets tells two places of the same tag apart, since the code is the same for
// both. The literal 1000 must stay equal to kOutOfMemoryCode.
inline constexpr MarkupMessage kMsgOutOfMemoryMovieClip1{1000, kMessageError,
                                                         u"Out of memory (MovieClip1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryMovieClip2{1000, kMessageError,
                                                         u"Out of memory (MovieClip2)"};

// Variable and data-set tags.
inline constexpr MarkupMessage kMsgCouldNotOpen{20, kMessageError, u"Could not open '%ls'"};
// Code 58 concerns reading the contents of the tag, while code 59 concerns reading variables from
// a string.
inline constexpr MarkupMessage kMsgVarContents{58, kMessageError,
                                               u"Could not read contents of the <Var...> tag"};
inline constexpr MarkupMessage kMsgVarText{59, kMessageError,
                                           u"Error while reading Quenvar vars from a string"};
// One message covers either attribute being absent, so it does not say which of the two is
// missing.
inline constexpr MarkupMessage kMsgLetAttributes{
    1110, kMessageError, u"The <Let> tag needs a name and a value attribute"};
// Carries no argument because the name is the very thing that is missing; code 1112 can quote it.
inline constexpr MarkupMessage kMsgMeasureTextName{1111, kMessageError,
                                                   u"The <MeasureText> tag needs a name attribute"};
// The argument is the name alone, even when it is the value that is too long.
inline constexpr MarkupMessage kMsgNamedValueKept{
    1113, kMessageError, u"The value named '%ls' cannot be kept: its name or value is too long"};
inline constexpr MarkupMessage kMsgMeasureTextLayout{
    1112, kMessageError, u"The text of the <MeasureText> tag '%ls' cannot be laid out"};
// Codes 60 to 62 belong to the XML form of the tag, 63 and 64 to the plain one. Each form has its
// own text for a missing data set name.
inline constexpr MarkupMessage kMsgXmlDataSetName{
    60, kMessageError, u"DataSet attribute must be defined on <XMLDataSet...> tag"};
inline constexpr MarkupMessage kMsgXmlDataSetRowTag{
    61, kMessageError, u"RowTag attribute must be defined on <XMLDataSet...> tag"};
inline constexpr MarkupMessage kMsgXmlDataSetContents{
    62, kMessageError, u"Could not read the xml on <XMLDataSet...> tag"};
inline constexpr MarkupMessage kMsgDataSetContents{
    63, kMessageError, u"Could not read contents of the <DataSet...> tag"};
inline constexpr MarkupMessage kMsgDataSetName{
    64, kMessageError, u"DataSet attribute must be defined on <DataSet...> tag"};

// Placement tags.
inline constexpr MarkupMessage kMsgMappedComponent{114, kMessageInfo,
                                                   u"Mapped component name '%hs' into id '%ls'"};
// The component name is a narrow string here, as in kMsgMappedComponent and kMsgUnknownId. A
// UTF-16 name has to be converted before it is passed.
inline constexpr MarkupMessage kMsgUnknownComponent{115, kMessageError, u"Unknown component '%hs'"};
// For a missing id; an id that was given but matches nothing is code 117, which quotes it.
inline constexpr MarkupMessage kMsgMustSpecifyId{116, kMessageError, u"Must specify an id"};
inline constexpr MarkupMessage kMsgUnknownId{117, kMessageError, u"Unknown id '%hs'"};
// A warning that also names the way out: the contents of the clip can be placed in the Hit state
// directly.
inline constexpr MarkupMessage kMsgClipInHitState{
    118, kMessageWarning,
    u"MovieClips should not be placed in the Hit state of a <Button> - to define the Hit area "
    u"place the MovieClip contents instead"};
inline constexpr MarkupMessage kMsgRatioInButton{
    119, kMessageWarning, u"Ratio attribute is not possible inside <Button>"};
// The text does not name the element, and there is no placeholder to pass it through.
inline constexpr MarkupMessage kMsgBackgroundNotAllowed{
    120, kMessageError, u"Background attribute is not allowed for element"};
// The order of the arguments carries the meaning: the parameter name as written comes first, then
// the variable it was mapped to. Both are wide strings.
inline constexpr MarkupMessage kMsgMappedParameter{
    121, kMessageInfo, u"Mapped component parameter name '%ls' to variable '%ls'"};
// Arguments are the parameter name and then the value it was set to. Like the mapping messages it
// is informational, since the compiler filled the gap itself.
inline constexpr MarkupMessage kMsgAutoInsertedParameter{
    122, kMessageInfo, u"Auto-inserted missing parameter '%ls' set to '%ls'"};
// Shares code 123 with kMsgPlaceScriptCompile. The text says whether the parameters or the script
// of the tag did not compile.
inline constexpr MarkupMessage kMsgPlaceParamsCompile{123, kMessageError,
                                                      u"Error compiling <Place> parameters"};
inline constexpr MarkupMessage kMsgPlaceScriptCompile{123, kMessageError,
                                                      u"Error compiling <Place> script"};
inline constexpr MarkupMessage kMsgUseInButton{124, kMessageError,
                                               u"<Use> tag not allowed inside a button"};
// Either attribute is enough, an id or a component.
inline constexpr MarkupMessage kMsgUseNeedsId{125, kMessageError,
                                              u"Tag <Use> must have an id or component attribute"};
inline constexpr MarkupMessage kMsgMoveInButton{126, kMessageError,
                                                u"<Move> tag not allowed inside a button"};
// Code 127 is for a depth that is unknown, code 128 for one that was not specified at all.
inline constexpr MarkupMessage kMsgUnknownDepth{127, kMessageError, u"Unknown depth"};
inline constexpr MarkupMessage kMsgMustSpecifyDepth{128, kMessageError, u"Must specify depth"};
inline constexpr MarkupMessage kMsgRemoveInButton{129, kMessageError,
                                                  u"<Remove> tag not allowed inside a button"};
// Here the attribute exists but is not numeric, for example depth="top". When it is absent
// altogether, code 131 applies.
inline constexpr MarkupMessage kMsgBaseDepthNotNumber{
    130, kMessageError, u"<BaseDepth> depth attribute must be a number"};
inline constexpr MarkupMessage kMsgBaseDepthMissing{131, kMessageError,
                                                    u"<BaseDepth> must have a depth attribute"};
// Milder than its neighbour: an unmatched closing BaseDepth is a warning, an unmatched closing
// Mask an error.
inline constexpr MarkupMessage kMsgMismatchedEndBaseDepth{132, kMessageWarning,
                                                          u"Mismatched </BaseDepth> tag"};
inline constexpr MarkupMessage kMsgUnmatchedEndMask{133, kMessageError, u"Unmatched </Mask>"};
inline constexpr MarkupMessage kMsgParamNeedsName{136, kMessageWarning,
                                                  u"Name not found on <Param>"};
// Three numbered texts share the code 1000. The number names the place of the failure, so a new
// allocation needs a number of its own to stay recognisable.
inline constexpr MarkupMessage kMsgOutOfMemoryPlace1{1000, kMessageError,
                                                     u"Out of memory (Place1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryPlace2{1000, kMessageError,
                                                     u"Out of memory (Place2)"};
inline constexpr MarkupMessage kMsgOutOfMemoryPlace3{1000, kMessageError,
                                                     u"Out of memory (Place3)"};
// Parameters and scripts of a Place tag have their own numbered pairs, apart from the three of the
// tag itself.
inline constexpr MarkupMessage kMsgOutOfMemoryPlaceParam1{1000, kMessageError,
                                                          u"Out of memory (ParsePlaceParam1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryPlaceParam2{1000, kMessageError,
                                                          u"Out of memory (ParsePlaceParam2)"};
inline constexpr MarkupMessage kMsgOutOfMemoryPlaceScript1{1000, kMessageError,
                                                           u"Out of memory (ParsePlaceScript1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryPlaceScript2{1000, kMessageError,
                                                           u"Out of memory (ParsePlaceScript2)"};

// Shape tag and drawing commands.
inline constexpr MarkupMessage kMsgPaletteNotAvailable{31, kMessageWarning,
                                                       u"Palette '%i' is not available"};
inline constexpr MarkupMessage kMsgMoveToNeedsPos{32, kMessageWarning,
                                                  u"Parameter pos is required on tag <Move>"};
inline constexpr MarkupMessage kMsgLineNeedsPath{33, kMessageWarning,
                                                 u"Parameter path is required on tag <Line>"};
// The escaped quotes are part of the text that is shown. Only the two quoted values are accepted
// for this parameter.
inline constexpr MarkupMessage kMsgCurveOrder{
    34, kMessageWarning,
    u"Parameter \"order\" can only be set to \"right\" or \"clockwise\" on tag <Curve>"};
inline constexpr MarkupMessage kMsgCurveNeedsPath{35, kMessageWarning,
                                                  u"Parameter path is required on tag <Curve>"};
// Code 36 is shared with Ellipse, but the texts differ in the alternative they offer: a circle
// takes a radius or a diameter, an ellipse a radius or a size.
inline constexpr MarkupMessage kMsgCircleNeedsRadius{
    36, kMessageWarning, u"Parameter radius or diameter must be specified for tag <Circle>"};
inline constexpr MarkupMessage kMsgEllipseNeedsRadius{
    36, kMessageWarning, u"Parameter radius or size must be specified for tag <Ellipse>"};
// Code 37 means that the radius was given but is zero; code 36 means that it was not given. Circle
// and Ellipse share both codes.
inline constexpr MarkupMessage kMsgCircleZeroRadius{
    37, kMessageWarning, u"Parameter radius or diameter must not be zero on tag <Circle>"};
inline constexpr MarkupMessage kMsgEllipseZeroRadius{
    37, kMessageWarning, u"Parameter radius or size must not be zero on tag <Ellipse>"};
// Arc, ArcTo and Slice use the same four messages, codes 38 to 41, and the text takes no argument.
// The report therefore does not say which of the three tags was meant.
inline constexpr MarkupMessage kMsgArcNeedsRadius{
    38, kMessageWarning,
    u"Parameter radius or size must be specified for tags <Arc>, <ArcTo> or <Slice>"};
inline constexpr MarkupMessage kMsgArcZeroRadius{
    39, kMessageWarning,
    u"Parameter radius or size must not be zero on tags <Arc>, <ArcTo> or <Slice>"};
// Start and end angle are checked under separate codes, 40 and 41, so a tag lacking one of them
// can be told from a tag lacking the other.
inline constexpr MarkupMessage kMsgArcNeedsStart{
    40, kMessageWarning,
    u"Parameter startAngle must be specified on tags <Arc>, <ArcTo> or <Slice>"};
inline constexpr MarkupMessage kMsgArcNeedsEnd{
    41, kMessageWarning, u"Parameter endAngle must be specified on tags <Arc>, <ArcTo> or <Slice>"};
inline constexpr MarkupMessage kMsgRectexNeedsPos{42, kMessageWarning,
                                                  u"Parameter pos is required on tag <Rectex>"};
// The three gradient messages go from coarse to fine: 43 for a control attribute that is missing,
// 44 for a colour in it that cannot be read, 45 for one that is otherwise incorrect.
inline constexpr MarkupMessage kMsgGradientNeedsControl{
    43, kMessageWarning, u"Parameter control is required on tag <FillGradient>"};
inline constexpr MarkupMessage kMsgGradientColor{
    44, kMessageWarning, u"Error reading color in control attribute of <FillGradient> tag"};
inline constexpr MarkupMessage kMsgGradientControl{
    45, kMessageWarning, u"Control attribute is incorrect on tag <FillGradient>"};

// Script, data injection and publishing tags.
inline constexpr MarkupMessage kMsgCouldNotAccessScript{19, kMessageError,
                                                        u"Could not access script '%ls'"};
inline constexpr MarkupMessage kMsgCouldNotOpenScript{20, kMessageError,
                                                      u"Could not open script '%ls'"};
inline constexpr MarkupMessage kMsgScriptCompile{137, kMessageError, u"Could not compile <Script>"};
// The position is passed as an unsigned int.
inline constexpr MarkupMessage kMsgScriptBytecode{138, kMessageError,
                                                  u"Could not read bytecode in position %u"};
// The first check of BuildInjectMarkup. It returns before the instance is looked at, so a tag
// without both attributes reports only this one.
inline constexpr MarkupMessage kMsgInjectDataSet{
    139, kMessageError, u"DataSet attribute must be defined on <InjectData...> tag"};
inline constexpr MarkupMessage kMsgInjectInstance{
    140, kMessageError, u"Instance attribute must be defined on <InjectData...> tag"};
// Covers both _dataset and _instance; the text does not say which of them could not be stored.
inline constexpr MarkupMessage kMsgCouldNotSetVariable{141, kMessageError,
                                                       u"Could not set Quenvar variable"};
// Reported when the component's own script cannot be expanded. There is no fall back to the
// default script in that case.
inline constexpr MarkupMessage kMsgInjectExpand{142, kMessageError,
                                                u"Problems expanding text on <InjectData...> tag"};
// A warning because the injection still goes on: BuildInjectMarkup reports kMsgInjectDefault next
// and uses the default markup.
inline constexpr MarkupMessage kMsgInjectNoId{
    143, kMessageWarning,
    u"Id attribute not found or could not be calculated on <InjectData...> tag"};
// Also appears alone, without code 143, when the component has a name but no injection script is
// found for it.
inline constexpr MarkupMessage kMsgInjectDefault{
    144, kMessageInfo, u"Using default inject script on <InjectData...> tag"};
// Each publishing tag has its own code for the attribute it cannot do without: 145 for the
// variable name, 146 for the data set. Code 147 is for a data set that was named but not found.
inline constexpr MarkupMessage kMsgPublishVarName{
    145, kMessageError, u"Name attribute must be defined on <PublishVar...> tag"};
inline constexpr MarkupMessage kMsgPublishDataSetName{
    146, kMessageError, u"DataSet attribute must be defined on <PublishDataSet...> tag"};
inline constexpr MarkupMessage kMsgPublishDataSetNotFound{
    147, kMessageError, u"DataSet not found on <PublishDataSet...> tag"};
// A button script whose event names neither an event nor a key is dropped; the compile goes on.
inline constexpr MarkupMessage kMsgUnknownButtonEvent{148, kMessageError,
                                                      u"Unknown button event '%ls'"};
// PublishVar and PublishDataSet number their allocation failures separately, so tag name and
// number together identify the place.
inline constexpr MarkupMessage kMsgOutOfMemoryPublishVar1{1000, kMessageError,
                                                          u"Out of memory (PublishVar1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryPublishVar2{1000, kMessageError,
                                                          u"Out of memory (PublishVar2)"};
inline constexpr MarkupMessage kMsgOutOfMemoryPublishDataSet1{1000, kMessageError,
                                                              u"Out of memory (PublishDataSet1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryPublishDataSet2{1000, kMessageError,
                                                              u"Out of memory (PublishDataSet2)"};
// Reported by ParseInjectData when the generated markup does not compile, just before it returns
// 0. The line break at the end belongs to the text.
inline constexpr MarkupMessage kMsgInjectCompile{1004, kMessageError,
                                                 u"Error doing ParseMMLMedia\n"};

// Text, font and text-field tags.
inline constexpr MarkupMessage kMsgErrorCreatingFont{10, kMessageError,
                                                     u"Error creating font '%ls'"};
// The font asked for comes first and the one used instead second. It is a warning because the text
// is still set, in the replacement font.
inline constexpr MarkupMessage kMsgFontNotFound{11, kMessageWarning,
                                                u"Font '%ls' not found - using '%ls'"};
// Code 20 again, as in kMsgCouldNotOpen, with a shorter text for a font file.
inline constexpr MarkupMessage kMsgErrorOpeningFontFile{20, kMessageError, u"Error opening '%ls'"};
inline constexpr MarkupMessage kMsgFontNeedsName{46, kMessageError,
                                                 u"Parameter font is required on tag <Font>"};
// Either parameter identifies the glyph. The message stands for both being absent, not for a
// character that cannot be used.
inline constexpr MarkupMessage kMsgGlyphNeedsCode{
    47, kMessageError,
    u"One of \"unicode\" or \"char\" parameters must be specified on tag <Font>"};
// Glyph outlines are written with the drawing commands of shapes, so a message of the shape group
// can concern a Font tag too.
inline constexpr MarkupMessage kMsgGlyphShape{
    48, kMessageError, u"Error reading font glyph shape definition on tag <Font>"};
inline constexpr MarkupMessage kMsgErrorCreatingTextBlock{135, kMessageError,
                                                          u"Error creating text block"};
inline constexpr MarkupMessage kMsgOutOfMemoryText1{1000, kMessageError, u"Out of memory (Text1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryText2{1000, kMessageError, u"Out of memory (Text2)"};
inline constexpr MarkupMessage kMsgOutOfMemoryText3{1000, kMessageError, u"Out of memory (Text3)"};
inline constexpr MarkupMessage kMsgOutOfMemoryTextField1{1000, kMessageError,
                                                         u"Out of memory (TextField1)"};

// Image and free tags.
inline constexpr MarkupMessage kMsgErrorReadingImage{21, kMessageError,
                                                     u"Error reading image '%ls'"};
// Names no tag in its text. The Video tag has a message of its own for the same omission, code
// 100.
inline constexpr MarkupMessage kMsgSrcRequired{134, kMessageError, u"Parameter src is required"};
inline constexpr MarkupMessage kMsgOutOfMemoryBitmap1{1000, kMessageError,
                                                      u"Out of memory creating Bitmap(1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryBitmap2{1000, kMessageError,
                                                      u"Out of Memory (Bitmap2)"};

// Sound tags.
inline constexpr MarkupMessage kMsgBrokenAudio{102, kMessageError, u"Broken audio format in '%ls'"};
// The code is in the text: it is how the README tells this refusal (a rate outside 1,000 Hz to
// 768 kHz among its causes) from others.
inline constexpr MarkupMessage kMsgUnknownAudio{103, kMessageError,
                                                u"Unknown audio format in '%ls' (error 103)"};
// Only a warning, whereas a missing video track, code 49, is an error.
inline constexpr MarkupMessage kMsgAudioTrackNotAvailable{101, kMessageWarning,
                                                          u"Audio track not available in '%ls'"};
// A sound file that was opened but holds no byte.
inline constexpr MarkupMessage kMsgEmptyAudio{1016, kMessageError,
                                              u"'%ls' is an empty file: it holds no sound"};
// The sound is not dropped: as the text says, it is used as an event sound instead of a stream.
inline constexpr MarkupMessage kMsgStreamDeviceSound{
    108, kMessageWarning, u"Stream type is not possible in Flash Lite audio - using event"};
// Codes 109, 110 and 111 differ only in the encoding that was asked for: RAW, ADPCM or MP3. In
// each case the sound keeps its native encoding, and the argument names the file.
inline constexpr MarkupMessage kMsgRawNotSupported{
    109, kMessageWarning, u"RAW encoding not supported in '%ls' - using native encoding"};
inline constexpr MarkupMessage kMsgAdpcmNotSupported{
    110, kMessageWarning, u"ADPCM encoding not supported in '%ls' - using native encoding"};
inline constexpr MarkupMessage kMsgMp3NotSupported{
    111, kMessageWarning, u"MP3 encoding not supported in '%ls' - using native encoding"};
inline constexpr MarkupMessage kMsgStreamInButton{
    112, kMessageWarning, u"Streaming audio is not possible inside a button"};
// The texts name ParseAudio1 and ParseAudio2 and not the tag, so a search by tag name does not
// find them.
inline constexpr MarkupMessage kMsgOutOfMemoryAudio1{1000, kMessageError,
                                                     u"Out of memory (ParseAudio1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryAudio2{1000, kMessageError,
                                                     u"Out of memory (ParseAudio2)"};

// A sound or video file that ends before its header says; what was read is kept.
inline constexpr MarkupMessage kMsgMediaCutShort{
    1015, kMessageWarning, u"'%ls' is cut short: the file ends before its header says"};

// Video tag.
inline constexpr MarkupMessage kMsgUnknownMediaType{17, kMessageError,
                                                    u"Unknown media type in '%ls'"};
inline constexpr MarkupMessage kMsgErrorReading{21, kMessageError, u"Error reading '%ls'"};
// Code 49 means that there is no video track, code 50 that the video has no frames. The first is
// an error, the second a warning.
inline constexpr MarkupMessage kMsgVideoTrackNotAvailable{49, kMessageError,
                                                          u"Video track not available in '%ls'"};
inline constexpr MarkupMessage kMsgVideoNoFrames{50, kMessageWarning,
                                                 u"Video has no frames in '%ls'"};
// The number 16000 is written into the text and not passed as an argument. If the limit of the
// encoder changes, this text does not follow by itself.
inline constexpr MarkupMessage kMsgVideoFrameLimit{51, kMessageWarning,
                                                   u"Can only encode up to 16000 frames of video"};
inline constexpr MarkupMessage kMsgVideoMemoryInClip{
    52, kMessageWarning, u"Memory optimized encoding not possible inside MovieClips"};
inline constexpr MarkupMessage kMsgVideoInButton{99, kMessageError,
                                                 u"<Video> tag not allowed inside a button"};
inline constexpr MarkupMessage kMsgVideoSrcRequired{100, kMessageError,
                                                    u"Parameter src is required in tag <Video>"};
// Shares code 103 with kMsgUnknownAudio of the sound tags, but the text differs and does not
// repeat the code.
inline constexpr MarkupMessage kMsgVideoUnknownAudio{103, kMessageError,
                                                     u"Unknown audio format in format in '%ls'"};
// Codes 104 to 106 are the video counterparts of 109 to 111. Their texts promise no fall back to
// the native encoding.
inline constexpr MarkupMessage kMsgVideoRawNotSupported{104, kMessageWarning,
                                                        u"RAW encoding not supported in '%ls'"};
inline constexpr MarkupMessage kMsgVideoAdpcmNotSupported{105, kMessageWarning,
                                                          u"ADPCM encoding not supported in '%ls'"};
inline constexpr MarkupMessage kMsgVideoMp3NotSupported{106, kMessageWarning,
                                                        u"MP3 encoding not supported in '%ls'"};
// An FLV video codec that SWF video tags cannot carry.
inline constexpr MarkupMessage kMsgVideoCodecNotSupported{107, kMessageError,
                                                          u"Video codec %u not supported in '%ls'"};
// Two pairs of texts keep the audio part of the Video tag apart from the loading of FLV files; all
// four share the code 1000.
inline constexpr MarkupMessage kMsgOutOfMemoryVideoAudio1{1000, kMessageError,
                                                          u"Out of memory (ParseVideo-Audio1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryVideoAudio2{1000, kMessageError,
                                                          u"Out of memory (ParseVideo-Audio2)"};
inline constexpr MarkupMessage kMsgOutOfMemoryLoadVideoFlv1{1000, kMessageError,
                                                            u"Out of memory (LoadVideoFLV1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryLoadVideoFlv2{1000, kMessageError,
                                                            u"Out of memory (LoadVideoFLV2)"};

// Data-driven tags: AutoMedia, the older Chart tag and _Chart.
inline constexpr MarkupMessage kMsgAutoMediaNeedsDataSet{
    65, kMessageError, u"DataSet attribute must be defined on <AutoMedia...> tag"};
// Code 65 means that the attribute is missing, code 66 that it names a data set that does not
// exist. Neither text quotes the name, unlike code 72 of the chart.
inline constexpr MarkupMessage kMsgAutoMediaDataSetNotFound{
    66, kMessageError, u"DataSet not found on <AutoMedia...> tag"};
inline constexpr MarkupMessage kMsgAutoMediaNoTag{
    67, kMessageError, u"Tag is not defined on <AutoMedia...> tag. Skipping..."};
// Four attributes can supply the source, and a default for one of them is enough. As with code 67,
// the text announces that the tag is skipped.
inline constexpr MarkupMessage kMsgAutoMediaNoSource{
    68, kMessageError,
    u"One of the atributes (id, Src, imageSrc or movieSrc), or its defaults, must be defined on "
    u"<AutoMedia...> tag. Skipping..."};
// The default is spelled out in the text, so a change of the default chart type has to be made
// here as well.
inline constexpr MarkupMessage kMsgChartNoType{
    69, kMessageWarning,
    u"Type attribute must be defined on <Chart...> command. Using default Type \"column\" instead"};
inline constexpr MarkupMessage kMsgChartNoDirectory{
    70, kMessageError, u"Chart definition directory does not exist: '%ls'"};
inline constexpr MarkupMessage kMsgChartNeedsDataSet{
    71, kMessageError, u"DataSet attribute must be defined on <Chart...> tag"};
// Quotes the data set name, which makes a misspelt name visible in the log; code 71 is for a name
// that was not given.
inline constexpr MarkupMessage kMsgChartDataSetNotFound{72, kMessageError,
                                                        u"DataSet '%ls' not found"};
inline constexpr MarkupMessage kMsgChartNeedsValueColumn{
    73, kMessageError, u"ValueColumn attribute must be defined on <Chart...> tag"};
// Code 74 is shared by the value and the label column, and the text tells them apart. Missing
// attributes have separate codes, 73 and 75.
inline constexpr MarkupMessage kMsgChartBadValueColumn{
    74, kMessageError, u"ValueColumn '%ls' is not a valid dataset column"};
inline constexpr MarkupMessage kMsgChartBadLabelColumn{
    74, kMessageError, u"LabelColumn '%ls' is not a valid dataset column"};
inline constexpr MarkupMessage kMsgChartNeedsLabelColumn{
    75, kMessageError, u"LabelColumn attribute must be defined on <Chart...> tag"};
// The comparison is strict: equal steps, such as 5 and 5, break the rule too.
inline constexpr MarkupMessage kMsgChartMinStep{
    76, kMessageError, u"Min Step parameter must be less than the Max Step parameter"};
// The colour, tooltip and URL columns give warnings, codes 77 to 79, while a bad value or label
// column is an error.
inline constexpr MarkupMessage kMsgChartBadColorColumn{
    77, kMessageWarning, u"ColorColumn is not a valid dataset column"};
inline constexpr MarkupMessage kMsgChartBadTooltipColumn{
    78, kMessageWarning, u"ToolTipColumn is not a valid dataset column"};
inline constexpr MarkupMessage kMsgChartBadUrlColumn{79, kMessageWarning,
                                                     u"UrlColumn is not a valid dataset column"};
inline constexpr MarkupMessage kMsgChartBadAngle{80, kMessageWarning,
                                                 u"Invalid value for param threeDAngle"};
// The chart form of kMsgCouldNotSetVariable; a failure to expand text afterwards is code 82, as
// 142 is for injection.
inline constexpr MarkupMessage kMsgChartSetVariable{81, kMessageError,
                                                    u"Could not set <Chart> Quenvar variable"};
inline constexpr MarkupMessage kMsgChartExpanding{82, kMessageError,
                                                  u"Problems expanding text on <Chart...> tag"};
// For a definition file; a definition directory that does not exist is code 70.
inline constexpr MarkupMessage kMsgChartFileNotFound{83, kMessageError,
                                                     u"Chart definition file '%ls' not found"};
// Three texts share code 84 and take the same arguments: the column name as a wide string, then
// the row as an unsigned int. Only this one says that the value is skipped.
inline constexpr MarkupMessage kMsgChartValueSkipped{
    84, kMessageWarning, u"Could not read DataSet value for column '%ls' on row %u - skipping..."};
inline constexpr MarkupMessage kMsgChartValueUnreadable{
    84, kMessageWarning, u"Could not read DataSet value for column '%ls' on row %u"};
inline constexpr MarkupMessage kMsgChartValueUnreadableRow{
    84, kMessageWarning, u"Could not read DataSet value for column '%ls', row %u"};
inline constexpr MarkupMessage kMsgOutOfMemoryAutoMedia{1000, kMessageError,
                                                        u"Out of memory (AutoMedia)"};
inline constexpr MarkupMessage kMsgOutOfMemoryChart1{1000, kMessageError,
                                                     u"Out of memory (Chart1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryChart2{1000, kMessageError,
                                                     u"Out of memory (Chart2)"};
inline constexpr MarkupMessage kMsgOutOfMemoryCalcTextBounds{1000, kMessageError,
                                                             u"Out of Memory (CalcTextBounds)"};
inline constexpr MarkupMessage kMsgAutoMediaCompile{1000, kMessageError,
                                                    u"Error doing ParseMMLMedia"};
// Code 1004 stands for generated markup that did not compile. The injection tag uses it with the
// same text, so the code and text alone do not show which tag it was.
inline constexpr MarkupMessage kMsgChartCompile{1004, kMessageError,
                                                u"Error doing ParseMMLMedia\n"};
// For a metatype that is not known at all; one that ElementDef does not support is code 405. Both
// quote the metatype.
inline constexpr MarkupMessage kMsgUnknownMetatype{401, kMessageError, u"Unknown metatype '%ls'"};
inline constexpr MarkupMessage kMsgMetatypeRequired{402, kMessageError,
                                                    u"Metatype attribute must be defined"};
// Codes 403 and 404 are two stages of one attribute: the location was not found, or its file could
// not be loaded. Only the second names the file.
inline constexpr MarkupMessage kMsgElementSrcNotFound{
    403, kMessageError, u"Location specified on the elementSrc attribute was not found"};
inline constexpr MarkupMessage kMsgElementSrcNotLoaded{404, kMessageError,
                                                       u"Could not load elementSrc file '%ls'"};
inline constexpr MarkupMessage kMsgMetatypeNotSupported{
    405, kMessageError, u"Metatype '%ls' is not supported by <ElementDef>"};
// Missing and not found are separate codes here too, 406 and 407, and only the second has a name
// to quote.
inline constexpr MarkupMessage kMsgDataSetRequired{406, kMessageError,
                                                   u"DataSet attribute must be defined"};
inline constexpr MarkupMessage kMsgDataSetNotFound{407, kMessageError, u"DataSet '%ls' not found"};
// Three faults of one attribute are kept apart: 408 when it is absent, 409 when it names a column
// that the data set lacks, 410 when it is present but lists no column name.
inline constexpr MarkupMessage kMsgValueColumnRequired{408, kMessageError,
                                                       u"ValueColumn attribute must be defined"};
inline constexpr MarkupMessage kMsgValueColumnInvalid{
    409, kMessageError, u"ValueColumn '%ls' is not a valid dataset column"};
inline constexpr MarkupMessage kMsgValueColumnEmpty{
    410, kMessageError, u"ValueColumn attribute must have at least one column name"};
// Takes the column name and then the row, in the same order as the messages of code 84.
inline constexpr MarkupMessage kMsgValueUnreadable{
    411, kMessageWarning, u"Could not read DataSet value for column '%ls' on row %u"};
// Equal limits are refused as well: a minimum of 10 with a maximum of 10 leaves the axis without a
// range.
inline constexpr MarkupMessage kMsgAxisMinNotBelowMax{
    412, kMessageError, u"Minimum value for the value axis must be smaller than maximum value"};
// A separate rule from code 412: a range from -5 to 0 is in order, yet its maximum is not
// positive.
inline constexpr MarkupMessage kMsgAxisMaxNotPositive{
    413, kMessageError, u"The maximum value for the value axis must be positive"};
// Codes 414 and 415 split frameSrc as 403 and 404 split elementSrc: location first, then loading.
inline constexpr MarkupMessage kMsgFrameSrcNotFound{
    414, kMessageError, u"Location specified on the frameSrc attribute was not found"};
inline constexpr MarkupMessage kMsgFrameSrcNotLoaded{415, kMessageError,
                                                     u"Could not load frameSrc file '%ls'"};
// The column is required because an axis is to be drawn, as the text says.
inline constexpr MarkupMessage kMsgIndepColumnRequired{
    416, kMessageError, u"The IndepColumn attribute must be defined, since axis will be draw"};
// From here to code 428 each section of a chart definition has a code of its own. The code alone
// therefore shows which section failed to expand, and a new section needs another code.
inline constexpr MarkupMessage kMsgExpandingPre{417, kMessageError,
                                                u"Problems expanding frame <Pre>"};
inline constexpr MarkupMessage kMsgExpandingBase{418, kMessageError, u"Problems expanding <Base>"};
inline constexpr MarkupMessage kMsgExpandingBackground{419, kMessageError,
                                                       u"Problems expanding <Background>"};
inline constexpr MarkupMessage kMsgExpandingIndep{420, kMessageError,
                                                  u"Problems expanding <Indep>"};
inline constexpr MarkupMessage kMsgExpandingInit{421, kMessageError, u"Problems expanding <Init>"};
// Belongs to the section that combines value label, link and tooltip. The parts have codes of
// their own: 423 for link and tooltip, 424 for the value label.
inline constexpr MarkupMessage kMsgExpandingEscaped{
    422, kMessageError, u"Problems expanding <ValueLabelLinkAndTooltip>"};
inline constexpr MarkupMessage kMsgExpandingLinkAndTooltip{423, kMessageError,
                                                           u"Problems expanding <LinkAndTooltip>"};
inline constexpr MarkupMessage kMsgExpandingValueLabel{424, kMessageError,
                                                       u"Problems expanding <ValueLabel>"};
inline constexpr MarkupMessage kMsgExpandingElement{425, kMessageError,
                                                    u"Problems expanding <Element>"};
inline constexpr MarkupMessage kMsgExpandingPost{426, kMessageError, u"Problems expanding <Post>"};
inline constexpr MarkupMessage kMsgExpandingLegendBackground{
    427, kMessageError, u"Problems expanding <LegendBackground>"};
inline constexpr MarkupMessage kMsgExpandingLegendElement{428, kMessageError,
                                                          u"Problems expanding <LegendElement>"};
// The third source attribute with a pair of codes, 429 for the location and 430 for the file; 431
// then covers the expansion of the plugin definition.
inline constexpr MarkupMessage kMsgPluginSrcNotFound{
    429, kMessageError, u"Location specified on the pluginSrc attribute was not found"};
inline constexpr MarkupMessage kMsgPluginSrcNotLoaded{430, kMessageError,
                                                      u"Could not load pluginSrc file '%ls'"};
inline constexpr MarkupMessage kMsgExpandingPluginDef{431, kMessageError,
                                                      u"Problems expanding <PluginDef>"};
// The number after the colon is the only difference between the three texts, so it must stay
// unique within this group.
inline constexpr MarkupMessage kMsgOutOfMemoryChartValue{1000, kMessageError,
                                                         u"Out of memory (_Chart: 1)"};
inline constexpr MarkupMessage kMsgOutOfMemoryChartClip{1000, kMessageError,
                                                        u"Out of memory (_Chart: 2)"};
inline constexpr MarkupMessage kMsgOutOfMemoryChartAdd{1000, kMessageError,
                                                       u"Out of memory (_Chart: 3)"};
// Has the code 1004 of the other compile failures, but the suffix in brackets shows that the
// markup came from this chart tag.
inline constexpr MarkupMessage kMsgChartDefinitionCompile{1004, kMessageError,
                                                          u"Error doing ParseMMLMedia (_Chart)"};
// Separate from 1004: the fault lies in placing the chart and not in compiling its markup.
inline constexpr MarkupMessage kMsgChartPlace{1005, kMessageError, u"Error placing _Chart"};
// Fault guards of the chart expansion.
inline constexpr MarkupMessage kMsgAxisMarksCapped{432, kMessageWarning,
                                                   u"Too many value axis marks: %u used"};

}  // namespace quenvar
