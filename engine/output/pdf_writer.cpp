// The PDF writer's document: settings, security, fonts, pages and the closing objects.
#include "engine/output/pdf_writer.h"

#include <sys/random.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/math_util.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/variable_store.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/output/pdf_stream.h"

namespace quenvar {
namespace {

// Numbers fixed in advance, so that pages can name their parent and fields their font before those
// objects are written. Numbers drawn from nextObject_ must stay clear of them.
constexpr std::uint32_t kCatalogObject = 1;
constexpr std::uint32_t kPageTreeObject = 2;
constexpr std::uint32_t kFormFontObject = 3;
constexpr std::int32_t kDefaultVersion = 2;
constexpr std::int32_t kMaxVersion = 7;
constexpr float kTwip = 0.05f;
constexpr double kMinPageSide = 3.0;  // points

// Windows-1252 bytes of a password; false when a character has no byte there.
bool PasswordToCP1252(const char16_t* text, std::string& out) {
    out.clear();
    for (const char16_t* c = text; *c != 0; ++c) {
        const char byte = UnicodeToCP1252Char(*c, 0);
        // Zero is the fallback passed in, and the loop ends at a zero unit, so zero here means the
        // character has no byte.
        if (byte == 0) return false;
        out.push_back(byte);
    }
    return true;
}

}  // namespace

// Starts with everything granted and clears one permission for each word found anywhere in the
// text, ignoring case. Order and separators do not matter, unknown words have no effect, and an
// empty text grants everything.
std::int32_t PdfPermissionsFromText(std::string_view text) {
    // The search takes a terminated string, which a string_view does not promise to be.
    const std::string terminated(text);
    std::int32_t value = kPdfAllPermissions;
    const std::pair<const char*, std::int32_t> words[] = {
        {"noPrinting", kPdfNoPrinting},
        {"noChanging", kPdfNoChanging},
        {"noContentCopying", kPdfNoContentCopying},
        {"noCommenting", kPdfNoCommenting}};
    for (const auto& [word, bit] : words) {
        if (StrFindNoCaseA(terminated.c_str(), word) != nullptr) value &= ~bit;
    }
    return value;
}

PdfIdentifier RandomPdfIdentifier() {
    PdfIdentifier id{};
    std::size_t filled = 0;
    while (filled < id.size()) {
        // The call may deliver fewer bytes than asked, so the loop continues from what is filled;
        // an interrupted call is simply repeated.
        const ssize_t got = getrandom(id.data() + filled, id.size() - filled, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            // No random source at all: mix the clock in, never leave the identifier fixed.
            const std::uint64_t ticks =
                GetTickCountMs() ^ (static_cast<std::uint64_t>(GetCurrentThreadIdValue()) << 32);
            // Bytes already delivered by getrandom are kept; the ticks fill only the rest.
            for (std::size_t k = filled; k < id.size(); ++k) {
                id[k] = static_cast<std::uint8_t>(ticks >> (8 * (k % 8)));
            }
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return id;
}

PdfWriter::PdfWriter() : MediaOutput(OutputKind::kPdf) {}

PdfWriter::~PdfWriter() = default;

int PdfWriter::AttachRoot(DictionaryEntry* rootEntry) {
    return AttachRootBin(rootEntry);
}

// Prepares the player and a new font writer for a document. It fails when the base reset fails,
// when there is no root clip, or when the player does not accept the root. The place filter drops
// characters that IncludesCharacter rejects for this writer.
int PdfWriter::Reset() {
    if (MediaOutput::Reset() == 0) return 0;
    MovieClipBin* root = RootClip();
    if (root == nullptr || player_.SetRoot(root, nullptr, nullptr) == nullptr) return 0;
    // Native tags keep their outline whatever writers their entry names.
    player_.SetClipMasks(true);
    player_.SetPlaceFilter([this](const Bin& bin) {
        return bin.Kind() == BinKind::kNative || IncludesCharacter(bin.Id()) != 0;
    });
    fontWriter_ = std::make_unique<PdfFontWriter>();
    return 1;
}

// Fills the writer's fields from the variables. It returns false only for a password that
// Windows-1252 cannot carry, after reporting the error; other missing settings fall back to
// defaults.
bool PdfWriter::ReadSettings(CompileState& state) {
    ReadCommonSettings(state, false);
    VariableStore& variables = state.Variables();
    // A pointer is kept, not a copy, so the store must outlive every use of settings_.
    settings_ = &variables;
    const std::pair<const char16_t*, std::u16string*> texts[] = {{u"media.pdf.subject", &subject_},
                                                                 {u"media.pdf.author", &author_},
                                                                 {u"media.pdf.title", &title_}};
    for (const auto& [name, target] : texts) {
        const char16_t* value = variables.GetText(name);
        *target = value != nullptr ? value : u"";
    }
    double number = 0.0;
    level_ = variables.GetNumber(u"media.compress", number) ? ClampPdfZlibLevel(number)
                                                            : kDefaultZlibLevel;
    if (variables.GetNumber(u"media.pdf.version", number)) {
        // Rounded down and then limited: 4.9 gives 4, -1 gives 0 and 12 gives 7. The header prints
        // the result after "1.".
        version_ = std::clamp<std::int32_t>(TruncateToInt32(Floor(number)), 0, kMaxVersion);
    } else {
        version_ = kDefaultVersion;
        // The default is stored back, so a later read of this setting finds the version in use.
        variables.SetText(u"media.pdf.version", u"2");
    }

    std::string passwords[2];
    const char16_t* names[2] = {u"media.pdf.userpassword", u"media.pdf.ownerpassword"};
    for (int k = 0; k < 2; ++k) {
        const char16_t* value = variables.GetText(names[k]);
        if (value != nullptr && !PasswordToCP1252(value, passwords[k])) {
            // A character silently replaced would lock the document with a password nobody knows.
            state.ReportError(kMessageError, -1, kPdfPasswordErrorCode,
                              u"The setting %ls holds a character that a PDF password cannot "
                              u"carry (only Windows-1252 characters can).",
                              names[k]);
            return false;
        }
    }
    // Permissions are passed to the security handler only, so without a password they have no
    // effect on the document.
    std::int32_t permissions = kPdfAllPermissions;
    if (const char16_t* words = variables.GetText(u"media.pdf.permissions")) {
        std::unique_ptr<char, MemDeleter> text(WideToCP1252Dup(words));
        if (text) permissions = PdfPermissionsFromText(text.get());
    }
    // A null handler is the sign, throughout the writer, that strings and streams stay plain. One
    // is made as soon as either password is given.
    security_.reset();
    if (!passwords[0].empty() || !passwords[1].empty()) {
        const PdfIdentifier id = identifierSource_ ? identifierSource_() : RandomPdfIdentifier();
        // The handler takes the owner password first, while the array holds the user password at
        // index 0, hence the reversed order.
        security_ =
            std::make_unique<PdfSecurityHandler>(passwords[1], passwords[0], permissions, id);
    }
    return true;
}

// The order matters: Reset creates the font writer that WriteFonts uses, and the settings supply
// the compression level and security that the font streams need. The header follows the clearing
// of the output, so it stands at offset 0, where recorded object offsets count from.
int PdfWriter::Configure(CompileState& state) {
    if (Reset() == 0) return 0;
    if (!ReadSettings(state)) return 0;
    PrepareAll();
    output_.Clear();
    output_.Printf("%%PDF-1.%i\n", version_);
    // A comment line of bytes above 127 tells transfer programs that the file is binary, not text.
    output_.Put("%\x80\x80\x80\x80\n");
    WriteFonts();
    WriteEncryptDictionary();
    return 1;
}

void PdfWriter::PrepareAll() {
    // Every character once, the characters it uses first.
    std::unordered_set<std::int32_t> visited;
    IdList ids;
    for (std::size_t k = 0; k < dictionary_->EntryCount(); ++k) {
        DictionaryEntry* entry = dictionary_->EntryAt(k);
        if (entry == nullptr || entry->bin == nullptr) continue;
        const std::int32_t id = entry->bin->Id();
        // Marked as visited before its dependencies are walked, so characters that refer to each
        // other in a circle are still prepared only once.
        if (!visited.insert(id).second) continue;
        ids.clear();
        dictionary_->CollectDependencies(id, ids);
        // Walks the list from its end. Counting i down to 1 and reading i - 1 keeps the unsigned
        // index from wrapping, and an empty list skips the loop.
        for (std::size_t i = ids.size(); i > 1; --i) {
            const std::int32_t dependency = ids[i - 1];
            if (!visited.insert(dependency).second) continue;
            if (DictionaryEntry* used = dictionary_->FindById(dependency);
                used != nullptr && used->bin != nullptr && used->bin->Prepare() < 0) {
                return;
            }
        }
        if (entry->bin->Prepare() < 0) return;
    }
}

void PdfWriter::WriteFonts() {
    for (std::size_t k = 0; k < dictionary_->EntryCount(); ++k) {
        DictionaryEntry* entry = dictionary_->EntryAt(k);
        // The kind check is what makes the cast to FontBin below valid.
        if (entry == nullptr || entry->bin == nullptr || entry->bin->Kind() != BinKind::kFont) {
            continue;
        }
        fontWriter_->AddFont(entry->bin->Id(), static_cast<const FontBin&>(*entry->bin), output_,
                             nextObject_, level_, security_.get());
    }
    // Written whether or not a field uses it, so references to the form font from pages, fields
    // and the form dictionary always resolve.
    output_.BeginObject(kFormFontObject);
    output_.Put(
        "<</Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>\n"
        "endobj\n");
}

// Does nothing for an unprotected document. The /O and /U entries are written as plain hex and not
// through WriteByteString, because a reader needs them to check a password and derive the key
// before it can decrypt anything.
void PdfWriter::WriteEncryptDictionary() {
    if (!security_) return;
    encryptObject_ = nextObject_++;
    output_.BeginObject(encryptObject_);
    // These values must agree with the handler: /Length 40 is its 5-byte key in bits, and /P must
    // be the same number that went into the key.
    output_.Printf("<< /Filter /Standard /V 1 /R 2 /Length 40 /P %i\n/O <",
                   security_->Permissions());
    output_.PutHex(security_->OwnerEntry());
    output_.Put(">\n/U <");
    output_.PutHex(security_->UserEntry());
    output_.Put(">\n>>\nendobj\n");
}

// Writes UTF-16 with the high byte first, after the mark FE FF, so "A" becomes <FEFF0041> when
// unprotected. The object argument must be the number of the object that holds the string, since a
// reader derives the decryption key from it.
void PdfWriter::WriteTextString(PdfText& out, std::u16string_view text,
                                std::uint32_t object) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2 + 2);
    bytes.push_back(0xFE);
    bytes.push_back(0xFF);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        bytes.push_back(static_cast<std::uint8_t>(unit));
    }
    // Encryption comes before the hex form because a reader decodes the hex first and then
    // decrypts the bytes.
    if (security_) security_->EncryptData(object, 0, bytes);
    out.PutByte('<');
    out.PutHex(bytes);
    out.PutByte('>');
}

// The counterpart of WriteTextString for text that is already bytes: no mark and no widening. Hex
// output also means that parentheses and backslashes need no escaping.
void PdfWriter::WriteByteString(PdfText& out, std::string_view text, std::uint32_t object) const {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (security_) security_->EncryptData(object, 0, bytes);
    out.PutByte('<');
    out.PutHex(bytes);
    out.PutByte('>');
}

// Writes one page for each root frame, starting from a rewound player. It stops early without
// failure when WriteFrame returns 0, and fails on -1 or on lost output.
int PdfWriter::WriteAll() {
    MovieClipBin* root = RootClip();
    if (root == nullptr) return 0;
    pagesWritten_ = 0;
    player_.Rewind();
    const std::uint32_t frames = root->FrameCount();
    for (std::uint32_t k = 0; k < frames; ++k) {
        const int result = WriteFrame();
        if (result == -1) return 0;
        if (result == 0) break;
    }
    return LostOutput() ? 0 : 1;
}

// Draws the next frame into a content stream, then writes that stream and its page object. Returns
// 1 for a page written, 0 when no frames are left and -1 on failure. The page object comes last
// because it lists the resources gathered during drawing.
int PdfWriter::WriteFrame() {
    MovieClipBin* root = RootClip();
    if (root == nullptr) return -1;
    // These lists describe a single page; entries left from the previous frame would appear in
    // this page's resources.
    pageFonts_.clear();
    pagePatterns_.clear();
    pageImages_.clear();
    pageAnnotations_.clear();
    pageOpacities_.clear();
    if (pagesWritten_ >= root->FrameCount()) return 0;
    // Reserved before drawing, so objects created meanwhile take other numbers. The same number
    // must serve for sealing and for BeginObject, or the content could not be decrypted.
    const std::uint32_t contentObject = nextObject_++;
    if (player_.Advance() == 0 || player_.BuildFrameItems() == 0) return -1;

    PdfStream content;
    PdfText& out = content.Data();
    const float width = static_cast<float>(width_) * kTwip;
    const float height = static_cast<float>(height_) * kTwip;
    currentTransform_ = nullptr;
    // The surrounding q and Q keep the background's fill color out of the graphics state that the
    // items start from.
    out.Put("q\n");
    WriteColor(out, background_);
    out.Printf(" rg\n0 0 %.0f %.0f re\nf\nQ\n", static_cast<double>(width),
               static_cast<double>(height));
    bool drawn = true;
    // The mask ranges open now (each one's last clipped item), innermost last; each holds the
    // graphics state its clip was set in.
    std::vector<std::int64_t> masks;
    const std::span<const FrameItem> items = player_.Items();
    for (std::size_t k = 0; k < items.size() && drawn; ++k) {
        const FrameItem& item = items[k];
        if (item.character != nullptr) {
            // Each q needs one Q. A plain item closes its own at once, while a mask leaves it open
            // until its last clipped item has passed.
            out.Put("q\n");
            if (item.lastClippedItem >= 0) {
                // A movie clip that masks gives one leaf per shape of it.
                const std::size_t leaves =
                    std::clamp<std::size_t>(item.maskItems, 1, items.size() - k);
                drawn = ClipToMask(out, items.subspan(k, leaves));
                masks.push_back(item.lastClippedItem);
                k += leaves - 1;
            } else {
                drawn =
                    DrawItem(out, *item.character, item.matrix, item.colorTransform, item.ratio);
                currentTransform_ = nullptr;
                out.Put("Q\n");
            }
        }
        // Runs for items without a character too, so their indices can also end a range. Only the
        // innermost range is tested, so ranges must nest: with ends 9 and then 6 on the stack,
        // item 6 closes the inner one and item 9 the outer.
        while (!masks.empty() && masks.back() <= static_cast<std::int64_t>(k)) {
            out.Put("Q\n");
            masks.pop_back();
        }
    }
    // Closes ranges that reach past the last item or were cut short by a failed draw, so that q
    // and Q stay balanced.
    for (; !masks.empty(); masks.pop_back()) out.Put("Q\n");
    currentTransform_ = nullptr;
    if (!drawn) return -1;

    // Sealing must come before framing, because /Length and /Filter describe the data in its final
    // form.
    content.Seal(level_, security_.get(), contentObject);
    output_.BeginObject(contentObject);
    content.Frame(output_);
    output_.Put("endobj\n");
    WritePageObject(contentObject);
    ++pagesWritten_;
    return LostOutput() ? -1 : 1;
}

// The name is the prefix followed by the object number, so prefix "P" and object 12 give P12. A
// resource used several times on a page is listed once, because emplace leaves an existing name
// alone.
void PdfWriter::AddPageResource(std::map<std::string, std::uint32_t>& list, const char* prefix,
                                std::uint32_t object) {
    list.emplace(prefix + std::to_string(object), object);
}

void PdfWriter::WritePageObject(std::uint32_t contentObject) {
    const std::uint32_t page = nextObject_++;
    pageList_.push_back(page);
    output_.BeginObject(page);
    // Readers refuse a page of no size: a smaller stage still gets the smallest page they all
    // show.
    const auto side = [](std::int32_t twips) {
        // Sizes are in twips, 20 to a point: 12240 gives 612 points, while 40 would give 2 and is
        // raised to 3.
        return std::max(kMinPageSide, static_cast<double>(static_cast<float>(twips) * kTwip));
    };
    output_.Printf("<</Type /Page /Parent %u 0 R /MediaBox [0 0 %.2f %.2f] /Contents %u 0 R ",
                   kPageTreeObject, side(width_), side(height_), contentObject);
    // Only references are written here; the annotation objects wait in annotationObjects_ until
    // Finish appends them.
    if (!pageAnnotations_.empty()) {
        output_.Put("/Annots [");
        for (const std::uint32_t annotation : pageAnnotations_)
            output_.Printf("%u 0 R ", annotation);
        output_.Put("] ");
    }
    const auto writeList = [this](const std::map<std::string, std::uint32_t>& list) {
        for (const auto& [name, object] : list) output_.Printf("/%s %u 0 R ", name.c_str(), object);
    };
    output_.Put("/Resources << /Font <<");
    writeList(pageFonts_);
    output_.Put(">>");
    if (!pagePatterns_.empty()) {
        output_.Put(" /Pattern <<");
        writeList(pagePatterns_);
        output_.Put(">>");
    }
    if (!pageImages_.empty()) {
        output_.Put(" /XObject <<");
        writeList(pageImages_);
        output_.Put(">>");
    }
    if (!pageOpacities_.empty()) {
        output_.Put(" /ExtGState <<");
        constexpr double kAlpha = 1.0 / 255.0;
        // The names are list positions counted from 1, so the order of pageOpacities_ must not
        // change after drawing has referred to them. The values scale from 0-255 to 0-1: 128 is
        // written as 0.502.
        for (std::size_t k = 0; k < pageOpacities_.size(); ++k) {
            output_.Printf("/GS%u << /Type /ExtGState /ca %.3f /CA %.3f >> ",
                           static_cast<std::uint32_t>(k + 1), pageOpacities_[k].first * kAlpha,
                           pageOpacities_[k].second * kAlpha);
        }
        output_.Put(">>");
    }
    output_.Put(" /ProcSet [/PDF /Text /ImageC] >> >>\nendobj\n");
}

// Writes the closing objects, then the cross-reference table and trailer, which need the final
// offsets and object count. A repeated call writes nothing and only reports whether output was
// lost.
int PdfWriter::Finish() {
    if (finished_) return LostOutput() ? 0 : 1;
    std::uint32_t form = 0;
    if (!fieldList_.empty()) {
        // The form takes a number only when there are fields, so 0 can stand for "no form" in the
        // catalog below.
        form = nextObject_++;
        output_.BeginObject(form);
        output_.Printf("<<\n/DR << /Font << /Times-Roman %u 0 R >> >>\n/Fields [", kFormFontObject);
        for (const std::uint32_t field : fieldList_) output_.Printf("%u 0 R ", field);
        output_.Put("]\n>>\nendobj\n");
    }
    output_.BeginObject(kCatalogObject);
    output_.Printf("<</Type /Catalog /Pages %u 0 R ", kPageTreeObject);
    if (form != 0) output_.Printf("/AcroForm %u 0 R ", form);
    output_.Put(">>\nendobj\n");
    // Appending shifts the recorded offsets of the annotation objects by the current output size,
    // which makes them valid for the cross-reference table. The late objects below rely on the
    // same step.
    output_.Put(annotationObjects_);
    output_.BeginObject(kPageTreeObject);
    output_.Put("<</Type /Pages /Kids [");
    for (const std::uint32_t page : pageList_) output_.Printf("%u 0 R ", page);
    output_.Printf("] /Count %u >>\nendobj\n", static_cast<std::uint32_t>(pageList_.size()));
    output_.Put(lateObjects_);
    // This must be the last number taken: the table and the trailer's /Size both use nextObject_
    // as the count.
    const std::uint32_t info = nextObject_++;
    WriteInfo(info);
    WriteCrossReferenceAndTrailer(info);
    player_.ClearRoot();
    finished_ = true;
    return LostOutput() ? 0 : 1;
}

void PdfWriter::WriteInfo(std::uint32_t info) {
    output_.BeginObject(info);
    output_.Put("<<");
    const std::pair<const char*, std::u16string_view> entries[] = {{"/Creator ", kPdfProducer},
                                                                   {"/Producer ", kPdfProducer},
                                                                   {"/Subject ", subject_},
                                                                   {"/Title ", title_},
                                                                   {"/Author ", author_}};
    // Empty settings are still written, as a string holding only the byte order mark.
    for (const auto& [key, value] : entries) {
        output_.Put(key);
        WriteTextString(output_, value, info);
        output_.Put("\n");
    }
    std::string stamp;
    // A time source, when set, replaces the clock completely; if it returns an empty string, the
    // date is left out.
    if (timeSource_) {
        stamp = timeSource_();
    } else {
        char digits[16] = {};
        if (FormatDocumentTimeStampA(digits) != 0) stamp = digits;
    }
    // A document without a known time of making says none rather than an empty one.
    if (!stamp.empty()) {
        output_.Put("/CreationDate ");
        WriteByteString(output_, "D:" + stamp, info);
        output_.Put("\n");
    }
    output_.Put(">>\nendobj\n");
}

void PdfWriter::WriteCrossReferenceAndTrailer(std::uint32_t info) {
    // Offsets as recorded when each object was begun.
    std::vector<std::int64_t> offsets(nextObject_, -1);
    for (const auto& [number, offset] : output_.Objects()) {
        if (number < offsets.size()) offsets[number] = offset;
    }
    // Taken before "xref" is printed, because startxref has to give the position of that word.
    const std::uint32_t tableOffset = output_.Size();
    // Readers find entries by position, so each must be exactly 20 bytes, including the space
    // before the newline. Offset 1234 is printed as 0000001234.
    output_.Printf("xref\n0 %u\n0000000000 65535 f \n", nextObject_);
    for (std::uint32_t n = 1; n < nextObject_; ++n) {
        if (offsets[n] < 0) {
            output_.Put("0000000000 65535 f \n");  // a number that was never written
        } else {
            output_.Printf("%.10i 00000 n \n", static_cast<int>(offsets[n]));
        }
    }
    output_.Printf("trailer\n<</Size %u /Root %u 0 R /Info %u 0 R\n", nextObject_, kCatalogObject,
                   info);
    // The identifier went into the document key, so a reader needs it to derive the same key. Both
    // parts of /ID are equal, as in a file not updated since it was created.
    if (security_) {
        output_.Printf("/Encrypt %u 0 R\n/ID [<", encryptObject_);
        output_.PutHex(security_->Identifier());
        output_.Put("><");
        output_.PutHex(security_->Identifier());
        output_.Put(">]\n");
    }
    // The doubled percent signs are for the formatter; the file ends with %%EOF.
    output_.Printf(">>\nstartxref\n%u\n%%%%EOF", tableOffset);
}

// The side texts count as well, since their content belongs to the document even before Finish
// appends it.
bool PdfWriter::LostOutput() const {
    return output_.Lost() || lateObjects_.Lost() || annotationObjects_.Lost();
}

// The pointer leads into the writer's own buffer, so a later write or TakeOutput can invalidate
// it. It does not check for completion or loss.
const std::uint8_t* PdfWriter::GetOutput(std::uint32_t* length) {
    if (length != nullptr) *length = output_.Size();
    return output_.Bytes().data();
}

// Hands the buffer over to the caller, but only after Finish and without lost output. Otherwise it
// returns null and the length stays 0.
OutputBytes PdfWriter::TakeOutput(std::uint32_t* length) {
    if (length != nullptr) *length = 0;
    if (!finished_ || LostOutput()) return nullptr;
    const std::uint32_t size = output_.Size();
    output_.PutByte(0);  // a terminator outside the counted size
    // Checked again because adding the terminator may have to grow the buffer, and that can fail.
    if (output_.Lost()) return nullptr;
    OutputBytes bytes(output_.Buffer().Detach());
    output_.Clear();
    if (length != nullptr && bytes) *length = size;
    return bytes;
}

}  // namespace quenvar
