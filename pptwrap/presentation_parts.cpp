/*
 * Turns one PNG picture and its pixel geometry into the named parts of a one-slide presentation.
 * The XML parts are constant templates that PresentationParts passes through Fill, which puts the
 * XML declaration in front and replaces placeholders such as {CX}; Emu supplies the measures. The
 * PNG bytes bypass Fill and go in unchanged. The templates refer to one another by part name and
 * by relationship id, so a name or id changed in one place has to change in the content types, the
 * relationship parts and the list in PresentationParts together.
 */
#include "pptwrap/presentation_parts.h"

#include <string_view>

namespace plotvane {
namespace {

// 914400 EMU to the inch / 96 pixels to the inch = 9525. The 64-bit type makes the product in Emu
// 64-bit too: a 32-bit one would overflow beyond 225,465 pixels.
constexpr std::int64_t kEmuPerPixel = 9525;

// Fill writes this at the start of each part it makes, so a template must not carry a declaration
// of its own: XML allows it only once, at the very beginning.
constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Declares the prefixes a, r and p for the templates with {NS} in their root element. The
// relationship parts, the content types, the properties and the theme declare their own namespaces
// instead.
constexpr std::string_view kNamespaces =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// Gives each part its type: by extension through Default, or by full name through Override, which
// wins over Default. The names here start with a slash, while those in PresentationParts do not.
// The picture and the .rels parts need only their extension; another XML part with a type of its
// own needs an Override, or it counts as plain application/xml.
constexpr std::string_view kContentTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Default Extension="png" ContentType="image/png"/>
<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>
<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"/>
<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"/>
<Override PartName="/ppt/slides/slide1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>
<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>
</Types>)";

// The entry point of the package: a reader finds the presentation through rId1 here, not by its
// path. The targets are relative to the package root.
constexpr std::string_view kPackageRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="ppt/presentation.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>
</Relationships>)";

// The same for every presentation: the title does not come from the movie.
constexpr std::string_view kCoreProperties =
    R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<dc:title>Chart</dc:title><dc:creator>Plotvane Builder</dc:creator>
</cp:coreProperties>)";

// The slide count is fixed and has to agree with the single p:sldId in kPresentation.
constexpr std::string_view kAppProperties =
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">
<Application>Plotvane Builder</Application><Slides>1</Slides>
</Properties>)";

// {NS} the namespaces, {CX} {CY} the slide size in EMU.
constexpr std::string_view kPresentation = R"(<p:presentation {NS} saveSubsetFonts="1">
<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>
<p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst>
<p:sldSz cx="{CX}" cy="{CY}"/>
<p:notesSz cx="6858000" cy="9144000"/>
</p:presentation>)";

// kPresentation names rId1 (the master) and rId2 (the slide) in its r:id attributes, so these two
// ids must match it; the theme is found by its relationship type alone. The targets are relative
// to ppt/, the folder of presentation.xml.
constexpr std::string_view kPresentationRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster" Target="slideMasters/slideMaster1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide1.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>
</Relationships>)";

// The empty group every shape tree starts with.
constexpr std::string_view kTreeStart =
    R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>)"
    R"(<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/>)"
    R"(<a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>)";

// The master carries the background, the colour map and the list of layouts, here just one. The
// layout's id 2147483649 is one above the master's 2147483648 in kPresentation: masters and
// layouts share one range of ids, and no two may be equal. The background reference 1001 picks the
// first entry of bgFillStyleLst in kTheme, coloured with bg1, which the map turns into lt1, white.
constexpr std::string_view kSlideMaster = R"(<p:sldMaster {NS}>
<p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg><p:spTree>{TREE}</p:spTree></p:cSld>
<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>
<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst>
<p:txStyles><p:titleStyle/><p:bodyStyle/><p:otherStyle/></p:txStyles>
</p:sldMaster>)";

// rId1 is the id used in the master's sldLayoutIdLst. The targets climb with "../" because they
// start from ppt/slideMasters/.
constexpr std::string_view kSlideMasterRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout" Target="../slideLayouts/slideLayout1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="../theme/theme1.xml"/>
</Relationships>)";

// A blank layout with an empty shape tree: it adds nothing to the slide, which therefore shows the
// picture alone. Its colours are the master's, through masterClrMapping.
constexpr std::string_view kSlideLayout = R"(<p:sldLayout {NS} type="blank" preserve="1">
<p:cSld name="Blank"><p:spTree>{TREE}</p:spTree></p:cSld>
<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>
</p:sldLayout>)";

// The way back from the layout to its master. The two refer to each other, the slide refers only
// to the layout, and so reaches the master and the theme through it.
constexpr std::string_view kSlideLayoutRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster" Target="../slideMasters/slideMaster1.xml"/>
</Relationships>)";

// {X} {Y} the picture's offset, {CX} {CY} its size, {TIMING} the click effect or nothing.
constexpr std::string_view kSlide = R"(<p:sld {NS}>
<p:cSld><p:spTree>{TREE}
<p:pic><p:nvPicPr><p:cNvPr id="2" name="Chart" descr="Chart"/><p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>
<p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>
<p:spPr><a:xfrm><a:off x="{X}" y="{Y}"/><a:ext cx="{CX}" cy="{CY}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>
</p:spTree></p:cSld>
<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>{TIMING}
</p:sld>)";

// rId2 is the id in the slide's r:embed attribute; without a match the picture frame has no image
// to show. The target must stay equal to the name of the PNG part in PresentationParts.
constexpr std::string_view kSlideRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout" Target="../slideLayouts/slideLayout1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/image1.png"/>
</Relationships>)";

// The picture (shape 2) appears on the first click: an "Appear" entrance effect in the main
// sequence.
constexpr std::string_view kAppearOnClick = R"(
<p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" restart="never" nodeType="tmRoot"><p:childTnLst>
<p:seq concurrent="1" nextAc="seek"><p:cTn id="2" dur="indefinite" nodeType="mainSeq"><p:childTnLst>
<p:par><p:cTn id="3" fill="hold"><p:stCondLst><p:cond delay="indefinite"/></p:stCondLst><p:childTnLst>
<p:par><p:cTn id="4" fill="hold"><p:stCondLst><p:cond delay="0"/></p:stCondLst><p:childTnLst>
<p:par><p:cTn id="5" presetID="1" presetClass="entr" presetSubtype="0" fill="hold" nodeType="clickEffect"><p:stCondLst><p:cond delay="0"/></p:stCondLst><p:childTnLst>
<p:set><p:cBhvr><p:cTn id="6" dur="1" fill="hold"><p:stCondLst><p:cond delay="0"/></p:stCondLst></p:cTn><p:tgtEl><p:spTgt spid="2"/></p:tgtEl><p:attrNameLst><p:attrName>style.visibility</p:attrName></p:attrNameLst></p:cBhvr><p:to><p:strVal val="visible"/></p:to></p:set>
</p:childTnLst></p:cTn></p:par>
</p:childTnLst></p:cTn></p:par>
</p:childTnLst></p:cTn></p:par>
</p:childTnLst></p:cTn>
<p:prevCondLst><p:cond evt="onPrev" delay="0"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:prevCondLst>
<p:nextCondLst><p:cond evt="onNext" delay="0"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:nextCondLst></p:seq>
</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>)";

// The colours dk1 to folHlink are the names that the master's clrMap points to. The format scheme
// has three entries in each of its lists, the least the schema accepts, which is why equal fills
// are repeated; phClr stands for the colour of whatever refers to the style.
constexpr std::string_view kTheme =
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Plotvane">
<a:themeElements>
<a:clrScheme name="Plotvane">
<a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>
<a:dk2><a:srgbClr val="1F2A44"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>
<a:accent1><a:srgbClr val="F0B400"/></a:accent1><a:accent2><a:srgbClr val="1E6C0B"/></a:accent2>
<a:accent3><a:srgbClr val="00488C"/></a:accent3><a:accent4><a:srgbClr val="332600"/></a:accent4>
<a:accent5><a:srgbClr val="D84000"/></a:accent5><a:accent6><a:srgbClr val="434C43"/></a:accent6>
<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink>
</a:clrScheme>
<a:fontScheme name="Plotvane">
<a:majorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>
<a:minorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>
</a:fontScheme>
<a:fmtScheme name="Plotvane">
<a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst>
<a:lnStyleLst><a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="19050"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>
<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>
<a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst>
</a:fmtScheme>
</a:themeElements>
</a:theme>)";

// The template with every "{KEY}" replaced by its value.
std::string Fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
    // The result starts with the declaration, so even a template without placeholders gains it
    // here.
    std::string out(kXmlDeclaration);
    // Only a guess to save reallocations: 256 bytes for what the values add. Longer values, such
    // as the timing block, make the string grow as usual.
    out.reserve(out.size() + text.size() + 256);
    // Each round copies the text before one placeholder, then its value, and cuts both off the
    // view. With CX = 3048000, `cx="{CX}" cy=` gives `cx="` and `3048000`, and `" cy=` is left for
    // the next round.
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        // Without an opening brace `close` becomes npos as well, so the one test below covers both
        // a missing "{" and a "{" that is never closed.
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(text.substr(0, open));
        // The name between the braces, without them: "CX" for "{CX}".
        const std::string_view key = text.substr(open + 1, close - open - 1);
        bool known = false;
        for (const auto& [name, value] : values) {
            if (name == key) {
                // The value goes straight to the output and is not searched again, so braces in it
                // stay as they are. It is not escaped either: {NS}, {TREE} and {TIMING} rely on
                // that to insert markup, and a value of plain text would have to arrive escaped.
                out.append(value);
                known = true;
                break;
            }
        }
        // An unknown key stays in the output with its braces. A misspelt placeholder thus shows up
        // in the part instead of vanishing.
        if (!known) out.append(text.substr(open, close - open + 1));
        text.remove_prefix(close + 1);
    }
    // What follows the last placeholder, or the whole template when it has none.
    out.append(text);
    return out;
}

// Pixels as the decimal EMU text of the XML attributes: 320 gives "3048000", 240 gives "2286000".
// A negative offset keeps its minus sign.
std::string Emu(std::int32_t pixels) {
    return std::to_string(pixels * kEmuPerPixel);
}

}  // namespace

// Takes the picture's numbers as they come, without checking them: size and position have to be
// sensible before the call. The order of the list is the order in the ZIP file, since PackParts
// keeps it.
std::vector<PackagePart> PresentationParts(const SlidePicture& picture) {
    const std::string ns(kNamespaces), tree(kTreeStart);
    std::vector<PackagePart> parts;
    parts.push_back({"[Content_Types].xml", Fill(kContentTypes, {})});
    parts.push_back({"_rels/.rels", Fill(kPackageRelationships, {})});
    parts.push_back({"docProps/core.xml", Fill(kCoreProperties, {})});
    parts.push_back({"docProps/app.xml", Fill(kAppProperties, {})});
    // The slide gets the size of the picture, so at offset (0, 0) the picture covers it exactly;
    // any other offset pushes part of it over the edge.
    parts.push_back({"ppt/presentation.xml",
                     Fill(kPresentation,
                          {{"NS", ns}, {"CX", Emu(picture.width)}, {"CY", Emu(picture.height)}})});
    parts.push_back({"ppt/_rels/presentation.xml.rels", Fill(kPresentationRelationships, {})});
    parts.push_back(
        {"ppt/slideMasters/slideMaster1.xml", Fill(kSlideMaster, {{"NS", ns}, {"TREE", tree}})});
    parts.push_back(
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels", Fill(kSlideMasterRelationships, {})});
    parts.push_back(
        {"ppt/slideLayouts/slideLayout1.xml", Fill(kSlideLayout, {{"NS", ns}, {"TREE", tree}})});
    parts.push_back(
        {"ppt/slideLayouts/_rels/slideLayout1.xml.rels", Fill(kSlideLayoutRelationships, {})});
    // {TIMING} must always have a value, if only an empty one: left out of the list, Fill would
    // write the literal "{TIMING}" into the slide.
    parts.push_back({"ppt/slides/slide1.xml",
                     Fill(kSlide, {{"NS", ns},
                                   {"TREE", tree},
                                   {"X", Emu(picture.left)},
                                   {"Y", Emu(picture.top)},
                                   {"CX", Emu(picture.width)},
                                   {"CY", Emu(picture.height)},
                                   {"TIMING", picture.appearOnClick ? std::string(kAppearOnClick)
                                                                    : std::string()}})});
    parts.push_back({"ppt/slides/_rels/slide1.xml.rels", Fill(kSlideRelationships, {})});
    parts.push_back({"ppt/theme/theme1.xml", Fill(kTheme, {})});
    // PNG data is compressed already.
    parts.push_back(
        {"ppt/media/image1.png", std::string(picture.png.begin(), picture.png.end()), false});
    return parts;
}

}  // namespace plotvane
