/*
 * Reads tags, attributes and text out of one UTF-16 document by offsets, without building a tree.
 * ScanTag is the base: it finds the next tag through FindTagStart, walks its attributes to reach
 * the closing '>' and fills a cursor; SeekTag, FindEndTag and NextElement are loops over it that
 * decide which cursor ends up on top of the stack. The getters then cut text from the document
 * relative to the top cursor and decode it on the way out. Cursors, the attribute index, the kept
 * spans, the last-quote offsets and the line breaks hold offsets into the current document, so a
 * load drops them all before it takes new text.
 */
#include "engine/core/markup_reader.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "engine/core/char_case.h"
#include "engine/core/code_pages.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/core/text_file.h"
#include "engine/core/unit_search.h"

namespace quenvar {

namespace {

constexpr std::u16string_view kCdataOpen = u"<![CDATA[";
constexpr std::u16string_view kCdataClose = u"]]>";
constexpr std::u16string_view kCommentOpen = u"<!--";
constexpr std::u16string_view kCommentClose = u"-->";
constexpr std::size_t kMaxNameLength = kMarkupNameUnits - 1;

// A 0 unit is not a blank, so it neither separates attributes nor ends a name.
bool IsBlank(char16_t c) {
    return c >= 1 && c <= 32;
}

bool EndsTagName(char16_t c) {
    return IsBlank(c) || c == u'/' || c == u'>';
}

bool EndsAttributeName(char16_t c) {
    return IsBlank(c) || c == u'=' || c == u'/' || c == u'>';
}

// A name cut to the cursor's limit, terminated, for the 0-terminated comparison helpers.
std::array<char16_t, kMarkupNameUnits> CutName(std::u16string_view name) {
    std::array<char16_t, kMarkupNameUnits> cut{};
    std::copy_n(name.begin(), std::min(name.size(), kMaxNameLength), cut.begin());
    return cut;
}

// The bit of a folded unit in the set of first units of a tag's attribute names.
std::uint64_t FirstUnitBit(char16_t folded) {
    return std::uint64_t{1} << (folded & 63u);
}

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// `b`.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return CharToLowerW(x) == CharToLowerW(y);
           });
}

// Whether the end tag's name (after its '/') closes the element `open`. End-tag names lose one
// unit to the '/' when cut, so a cut end name closes every element it begins.
bool EndTagCloses(std::u16string_view endName, std::u16string_view open) {
    if (endName.size() == kMaxNameLength - 1) open = open.substr(0, endName.size());
    return EqualNoCase(endName, open);
}

void DecodeEntitiesInto(std::u16string_view raw, std::u16string& out) {
    // Only a reference changes the text, and only a 0 unit ends it early: a script body, with
    // its '<' but no '&', is appended as it is.
    if (std::none_of(raw.begin(), raw.end(), [](char16_t c) { return c == u'&' || c == 0; })) {
        out.append(raw);
        return;
    }
    // DecodeEntitiesW rewrites a 0-terminated buffer in place, so it gets a copy, never the
    // document. Appending through c_str() takes the result up to its terminator, however much
    // shorter it has become.
    std::u16string piece(raw);
    DecodeEntitiesW(piece.data());
    out.append(piece.c_str());
}

// Whether decoding can change the text: it holds a reference, a 0 unit (which would end the
// decoded text) or what may open a comment or CDATA section ("<!"): one pass over a script
// body, whose many '<' open neither.
bool NeedsDecoding(std::u16string_view text) {
    // Most attribute values are a few units, shorter than one step of the block search.
    constexpr std::size_t kShortText = 16;
    if (text.size() < kShortText) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c == u'&' || c == 0 || (c == u'<' && i + 1 < text.size() && text[i + 1] == u'!'))
                return true;
        }
        return false;
    }
    for (std::size_t at = FindUnits(text, 0, u'&', 0, u'<'); at != std::u16string_view::npos;
         at = FindUnits(text, at + 1, u'&', 0, u'<')) {
        // A '<' counts only when '!' follows it; '&' and 0 count at once. Going on from `at + 1`
        // keeps this a single pass.
        if (text[at] != u'<' || (at + 1 < text.size() && text[at + 1] == u'!')) return true;
    }
    return false;
}

// Entities are decoded only outside CDATA sections, so an escaped "&lt;!--" in user text stays
// text and a CDATA section keeps its content exactly as written.
std::u16string DecodeMarkupText(std::u16string_view text) {
    // Most values are their own decoding.
    if (!NeedsDecoding(text)) return std::u16string(text);
    std::u16string out;
    std::size_t plainStart = 0;
    std::size_t pos = 0;
    while ((pos = text.find(u'<', pos)) != std::u16string_view::npos) {
        const std::u16string_view rest = text.substr(pos);
        const bool comment = rest.starts_with(kCommentOpen);
        const bool cdata = !comment && rest.starts_with(kCdataOpen);
        if (!comment && !cdata) {
            ++pos;
            continue;
        }
        const std::size_t open = comment ? kCommentOpen.size() : kCdataOpen.size();
        // The search begins behind the opening mark so that the mark's own dashes cannot close it:
        // in "<!-->" the "-->" at offset 2 is not taken as the end.
        const std::size_t close = text.find(comment ? kCommentClose : kCdataClose, pos + open);
        // A section that does not close is no section: everything from `plainStart` on, its
        // opening mark included, is decoded as plain text below.
        if (close == std::u16string_view::npos) break;
        DecodeEntitiesInto(text.substr(plainStart, pos - plainStart), out);
        if (cdata) out.append(text.substr(pos + open, close - pos - open));
        // Both closing marks are three units long.
        pos = close + 3;
        plainStart = pos;
    }
    DecodeEntitiesInto(text.substr(plainStart), out);
    return out;
}

// Units are converted one at a time, so the result has as many characters as `text` has units, and
// a surrogate pair gives two.
std::string ToCP1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(static_cast<char>(UnicodeToCP1252Char(c, ' ')));
    return out;
}

using AttributeSpan = MarkupAttributeSpan;

// Reads the attributes of a tag in order from `pos` (inside the tag, after its name), calling
// `visit` for each attribute that has a value; `visit` returns true to stop. A quoted value runs
// to the next unit equal to its opening quote; one whose quote never closes (its offset is after
// `lastQuote(quote)`, the offset of the last such unit or -1) runs to the next '>'.
// An unquoted value ends at a blank or '>', leaving out a '/' just before the '>'. Returns the
// offset of the tag's closing '>', or -1 when the text ends first or `visit` stopped.
template <typename LastQuote, typename Visit>
std::int32_t WalkAttributes(std::u16string_view text, std::int32_t pos, LastQuote&& lastQuote,
                            Visit&& visit) {
    const auto size = static_cast<std::int32_t>(text.size());
    const auto skipBlanks = [&](std::int32_t p) {
        while (p < size && IsBlank(text[p])) ++p;
        return p;
    };
    // Each pass either returns or moves `pos` forward. It may start on a blank, a '/' or the '>'
    // that the pass before left unread, which is how the end of the tag is noticed in one place.
    for (;;) {
        pos = skipBlanks(pos);
        if (pos >= size) return -1;
        if (text[pos] == u'>') return pos;
        if (text[pos] == u'/') {
            ++pos;
            continue;
        }
        // A stray '=' gives a span with an empty name, which is still visited along with its
        // value; it also keeps the loop moving, as the '=' is consumed.
        AttributeSpan span;
        span.nameStart = pos;
        while (pos < size && !EndsAttributeName(text[pos])) ++pos;
        span.nameEnd = pos;
        std::int32_t p = skipBlanks(pos);
        // `pos` still stands at the end of the name, so the next pass carries on from there with
        // the blanks, the '/' or the '>'.
        if (p >= size || text[p] != u'=') continue;  // an attribute without a value
        p = skipBlanks(p + 1);
        if (p >= size) return -1;
        const char16_t quote = text[p];
        if (quote == u'"' || quote == u'\'') {
            const std::int32_t last = lastQuote(quote);
            span.valueStart = p + 1;
            // A quote of the same kind is known to lie behind `p`, so the find cannot fail and its
            // result needs no check.
            if (last > p) {
                span.valueEnd = static_cast<std::int32_t>(text.find(quote, p + 1));
                pos = span.valueEnd + 1;
            } else {
                const std::size_t close = text.find(u'>', p + 1);
                span.valueEnd =
                    close == std::u16string_view::npos ? size : static_cast<std::int32_t>(close);
                // `pos` stays on the '>' rather than after it, so the next pass returns it as the
                // end of the tag; at the end of the text that pass returns -1.
                pos = span.valueEnd;
            }
        } else {
            span.valueStart = p;
            while (p < size && !IsBlank(text[p]) && text[p] != u'>') ++p;
            span.valueEnd = p;
            // In "<a href=x/>" the value is "x", and "a=/>" has an empty value, while the inner
            // '/' of "a=b/c>" is kept. The test against valueStart makes sure that the unit before
            // `p` belongs to the value.
            if (p < size && text[p] == u'>' && p > span.valueStart && text[p - 1] == u'/') {
                --span.valueEnd;
            }
            pos = p;
        }
        // Stopping gives the same -1 as a text that ends too soon, so a caller whose `visit` can
        // stop must not read the result as the tag's end.
        if (visit(span)) return -1;
    }
}

}  // namespace

// The old document and the cursors go first, so a load that fails leaves an empty reader and not
// the former text. For the same reason `text` must not be a view of the reader's own copy, which
// is released before it would be read.
int MarkupReader::SetDocument(std::u16string_view text, bool inPlace) {
    FreeText();
    cursors_.clear();
    // Offsets are 32-bit; one unit of room keeps every end offset representable.
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    if (inPlace) {
        inPlaceText_ = text;
        inPlace_ = true;
    } else {
        try {
            text_.assign(text);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    return 1;
}

// The document is searched backwards once for each kind of quote and the answer is kept until
// FreeText. WalkAttributes can then tell an unclosed quote by one comparison, where a forward
// search would run to the end of the document for each such quote. -1 is a kept answer (there is
// none), unlike kQuoteNotSought.
std::int32_t MarkupReader::LastQuote(char16_t quote) const {
    std::int32_t& last = quote == u'"' ? lastDoubleQuote_ : lastSingleQuote_;
    if (last == kQuoteNotSought) {
        const std::size_t at = Document().rfind(quote);
        last = at == std::u16string_view::npos ? -1 : static_cast<std::int32_t>(at);
    }
    return last;
}

int MarkupReader::LoadText(std::u16string_view text) {
    return SetDocument(text, false);
}

int MarkupReader::LoadTextInPlace(std::u16string_view text) {
    return SetDocument(text, true);
}

// Each byte becomes one unit, so the size is known beforehand. When that buffer cannot be had, the
// reader is emptied here, because SetDocument, which would do it, is not reached.
int MarkupReader::LoadText8(std::string_view text) {
    std::u16string wide;
    try {
        wide.resize(text.size());
    } catch (const std::bad_alloc&) {
        FreeText();
        cursors_.clear();
        return 0;
    }
    // The cast to unsigned char matters where char is signed: bytes from 128 up would otherwise
    // arrive as negative numbers.
    std::transform(text.begin(), text.end(), wide.begin(),
                   [](char c) { return CP1252ToUnicodeChar(static_cast<unsigned char>(c), u' '); });
    return LoadText(wide);
}

// The loaded buffer lives only until this method returns, so the text must be copied by LoadText
// and not read in place. The length is passed along so that a 0 unit inside the file does not cut
// the document.
int MarkupReader::LoadFile(const char16_t* path) {
    std::size_t length = 0;
    std::unique_ptr<char16_t, MemDeleter> text(LoadTextFileW(path, &length));
    if (text == nullptr) {
        FreeText();
        cursors_.clear();
        return 0;
    }
    return LoadText(std::u16string_view(text.get(), length));
}

// Drops the document with everything worked out from it; an offset left over from the old text
// would be taken as valid for the next one. The cursor stack is not touched, so a caller that goes
// on using the reader clears it with ResetCursors, as the loads do themselves.
void MarkupReader::FreeText() {
    ForgetAttributeIndex();
    text_.clear();
    text_.shrink_to_fit();
    inPlaceText_ = {};
    inPlace_ = false;
    lastDoubleQuote_ = kQuoteNotSought;
    lastSingleQuote_ = kQuoteNotSought;
    lineBreaks_.clear();
    lineBreaks_.shrink_to_fit();
    lineBreaksFound_ = false;
}

int MarkupReader::PushCursor(const MarkupCursor* cursor) {
    if (cursor == nullptr) {
        if (cursors_.empty()) return 0;
        cursor = &cursors_.back();
    }
    MarkupCursor copy = *cursor;
    // A cursor from the caller may hold a name without a terminator, and Name() and CurrentName()
    // read up to the first 0.
    copy.name_.back() = 0;
    cursors_.push_back(copy);
    return 1;
}

int MarkupReader::PopCursor(MarkupCursor* out) {
    if (cursors_.empty()) return 0;
    if (out != nullptr) *out = cursors_.back();
    cursors_.pop_back();
    return 1;
}

// The cursors are exchanged by value, so a pointer taken to either stack place now shows the other
// cursor.
int MarkupReader::SwapTopCursors() {
    const std::size_t count = cursors_.size();
    if (count < 2) return 0;
    std::swap(cursors_[count - 1], cursors_[count - 2]);
    return 1;
}

// Makes TagEnd() one unit before the tag: with the tag at offset 10 the cursor becomes start 9,
// length 0, and a SeekTag from 9 meets the '<' at 10 again. A tag at 0 stays at 0. Until that scan
// replaces the cursor, its length of 0 makes attribute look-ups find nothing; its name and content
// flag are kept.
int MarkupReader::ReenterCursor() {
    if (cursors_.empty()) return 0;
    MarkupCursor& top = cursors_.back();
    top.tagStart_ = std::max(top.tagStart_ - 1, 0);
    top.tagLength_ = 0;
    top.attributesStart_ = top.tagStart_;
    return 1;
}

const char16_t* MarkupReader::CurrentName() const {
    return cursors_.empty() ? nullptr : cursors_.back().name_.data();
}

int MarkupReader::CurrentHasContent() const {
    return cursors_.empty() ? 0 : cursors_.back().hasContent_;
}

int MarkupReader::CurrentLine() const {
    return cursors_.empty() ? -1 : LineAt(cursors_.back().tagStart_);
}

int MarkupReader::LineAt(std::int32_t offset) const {
    const std::u16string_view text = Document();
    if (offset < 0 || static_cast<std::size_t>(offset) >= text.size()) return 0;
    if (!lineBreaksFound_) {
        lineBreaks_.clear();
        for (std::size_t i = FindUnits(text, 0, u'\r', u'\n', u'\n'); i != text.npos;
             i = FindUnits(text, i + 1, u'\r', u'\n', u'\n')) {
            lineBreaks_.push_back(static_cast<std::int32_t>(i));
            // Only the opposite unit completes a pair: CR LF is stepped over as one break, while
            // LF LF counts as two.
            const char16_t pair = text[i] == u'\r' ? u'\n' : u'\r';
            if (i + 1 < text.size() && text[i + 1] == pair) ++i;
        }
        lineBreaksFound_ = true;
    }
    return static_cast<int>(std::lower_bound(lineBreaks_.begin(), lineBreaks_.end(), offset) -
                            lineBreaks_.begin());
}

// `wanted` is compared as a prefix only, so "b" also stops at "<body"; ScanTag checks that the
// name ends there. `pos` must not be negative, as it is converted to an unsigned offset.
std::int32_t MarkupReader::FindTagStart(std::int32_t pos, std::u16string_view wanted) const {
    const std::u16string_view text = Document();
    for (;;) {
        const std::size_t lt = FindUnit(text, u'<', static_cast<std::size_t>(pos));
        if (lt == std::u16string_view::npos) return -1;
        const std::u16string_view rest = text.substr(lt);
        if (rest.starts_with(kCdataOpen) || rest.starts_with(kCommentOpen)) {
            const bool cdata = rest.starts_with(kCdataOpen);
            const std::size_t close = text.find(cdata ? kCdataClose : kCommentClose,
                                                lt + (cdata ? kCdataOpen : kCommentOpen).size());
            // An unclosed comment or CDATA section hides the rest of the document from the scan,
            // unlike in DecodeMarkupText, where it is kept as text.
            if (close == std::u16string_view::npos) return -1;
            pos = static_cast<std::int32_t>(close + 3);
            continue;
        }
        if (wanted.empty() || EqualNoCase(rest.substr(1, wanted.size()), wanted)) {
            return static_cast<std::int32_t>(lt);
        }
        pos = static_cast<std::int32_t>(lt + 1);
    }
}

int MarkupReader::ScanTag(std::int32_t start, const char16_t* tagName, MarkupCursor& out) const {
    const std::u16string_view text = Document();
    const auto size = static_cast<std::int32_t>(text.size());
    // An empty `tagName` works like a null one: any tag matches, end tags included.
    const std::u16string_view wanted = tagName == nullptr
                                           ? std::u16string_view()
                                           : std::u16string_view(tagName).substr(0, kMaxNameLength);
    std::int32_t pos = std::clamp(start, 0, size);
    for (;;) {
        const std::int32_t lt = FindTagStart(pos, wanted);
        if (lt < 0) return 0;
        const std::int32_t nameStart = lt + 1;
        if (!wanted.empty()) {
            const std::int32_t after = nameStart + static_cast<std::int32_t>(wanted.size());
            if (after >= size) return 0;
            // Looking for "b", the scan stopped at "<body": 'o' does not end a tag name, so the
            // search goes on behind the compared part.
            if (!EndsTagName(text[after])) {
                pos = after;
                continue;
            }
        }
        // The '/' of an end tag would end the name at once, so it is stepped over first; "</p>"
        // then gets the name "/p", by which the other methods recognise end tags.
        const bool endTag = nameStart < size && text[nameStart] == u'/';
        std::int32_t nameEnd = endTag ? nameStart + 1 : nameStart;
        while (nameEnd < size && !EndsTagName(text[nameEnd])) ++nameEnd;
        // The kept spans are disowned before they are overwritten; if the tag turns out to have no
        // '>', no cursor can match the half-filled list.
        scannedTagStart_ = -1;
        scannedSpans_.clear();
        const std::int32_t close =
            WalkAttributes(text, nameEnd, LastQuoteOf(), [this](const AttributeSpan& span) {
                scannedSpans_.push_back(span);
                return false;
            });
        // The text ended inside the tag. `out` has not been written yet, so the caller's cursor is
        // as it was.
        if (close < 0) return 0;

        out = MarkupCursor();
        out.name_ = CutName(text.substr(nameStart, nameEnd - nameStart));
        const char16_t first = out.name_[0];
        out.hasContent_ =
            endTag || first == u'?' || first == u'!' || text[close - 1] == u'/' ? 0 : 1;
        out.tagStart_ = lt;
        out.tagLength_ = close - lt + 1;
        // For "<b id=1>" at offset 0 the name ends at 2, so the attributes start at 3. In "<b>"
        // the name ends on the '>' itself, and the minimum keeps the start inside the tag, as
        // IsUsable demands.
        out.attributesStart_ = std::min(nameEnd + 1, close);
        // Walking from the attributes' start finds the same spans: the unit after the name is a
        // blank or '/', which the walk skips, or the closing '>'.
        scannedTagStart_ = out.tagStart_;
        scannedTagLength_ = out.tagLength_;
        scannedAttributesStart_ = out.attributesStart_;
        return 1;
    }
}

// Counts tags and does not compare names: a start tag with content adds one, an end tag takes one
// away, and the end tag met at a count of 1 is the answer. After the "<a>" of "<a><b></b></a>" the
// count goes to 2, back to 1, and "</a>" is taken. `cursor` is written only on success.
int MarkupReader::FindEndTag(MarkupCursor& cursor) const {
    if (!IsUsable(cursor)) return 0;
    int open = 1;
    MarkupCursor tag;
    std::int32_t pos = cursor.TagEnd();
    while (ScanTag(pos, nullptr, tag)) {
        if (tag.name_[0] == u'/') {
            if (open == 1) {
                cursor = tag;
                return 1;
            }
            --open;
        } else if (tag.hasContent_) {
            ++open;
        }
        pos = tag.TagEnd();
    }
    return 0;
}

// Scans on from the end of the top tag, whatever the nesting, and touches the stack only once a
// tag has matched. Replacing the top instead of pushing keeps the depth the same over a whole run
// of calls.
const MarkupCursor* MarkupReader::SeekTag(std::u16string* outName, const char16_t* tagName,
                                          const char16_t* attributeName,
                                          const char16_t* attributeValue, int noCase) {
    std::int32_t pos = cursors_.empty() ? 0 : cursors_.back().TagEnd();
    MarkupCursor tag;
    for (;;) {
        if (!ScanTag(pos, tagName, tag)) return nullptr;
        pos = tag.TagEnd();
        // The filter needs both the name and the value; with either one null, the first tag found
        // is accepted.
        if (attributeName == nullptr || attributeValue == nullptr) break;
        std::int32_t valueStart = 0;
        std::int32_t valueEnd = 0;
        if (!FindAttribute(tag, attributeName, &valueStart, &valueEnd)) continue;
        // The comparison is made on the decoded value, so `attributeValue` is given as plain text,
        // without entities.
        const std::u16string value =
            DecodeMarkupText(Document().substr(valueStart, valueEnd - valueStart));
        if (noCase ? EqualNoCase(value, attributeValue) : value == attributeValue) break;
    }
    if (cursors_.empty()) {
        cursors_.push_back(tag);
    } else {
        cursors_.back() = tag;
    }
    if (outName != nullptr) outName->assign(tag.Name());
    return &cursors_.back();
}

// The stack holds the open ancestors with the current element on top. In "<a><b/><c></c></a>"
// successive descending calls leave [a], [a, b], [a, c], then null with an empty stack; with a
// depth limit of 0 the last call stops at "</a>" and leaves [a]. Cursors popped before a null stay
// popped, and an empty stack means starting from the document's beginning, so a loop has to end at
// the first null.
const MarkupCursor* MarkupReader::NextElement(std::u16string* outName, int descend,
                                              int depthLimit) {
    const bool limited = depthLimit >= 0;
    // True when the top is the scope element itself: limit k names stack index k, which is the top
    // when the stack holds k + 1 cursors.
    const auto atLimit = [&] {
        return limited && cursors_.size() == static_cast<std::size_t>(depthLimit) + 1;
    };
    if (limited && cursors_.size() < static_cast<std::size_t>(depthLimit) + 1) return nullptr;
    std::int32_t pos = 0;
    if (!cursors_.empty()) {
        MarkupCursor& top = cursors_.back();
        // To descend, the top stays as the parent and the scan starts inside it. An element
        // without content has no inside, so it is left below even when `descend` is set.
        if (top.hasContent_ && descend) {
            pos = top.TagEnd();
        } else {
            // Leaving the element at the depth limit would walk out of the scope asked for.
            if (atLimit()) return nullptr;
            // A copy serves for the search, so the top is unchanged if no end tag is found, and
            // the position is read from it before the pop. An element without content ends with
            // its own tag.
            MarkupCursor end = top;
            if (top.hasContent_ && !FindEndTag(end)) return nullptr;
            pos = end.TagEnd();
            cursors_.pop_back();
        }
    }
    MarkupCursor tag;
    for (;;) {
        if (!ScanTag(pos, nullptr, tag)) return nullptr;
        pos = tag.TagEnd();
        const std::u16string_view name = tag.Name();
        // Whatever is not an end tag is handed out, so "<?...>" and "<!...>" tags appear as
        // elements without content.
        if (!name.starts_with(u'/')) {
            cursors_.push_back(tag);
            if (outName != nullptr) outName->assign(name);
            return &cursors_.back();
        }
        // An end tag must close the element on top; a stray or crossed one ends the walk instead
        // of being guessed around.
        if (cursors_.empty() || !EndTagCloses(name.substr(1), cursors_.back().Name())) {
            return nullptr;
        }
        // This is the end tag of the scope element, whose cursor is left on the stack for the
        // caller.
        if (atLimit()) return nullptr;
        cursors_.pop_back();
    }
}

// Since it moves by NextElement, the stack is changed by elements that do not match too, also when
// the result is null. An `attributeValue` without an `attributeName` is not looked at.
const MarkupCursor* MarkupReader::FindElement(std::u16string_view elementName,
                                              const char16_t* attributeName,
                                              const char16_t* attributeValue, int noCase,
                                              int depthLimit) {
    // Cursor names are cut when scanned, so the wanted name is cut alike; a longer one could
    // otherwise equal none of them.
    const auto wanted = CutName(elementName);
    while (const MarkupCursor* element = NextElement(nullptr, 1, depthLimit)) {
        if (!EqualNoCase(element->Name(), wanted.data())) continue;
        if (attributeName == nullptr) return element;
        // NextElement has just made this element the top, which is the tag that GetAttribute
        // reads.
        const std::optional<std::u16string> value = GetAttribute(attributeName);
        if (!value) continue;
        if (attributeValue == nullptr) return element;
        if (noCase ? EqualNoCase(*value, attributeValue) : *value == attributeValue) {
            return element;
        }
    }
    return nullptr;
}

// Cursors have public fields and can come from a caller, so their offsets are checked before text
// is cut by them. The end is summed in 64 bits, as two large 32-bit values would overflow.
bool MarkupReader::IsUsable(const MarkupCursor& cursor) const {
    const auto size = static_cast<std::int64_t>(Document().size());
    const std::int64_t end = static_cast<std::int64_t>(cursor.tagStart_) + cursor.tagLength_;
    return cursor.tagStart_ >= 0 && cursor.tagLength_ >= 0 && end <= size &&
           cursor.attributesStart_ >= cursor.tagStart_ && cursor.attributesStart_ <= end;
}

bool MarkupReader::IsIndexed(const MarkupCursor& cursor) const {
    return cursor.tagStart_ == indexedTagStart_ && cursor.tagLength_ == indexedTagLength_ &&
           cursor.attributesStart_ == indexedAttributesStart_;
}

// Names are stored one behind the other in indexNames_: "Id=1 Name=x" gives "idname" with entries
// at offset 0, length 2 and offset 2, length 4. Entries keep offsets and not pointers because
// appending can move the string. Folding goes unit by unit, so the lengths still hold.
void MarkupReader::AddToAttributeIndex(const AttributeSpan& span) const {
    const std::u16string_view text = Document();
    IndexedAttribute entry;
    entry.nameOffset = static_cast<std::uint32_t>(indexNames_.size());
    entry.nameLength = static_cast<std::uint32_t>(span.nameEnd - span.nameStart);
    entry.valueStart = span.valueStart;
    entry.valueEnd = span.valueEnd;
    indexNames_.append(text.substr(span.nameStart, entry.nameLength));
    const auto folded = indexNames_.begin() + entry.nameOffset;
    std::transform(folded, indexNames_.end(), folded, CharToLowerW);
    // A stray '=' leaves an empty name, which has no first unit to read.
    if (entry.nameLength != 0) indexedFirstUnits_ |= FirstUnitBit(*folded);
    attributeIndex_.push_back(entry);
}

void MarkupReader::IndexAttributes(const MarkupCursor& cursor) const {
    attributeIndex_.clear();
    indexNames_.clear();
    indexedFirstUnits_ = 0;
    if (cursor.tagStart_ == scannedTagStart_ && cursor.tagLength_ == scannedTagLength_ &&
        cursor.attributesStart_ == scannedAttributesStart_) {
        // The spans of the tag just scanned all lie inside it.
        for (const AttributeSpan& span : scannedSpans_) AddToAttributeIndex(span);
    } else {
        // The cursor may be one that a caller built or changed, so its attributes need not end
        // where its length says; the walk is stopped at the cursor's own end.
        WalkAttributes(Document(), cursor.attributesStart_, LastQuoteOf(), [&](AttributeSpan span) {
            // Only the tag itself is read, up to its closing '>'.
            if (span.nameStart >= cursor.TagEnd()) return true;
            span.valueEnd = std::min(span.valueEnd, cursor.TagEnd());
            AddToAttributeIndex(span);
            return false;
        });
    }
    indexedTagStart_ = cursor.tagStart_;
    indexedTagLength_ = cursor.tagLength_;
    indexedAttributesStart_ = cursor.attributesStart_;
}

int MarkupReader::FindAttribute(const MarkupCursor& cursor, const char16_t* name,
                                std::int32_t* valueStart, std::int32_t* valueEnd) const {
    if (name == nullptr || *name == 0) return 0;
    // The indexed tag was checked when it was indexed, against the same document.
    if (!IsIndexed(cursor)) {
        // A length of 0 is what ReenterCursor leaves: there is no tag to read yet.
        if (!IsUsable(cursor) || cursor.tagLength_ == 0) return 0;
        IndexAttributes(cursor);
    }
    // Most look-ups ask for an attribute the tag does not have: the first units of its names
    // answer those without reading the names.
    const char16_t first = CharToLowerW(*name);
    // 'i' (105) tests bit 41: if no attribute name of the tag sets that bit, "id" is answered here
    // without a comparison.
    if ((indexedFirstUnits_ & FirstUnitBit(first)) == 0) return 0;
    // The first attribute of the name counts, as when reading the tag in order.
    for (const IndexedAttribute& entry : attributeIndex_) {
        if (entry.nameLength == 0) continue;
        const char16_t* folded = indexNames_.data() + entry.nameOffset;
        if (folded[0] != first) continue;
        // The first units are already known to be equal.
        std::uint32_t matched = 1;
        while (matched < entry.nameLength && name[matched] != 0 &&
               CharToLowerW(name[matched]) == folded[matched]) {
            ++matched;
        }
        // Both names must end together: "id" matches neither "idx" nor "i".
        if (matched != entry.nameLength || name[matched] != 0) continue;
        *valueStart = entry.valueStart;
        *valueEnd = entry.valueEnd;
        return 1;
    }
    return 0;
}

// Walks the tag again instead of using the index, because the index holds the names folded while
// these are returned as spelled. Repeated names are returned repeatedly.
std::vector<std::u16string> MarkupReader::AttributeNames() const {
    std::vector<std::u16string> names;
    if (cursors_.empty()) return names;
    const MarkupCursor& top = cursors_.back();
    if (!IsUsable(top) || top.tagLength_ == 0) return names;
    const std::u16string_view text = Document();
    WalkAttributes(text, top.attributesStart_, LastQuoteOf(), [&](const AttributeSpan& span) {
        if (span.nameStart >= top.TagEnd()) return true;
        names.emplace_back(text.substr(span.nameStart, span.nameEnd - span.nameStart));
        return false;
    });
    return names;
}

// Does no range check: the caller guarantees start <= end <= document size, which the getters get
// from IsUsable or from offsets found in the document.
std::optional<std::u16string> MarkupReader::Slice(std::int32_t start, std::int32_t end,
                                                  int decode) const {
    const std::u16string_view raw = Document().substr(start, end - start);
    return decode ? DecodeMarkupText(raw) : std::u16string(raw);
}

// An attribute with an empty value gives an empty string, not nullopt. With a null name, comments
// and CDATA sections do not end the text, as FindTagStart skips them: "<p>a<!--x-->b</p>" gives
// "ab".
std::optional<std::u16string> MarkupReader::GetAttribute(const char16_t* name) const {
    if (cursors_.empty()) return std::nullopt;
    const MarkupCursor& top = cursors_.back();
    if (name != nullptr) {
        std::int32_t valueStart = 0;
        std::int32_t valueEnd = 0;
        if (!FindAttribute(top, name, &valueStart, &valueEnd)) return std::nullopt;
        return Slice(valueStart, valueEnd, 1);
    }
    if (!top.hasContent_ || !IsUsable(top)) return std::nullopt;
    const std::int32_t next = FindTagStart(top.TagEnd(), {});
    // Text that runs to the end of the document without another tag counts as none here, whereas
    // GetTextAfterTag returns it.
    if (next < 0) return std::nullopt;
    return Slice(top.TagEnd(), next, 1);
}

std::optional<std::u16string> MarkupReader::GetAttributeTrimmed(const char16_t* name) const {
    std::optional<std::u16string> value = GetAttribute(name);
    // The string is trimmed in its own buffer and then cut to the length that StrTrimW reports.
    if (value) value->resize(StrTrimW(value->data()));
    return value;
}

std::optional<std::string> MarkupReader::GetAttribute8(const char16_t* name) const {
    if (name != nullptr) {
        const std::optional<std::u16string> value = GetAttribute(name);
        if (!value) return std::nullopt;
        return ToCP1252(*value);
    }
    if (cursors_.empty()) return std::nullopt;
    const MarkupCursor& top = cursors_.back();
    if (!top.hasContent_ || !IsUsable(top)) return std::nullopt;
    // A plain search for '<', so a comment or CDATA section ends the text as well:
    // "<p>a<!--x-->b</p>" gives "a" here, but "ab" from GetAttribute.
    const std::size_t next = Document().find(u'<', top.TagEnd());
    if (next == std::u16string::npos) return std::nullopt;
    return ToCP1252(*Slice(top.TagEnd(), static_cast<std::int32_t>(next), 1));
}

std::optional<std::string> MarkupReader::GetAttribute8Trimmed(const char16_t* name) const {
    std::optional<std::string> value = GetAttribute8(name);
    if (value) value->resize(StrTrimA(value->data()));
    return value;
}

// Compares the literal "</name>" at each '<', without case, so "</name >" is not accepted and one
// inside a comment or CDATA section is. For "<b>x<b>y</b>z</b>" the result is "x<b>y", where
// GetInnerContent gives "x<b>y</b>z".
std::optional<std::u16string> MarkupReader::GetContentToCloseTag(int decode) const {
    if (cursors_.empty()) return std::nullopt;
    const MarkupCursor& top = cursors_.back();
    if (!top.hasContent_ || !IsUsable(top)) return std::nullopt;
    std::u16string closing = u"</";
    closing.append(top.Name());
    closing.push_back(u'>');
    const std::u16string_view text = Document();
    for (std::size_t pos = FindUnit(text, u'<', top.TagEnd()); pos != text.npos;
         pos = FindUnit(text, u'<', pos + 1)) {
        if (EqualNoCase(text.substr(pos, closing.size()), closing)) {
            return Slice(top.TagEnd(), static_cast<std::int32_t>(pos), decode);
        }
    }
    return std::nullopt;
}

std::optional<std::u16string> MarkupReader::GetInnerContent(int decode) const {
    if (cursors_.empty()) return std::nullopt;
    const MarkupCursor& top = cursors_.back();
    // FindEndTag overwrites the cursor it is given, so it works on a copy and the top stays on the
    // start tag.
    MarkupCursor end = top;
    if (!top.hasContent_ || !FindEndTag(end)) return std::nullopt;
    return Slice(top.TagEnd(), end.tagStart_, decode);
}

// Does not ask for content, so it also works on an end tag or an empty element and then gives the
// text that follows it.
std::optional<std::u16string> MarkupReader::GetTextAfterTag(int decode) const {
    if (cursors_.empty() || !IsUsable(cursors_.back())) return std::nullopt;
    const std::int32_t start = cursors_.back().TagEnd();
    const std::int32_t next = FindTagStart(start, {});
    return Slice(start, next < 0 ? static_cast<std::int32_t>(Document().size()) : next, decode);
}

}  // namespace quenvar
