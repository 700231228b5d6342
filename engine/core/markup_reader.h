// Tag markup reader over one UTF-16 document: movie markup, project files, settings catalogues,
// chart definitions, the component registry and XML data sets.
//
// Not a validating XML parser. Tags are found by scanning for '<' (comments and CDATA sections
// are skipped while scanning); a stack of cursors records where the current tag and its open
// ancestors stand. Two ways of reading: a flat forward scan from tag to tag (SeekTag) and a
// nesting-aware walk over elements (NextElement, FindElement).
//
// Attributes are read in order: a quoted value is skipped as a whole, so text inside one value
// (a '>' or something that looks like ` name=`) never ends the tag or supplies another attribute.
//
// Values are handed out as copies the caller owns (std::nullopt when there is none), so they
// stay valid whatever the reader does next. Cursor pointers stay valid until that cursor is
// popped.
//
// Attribute look-ups read a tag once into an index of its attributes (names folded to lower case)
// and answer later look-ups on the same tag from it, so a reader is not for concurrent use, even
// through its const members.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// Units of a cursor's name with its terminator; longer names are cut to kMarkupNameUnits - 1.
inline constexpr std::size_t kMarkupNameUnits = 48;

// Where one attribute of a tag lies: its name [nameStart, nameEnd) and its value
// [valueStart, valueEnd), as offsets into the document.
struct MarkupAttributeSpan {
    std::int32_t nameStart = 0;
    std::int32_t nameEnd = 0;
    std::int32_t valueStart = 0;
    std::int32_t valueEnd = 0;
};

struct MarkupCursor {
    // 1 for a start tag not closed by "/>"; 0 for an empty-element tag, an end tag, a
    // processing instruction ("<?...") or a declaration ("<!...").
    std::int32_t hasContent_ = 0;
    std::int32_t tagStart_ = 0;   // offset of the tag's '<'
    std::int32_t tagLength_ = 0;  // units from the '<' through its closing '>'
    std::int32_t attributesStart_ = 0;
    // The units after '<' up to a blank, '/' or '>'; an end tag's name begins with '/'.
    std::array<char16_t, kMarkupNameUnits> name_{};

    std::int32_t TagEnd() const { return tagStart_ + tagLength_; }
    std::u16string_view Name() const { return name_.data(); }
};

class MarkupReader {
public:
    MarkupReader() = default;

    // Each load takes a copy of the document and empties the stack; 1, 0 when the text is too
    // large or memory runs out (the reader is then empty).
    int LoadText(std::u16string_view text);
    // LoadText without the copy: the reader reads `text` where it lies, so the caller keeps it
    // alive and unchanged until the next load, FreeText or the reader's end.
    int LoadTextInPlace(std::u16string_view text);
    // 8-bit text widened as Windows-1252 (unassigned bytes become ' ').
    int LoadText8(std::string_view text);
    // A text file, decoded as every text file is (LoadTextFileW); 0 when it cannot be read.
    int LoadFile(const char16_t* path);
    void FreeText();

    std::u16string_view Text() const { return Document(); }
    std::u16string CopyText() const { return std::u16string(Document()); }

    // The cursor stack.
    void ResetCursors() { cursors_.clear(); }
    // Pushes a copy of `cursor`, or of the top when null; 0 when there is nothing to copy.
    int PushCursor(const MarkupCursor* cursor = nullptr);
    // Removes the top, copying it to `out` when given; 0 when the stack is empty.
    int PopCursor(MarkupCursor* out = nullptr);
    int DropCursor() { return PopCursor(nullptr); }
    // Exchanges the two top cursors; 0 when there are fewer than two.
    int SwapTopCursors();
    const MarkupCursor* TopCursor() const { return cursors_.empty() ? nullptr : &cursors_.back(); }
    std::size_t CursorCount() const { return cursors_.size(); }
    // Moves the top cursor back so that the next scan after it finds its own tag again; 0 when
    // the stack is empty.
    int ReenterCursor();

    // About the top cursor: its name (null without a cursor), its has-content flag (0 without
    // one), the line of its tag from 0 (-1 without one).
    const char16_t* CurrentName() const;
    int CurrentHasContent() const;
    int CurrentLine() const;
    // Line breaks before `offset` (CR, LF, CR LF and LF CR each count once); 0 for an offset at
    // or beyond the end.
    int LineAt(std::int32_t offset) const;

    // Fills `out` with the first tag at or after `start`: any tag when `tagName` is null, else a
    // start or empty tag of that name (without case). 1, 0 when none.
    int ScanTag(std::int32_t start, const char16_t* tagName, MarkupCursor& out) const;
    // Replaces the cursor of a start tag by that of the end tag closing it, counting nesting;
    // 0 when there is none.
    int FindEndTag(MarkupCursor& cursor) const;
    // Replaces the top cursor (or pushes the first one) by the next tag after it, optionally only
    // one named `tagName` whose attribute `attributeName` equals `attributeValue` (without case
    // when `noCase` is 1). The cursor, or null (the stack unchanged) when there is none.
    const MarkupCursor* SeekTag(std::u16string* outName, const char16_t* tagName,
                                const char16_t* attributeName, const char16_t* attributeValue,
                                int noCase);
    // Walks to the next element in document order, into the top element's content when
    // `descend` is 1, else past it. With `depthLimit` k >= 0 the walk stays inside the element
    // at stack index k and gives null at its end. The new top cursor, or null.
    const MarkupCursor* NextElement(std::u16string* outName, int descend, int depthLimit);
    // NextElement (descending) until an element of the name that has `attributeName` (when
    // given) equal to `attributeValue` (when given; without case when `noCase` is 1).
    const MarkupCursor* FindElement(std::u16string_view elementName, const char16_t* attributeName,
                                    const char16_t* attributeValue, int noCase, int depthLimit);

    // Finds the raw value [start, end) of an attribute of a tag; 1, 0 when the tag has no such
    // attribute with a value.
    int FindAttribute(const MarkupCursor& cursor, const char16_t* name, std::int32_t* valueStart,
                      std::int32_t* valueEnd) const;

    // Names of the top tag's attributes that have a value, in document order.
    std::vector<std::u16string> AttributeNames() const;

    // Values of the top tag, decoded (entities replaced, CDATA sections unwrapped, comments
    // removed). With a null name: the text after a start tag with content up to the next tag.
    std::optional<std::u16string> GetAttribute(const char16_t* name) const;
    std::optional<std::u16string> GetAttributeTrimmed(const char16_t* name) const;
    // The same as Windows-1252 text (unmapped characters ' '); the text form stops at the next
    // '<'.
    std::optional<std::string> GetAttribute8(const char16_t* name) const;
    std::optional<std::string> GetAttribute8Trimmed(const char16_t* name) const;
    // From the end of the top start tag to the next "</name>" (not counting nesting).
    std::optional<std::u16string> GetContentToCloseTag(int decode) const;
    // From the end of the top start tag to the end tag that closes it (counting nesting).
    std::optional<std::u16string> GetInnerContent(int decode) const;
    // From after the top tag to the next tag or the end of the document.
    std::optional<std::u16string> GetTextAfterTag(int decode) const;

private:
    // Offset of the next '<' at or after `pos` that starts a tag beginning with `wanted`
    // (without case), skipping comments and CDATA sections; -1 when none.
    std::int32_t FindTagStart(std::int32_t pos, std::u16string_view wanted) const;
    bool IsUsable(const MarkupCursor& cursor) const;
    std::optional<std::u16string> Slice(std::int32_t start, std::int32_t end, int decode) const;

    // One attribute of the indexed tag: its folded name inside indexNames_ and its value's span.
    struct IndexedAttribute {
        std::uint32_t nameOffset = 0;
        std::uint32_t nameLength = 0;
        std::int32_t valueStart = 0;
        std::int32_t valueEnd = 0;
    };
    // Whether the index describes the cursor's tag.
    bool IsIndexed(const MarkupCursor& cursor) const;
    // Makes the index describe the cursor's tag, from the spans ScanTag kept when it is the
    // tag scanned last, else walking its attributes.
    void IndexAttributes(const MarkupCursor& cursor) const;
    // Appends one attribute: its name, folded, and its value's span.
    void AddToAttributeIndex(const MarkupAttributeSpan& span) const;
    // Leaves an empty index that no usable cursor matches, and no kept spans.
    void ForgetAttributeIndex() const {
        indexedTagStart_ = -1;
        attributeIndex_.clear();
        indexedFirstUnits_ = 0;
        scannedTagStart_ = -1;
    }

    // The document: the reader's own copy, or the caller's text read in place.
    std::u16string_view Document() const { return inPlace_ ? inPlaceText_ : text_; }
    // The offset of the last unit `quote` ('"' or '\'') of the document, -1 when none.
    std::int32_t LastQuote(char16_t quote) const;
    auto LastQuoteOf() const {
        return [this](char16_t quote) { return LastQuote(quote); };
    }
    // Checks the size and takes `text` as the document; 1, or 0 when
    // it is too large.
    int SetDocument(std::u16string_view text, bool inPlace);

    std::u16string text_;
    std::u16string_view inPlaceText_;
    bool inPlace_ = false;
    // The attribute index of the tag last looked into (tagStart_ -1: none); its storage is
    // reused from tag to tag.
    mutable std::int32_t indexedTagStart_ = -1;
    mutable std::int32_t indexedTagLength_ = 0;
    mutable std::int32_t indexedAttributesStart_ = 0;
    mutable std::vector<IndexedAttribute> attributeIndex_;
    mutable std::u16string indexNames_;
    // One bit for each folded first unit (modulo 64) of the indexed names.
    mutable std::uint64_t indexedFirstUnits_ = 0;
    // The attribute spans of the tag ScanTag read last (tagStart_ -1: none): a handler reads
    // the attributes of the tag just found, which then need no second walk.
    mutable std::int32_t scannedTagStart_ = -1;
    mutable std::int32_t scannedTagLength_ = 0;
    mutable std::int32_t scannedAttributesStart_ = 0;
    mutable std::vector<MarkupAttributeSpan> scannedSpans_;
    // Offsets of the last '"' and '\'' of the text (-1: none): a quote after them never closes.
    // Each is sought on the first quote of its kind, as many documents hold no '\'' at all.
    static constexpr std::int32_t kQuoteNotSought = -2;
    mutable std::int32_t lastDoubleQuote_ = kQuoteNotSought;
    mutable std::int32_t lastSingleQuote_ = kQuoteNotSought;
    // Offsets where each line break begins (a CR LF or LF CR pair once), found on the first
    // question about lines, so that every line number after it is a binary search.
    mutable std::vector<std::int32_t> lineBreaks_;
    mutable bool lineBreaksFound_ = false;
    std::deque<MarkupCursor> cursors_;
};

}  // namespace quenvar
