/*
 * Keeps one list of open fonts for many callers and serves names, glyphs, advances and kerning
 * from it. OpenFont settles the serving family with ResolveName, then shares a matching record or
 * opens one through a backend; the index it returns is what the other calls take, until
 * ReleaseFont gives the use back. Glyph, advance and kerning requests look in the record's tables
 * under the reader lock and go to the backend under the writer lock on a miss. The font folder and
 * the default families may be set up late, on the first name that needs them.
 */
#include "engine/movie/font_server.h"

#include <algorithm>
#include <utility>

#include "engine/core/clock.h"
#include "engine/core/string_hash_table.h"
#include "engine/core/strings.h"
#include "engine/core/text_strings.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/system_font_backend.h"

namespace quenvar {

namespace {

constexpr std::int32_t kNameTableBuckets = 73;

// The families tried for a slot that the settings leave unset.
constexpr const char16_t* kBuiltInFamilies[kFontSlotCount] = {
    u"Arial Unicode MS|MS Gothic|Arial|Bitstream Vera Sans",
    u"MS PMincho|Times New Roman|Bitstream Vera Serif",
    u"MS Mincho|Courier New|Bitstream Vera Sans Mono",
};

std::u16string CutName(std::u16string_view name) {
    return std::u16string(name.substr(0, kFontNameMaxUnits));
}

}  // namespace

std::unique_ptr<StringHashTable> FontServer::MakeNameTable() {
    return std::make_unique<StringHashTable>(kNameTableBuckets, kHashKeyTextNoCaseW, true);
}

FontServer::FontServer(std::uint32_t flags, Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&GetTickCountMs)),
      flags_(flags),
      fontNameCache_(MakeNameTable()),
      fontFileTable_(MakeNameTable()) {}

FontServer::~FontServer() {
    Reset();
}

void FontServer::ResetNameTables() {
    fontNameCache_ = MakeNameTable();
    fontFileTable_ = MakeNameTable();
}

void FontServer::Reset() {
    {
        // A folder not scanned yet stays as empty as a scanned one is left.
        const std::lock_guard folderLock(folderLaterLock_);
        folderLater_ = false;
    }
    // Taken only after the folder lock is released, so the two are not held together here. Records
    // go even while they have users; ValidRecord then rejects the old indexes until new records
    // fill them.
    const WriteLock lock(lock_);
    for (FontRecord& record : records_) FreeRecordCaches(record);
    records_.clear();
    ResetNameTables();
}

void FontServer::SetDefaultFamilyLater(int slot, const char16_t* list) {
    if (slot < 0 || slot >= kFontSlotCount) return;
    const std::lock_guard lock(laterLock_);
    laterFamilies_[slot] = list != nullptr ? list : kBuiltInFamilies[slot];
    familiesLater_ = true;
}

// Works through the kept list of one slot, or of all with kAllFontSlots. It takes laterLock_ and
// then, through SetDefaultFamily and ResolveName, lock_, so it must not be called with lock_ held.
// With lists in all three slots, a call for slot 1 resolves that one and leaves pending set for 0
// and 2.
void FontServer::ResolveLaterFamilies(int slot) const {
    // Once nothing waits, this check alone suffices and no mutex is taken. The flag is read again
    // under the lock, because another thread may have finished the work in between.
    if (!familiesLater_.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(laterLock_);
    // The resolution itself asks ResolveName, which comes back here on this thread.
    if (resolvingLater_ || !familiesLater_) return;
    resolvingLater_ = true;
    // Slot by slot in order, as SetDefaultFamily at start-up would have set them.
    auto* self = const_cast<FontServer*>(this);
    bool pending = false;
    for (int i = 0; i < kFontSlotCount; ++i) {
        if (slot != kAllFontSlots && i != slot) {
            pending = pending || laterFamilies_[i].has_value();
            continue;
        }
        const std::optional<std::u16string> list = std::exchange(self->laterFamilies_[i], {});
        if (list) self->SetDefaultFamily(i, list->c_str());
    }
    resolvingLater_ = false;
    // Pairs with the acquire load above: a thread that reads false also sees the family names set
    // here.
    familiesLater_.store(pending, std::memory_order_release);
}

bool FontServer::DefaultFamilyPending(int slot) const {
    if (slot < 0 || slot >= kFontSlotCount) return false;
    const std::lock_guard lock(laterLock_);
    return laterFamilies_[slot].has_value();
}

// Tries the entries from left to right: for "Foo||Arial" with Foo not installed, the empty entry
// is passed over and Arial is stored. Only a family served under its own name counts, since a
// substitute would come from the very slots being filled. The probes are not remembered in the
// name cache.
int FontServer::SetDefaultFamily(int slot, const char16_t* list) {
    if (slot < 0 || slot >= kFontSlotCount) return 0;
    // A list kept for later goes first, so that a failing list keeps the name it gives.
    ResolveLaterFamilies(slot);
    std::u16string_view rest = list != nullptr ? list : kBuiltInFamilies[slot];
    while (true) {
        const std::size_t bar = rest.find(u'|');
        std::u16string entry = CutName(rest.substr(0, bar));
        entry.resize(StrTrimW(entry.data()));
        if (!entry.empty() &&
            ResolveName(entry.c_str(), 0, kAnyCharset, nullptr, false) == kFontServedBySelf) {
            const WriteLock lock(lock_);
            defaultFamily_[slot] = std::move(entry);
            return 1;
        }
        if (bar == std::u16string_view::npos) return 0;
        rest.remove_prefix(bar + 1);
    }
}

const char16_t* FontServer::GetDefaultFamily(int slot) const {
    if (slot < 0 || slot >= kFontSlotCount) slot = kFontSlotSans;
    ResolveLaterFamilies(slot);
    return defaultFamily_[slot].empty() ? nullptr : defaultFamily_[slot].c_str();
}

bool FontServer::BackendServes(const char16_t* name, std::uint32_t style,
                               std::int32_t charset) const {
    return ((flags_ & kFontServerSystemFonts) != 0 && GdiFamilyExists(name, style, charset)) ||
           ((flags_ & kFontServerFontFolder) != 0 && FtFamilyExists(name, style, charset));
}

// Answers from the name cache, else from the backends, else with a default family. Each step takes
// its own lock, so callers must not hold lock_ and ResolveLaterFamilies can run without it. A name
// that nothing serves is not remembered and is looked up afresh next time.
int FontServer::ResolveName(const char16_t* name, std::uint32_t style, std::int32_t charset,
                            std::u16string* outName, bool remember) {
    if (name == nullptr || name[0] == 0) return kFontNotServed;
    const std::u16string requestedKey = FormatFontKey(name, style, charset);
    std::u16string serving;
    bool cached = false;
    {
        const ReadLock lock(lock_);
        std::uintptr_t value = 0;
        if (fontNameCache_->Lookup(requestedKey.c_str(), &value)) {
            // The value is the text of the serving font's key, owned by the table. It is read
            // while the lock is held, because Reset could free it right after.
            serving = ParseFontKey(reinterpret_cast<const char16_t*>(value));
            cached = true;
        }
    }
    if (!cached) {
        ScanLaterFontDirectory();
        bool served;
        {
            // Backend calls are serialised with every other use of the backends.
            const WriteLock lock(lock_);
            served = BackendServes(name, style, charset);
        }
        if (served) {
            serving = CutName(name);
        } else {
            if ((flags_ & kFontServerFallback) == 0) return kFontNotServed;
            // Only a family that no font serves needs the default ones, all of them.
            ResolveLaterFamilies(kAllFontSlots);
            // The first slot whose family passes the case-blind search with the requested name
            // stands in, else the sans slot. SetDefaultFamily checked that family with style 0 and
            // any character set only, so OpenFont can still fail for this style and charset.
            int slot = kFontSlotSans;
            for (int i = 0; i < kFontSlotCount; ++i) {
                if (!defaultFamily_[i].empty() && StrFindNoCaseW(defaultFamily_[i].c_str(), name)) {
                    slot = i;
                    break;
                }
            }
            if (defaultFamily_[slot].empty()) return kFontNotServed;
            serving = defaultFamily_[slot];
        }
    }
    if (outName != nullptr) *outName = serving;
    if (remember && !cached) {
        const std::u16string servingKey = FormatFontKey(serving, style, charset);
        const WriteLock lock(lock_);
        // Asked again because another thread may have added the key since the reader lock was
        // given up. The table owns the duplicate only after Insert succeeds, so a refused one is
        // freed by hand.
        if (!fontNameCache_->Lookup(requestedKey.c_str(), nullptr)) {
            char16_t* value = StrDupW(servingKey.c_str());
            if (value != nullptr &&
                !fontNameCache_->Insert(requestedKey.c_str(),
                                        reinterpret_cast<std::uintptr_t>(value))) {
                MemFree(value);
            }
        }
    }
    return StrEqualNoCaseW(serving.c_str(), name) ? kFontServedBySelf : kFontServedBySubstitute;
}

// The caller holds lock_. Style and charset must be equal exactly, so one family can have several
// records; records without users match too.
std::int32_t FontServer::FindRecord(const char16_t* resolvedName, std::uint32_t style,
                                    std::int32_t charset) const {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const FontDescriptor& descriptor = records_[i].descriptor;
        if (records_[i].glyphs != nullptr && descriptor.style == style &&
            descriptor.charset == charset &&
            StrEqualNoCaseW(descriptor.resolvedName, resolvedName)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t FontServer::OpenFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                                  FontDescriptor* outDescriptor) {
    std::u16string serving;
    if (ResolveName(name, style, charset, &serving, true) == kFontNotServed) return -1;

    // Held from the search to the end of the opening, so two threads asking for the same font
    // cannot both add a record.
    const WriteLock lock(lock_);
    std::int32_t index = FindRecord(serving.c_str(), style, charset);
    if (index >= 0) {
        FontRecord& record = records_[static_cast<std::size_t>(index)];
        // An idle record comes back with the glyphs it has gathered, and its count above zero
        // keeps AddRecord from recycling it.
        ++record.users;
        ++record.totalUses;
        record.lastUse = clock_();
        if (outDescriptor != nullptr) {
            *outDescriptor = record.descriptor;
            SetFontName(outDescriptor->requestedName, name);
        }
        return index;
    }

    FontDescriptor descriptor;
    FontBackendHandle handle;
    bool opened = false;
    if ((flags_ & kFontServerSystemFonts) != 0) {
        opened = GdiOpenFont(serving.c_str(), style, charset, descriptor, handle, true) != 0;
    }
    if (!opened && (flags_ & kFontServerFontFolder) != 0) {
        opened = FtOpenFont(serving.c_str(), style, charset, descriptor, handle) != 0;
    }
    if (!opened) return -1;
    SetFontName(descriptor.requestedName, name);
    index = AddRecord(descriptor, handle, 1);
    if (index < 0) return -1;
    FontRecord& record = records_[static_cast<std::size_t>(index)];
    // AddRecord has emptied the local handle, so the record's own is used. Loading all pairs now
    // lets GetKerning take a miss on a system font as final; folder fonts fetch their pairs one by
    // one.
    if (record.handle.kind == FontBackendKind::kSystem) {
        GdiLoadKerningPairs(record.handle, *record.kerning);
    }
    if (outDescriptor != nullptr) *outDescriptor = record.descriptor;
    return index;
}

// Runs under the caller's writer lock. The new record replaces the longest idle one if that was
// unused for more than kFontRecycleIdleMs, else it is appended: after nine hours the place is
// reused, after seven or exactly eight it is not. Looking at the oldest alone is enough, since no
// other idle record has waited longer.
std::int32_t FontServer::AddRecord(const FontDescriptor& descriptor, FontBackendHandle& handle,
                                   std::int32_t users) {
    FontRecord fresh;
    fresh.descriptor = descriptor;
    fresh.glyphs = std::make_unique<GlyphTable>();
    fresh.glyphShape = std::make_unique<ShapeBin>();
    fresh.glyphShape->SetKeepMoves(1);
    fresh.kerning = std::make_unique<KerningTable>();
    fresh.handle = std::exchange(handle, FontBackendHandle{});
    fresh.users = users;
    fresh.totalUses = static_cast<std::uint32_t>(users);
    const std::uint64_t now = clock_();
    fresh.lastUse = now;

    // The unreferenced record used least recently (the first of equals).
    std::int32_t oldest = -1;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].users != 0) continue;
        if (oldest < 0 ||
            records_[i].lastUse < records_[static_cast<std::size_t>(oldest)].lastUse) {
            oldest = static_cast<std::int32_t>(i);
        }
    }
    if (oldest >= 0) {
        FontRecord& idle = records_[static_cast<std::size_t>(oldest)];
        // The first test keeps the unsigned difference from wrapping to a huge idle time if the
        // clock value is smaller than lastUse.
        if (now >= idle.lastUse && now - idle.lastUse > kFontRecycleIdleMs) {
            FreeRecordCaches(idle);
            idle = std::move(fresh);
            return oldest;
        }
    }
    records_.push_back(std::move(fresh));
    return static_cast<std::int32_t>(records_.size() - 1);
}

// Needs the writer lock, as readers may be copying from these tables. The null glyphs pointer it
// leaves marks the record as unusable for ValidRecord and FindRecord.
void FontServer::FreeRecordCaches(FontRecord& record) {
    record.glyphs.reset();
    record.glyphShape.reset();
    record.kerning.reset();
    if (record.handle.kind == FontBackendKind::kSystem) {
        GdiCloseFont(record.handle);
    } else {
        FtCloseFace(record.handle);
    }
}

bool FontServer::ValidRecord(std::int32_t record) const {
    return record >= 0 && static_cast<std::size_t>(record) < records_.size() &&
           records_[static_cast<std::size_t>(record)].glyphs != nullptr;
}

// Reads the server's record and changes only the caller's table and shape, so a reader lock is
// enough. The position is rebased: a glyph of 30 edges at 120 in the server's shape, copied into a
// shape of 50 edges, gets position 50 and fills 50 to 79.
std::int32_t FontServer::CopyGlyphTo(const FontRecord& record, std::int32_t index,
                                     GlyphTable& table, ShapeBin& shape) {
    GlyphRecord glyph = *record.glyphs->At(static_cast<std::uint32_t>(index));
    const std::span<const EdgeRecord> edges =
        record.glyphShape->Edges().subspan(glyph.shapePos, glyph.shapeSize);
    glyph.shapePos = shape.EdgeCount();

    // The edges go in unchanged: replayed with keep-moves from the origin, the records come out
    // as they were; the caller's pen, bounds and flag are put back.
    const std::int32_t penX = shape.PenX();
    const std::int32_t penY = shape.PenY();
    const Rect bounds = shape.GetBounds();
    const int keepMoves = shape.KeepMoves();
    shape.SetKeepMoves(1);
    shape.SetPenPosition(0, 0);
    int ok = 1;
    for (const EdgeRecord& edge : edges) {
        const auto& v = edge.values;
        switch (edge.type) {
            case EdgeType::kMove:
                ok = shape.MoveTo(v[0], v[1]);
                break;
            case EdgeType::kLine:
                ok = shape.LineTo(v[0], v[1]);
                break;
            case EdgeType::kCurve2:
                ok = shape.CurveTo(v[0], v[1], v[2], v[3]);
                break;
            case EdgeType::kCurve3:
                ok = shape.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            default:
                break;  // glyph outlines hold no style records
        }
        if (ok == 0) break;
    }
    // Put back before the result is looked at, so a failed copy also leaves the caller's pen,
    // bounds and flag as they were.
    shape.SetKeepMoves(keepMoves);
    shape.SetPenPosition(penX, penY);
    shape.SetBounds(bounds);
    if (ok == 0) return -1;
    return table.Insert(glyph);
}

std::int32_t FontServer::GetGlyph(std::int32_t record, std::uint16_t code, GlyphTable& table,
                                  ShapeBin& shape) {
    {
        const ReadLock lock(lock_);
        if (!ValidRecord(record)) return -1;
        const FontRecord& font = records_[static_cast<std::size_t>(record)];
        const std::int32_t index = font.glyphs->Find(code);
        if (index >= 0) return CopyGlyphTo(font, index, table, shape);
    }
    // A shared lock cannot be turned into a writer lock, so there is a gap in which Reset may run;
    // the index is therefore checked again.
    const WriteLock lock(lock_);
    if (!ValidRecord(record)) return -1;
    FontRecord& font = records_[static_cast<std::size_t>(record)];
    // Another thread may have loaded it meanwhile.
    std::int32_t index = font.glyphs->Find(code);
    if (index < 0) {
        GlyphRecord glyph;
        const int loaded = font.handle.kind == FontBackendKind::kSystem
                               ? GdiLoadGlyph(code, glyph, *font.glyphShape, font.handle)
                               : FtLoadGlyph(code, glyph, *font.glyphShape, font.handle);
        if (loaded == 0) return -1;
        index = font.glyphs->Insert(glyph);
        if (index < 0) return -1;
    }
    return CopyGlyphTo(font, index, table, shape);
}

// A cached glyph gives its advance; otherwise the backend is asked for the advance alone, and
// nothing is added to the record's tables.
int FontServer::GetAdvance(std::int32_t record, std::uint16_t code, std::int32_t& advance) {
    {
        const ReadLock lock(lock_);
        if (!ValidRecord(record)) return 0;
        const FontRecord& font = records_[static_cast<std::size_t>(record)];
        const std::int32_t index = font.glyphs->Find(code);
        if (index >= 0) {
            advance = font.glyphs->At(static_cast<std::uint32_t>(index))->advance;
            return 1;
        }
    }
    // The face is used by one thread at a time, and cannot be closed while it is asked.
    const WriteLock lock(lock_);
    if (!ValidRecord(record)) return 0;
    const FontRecord& font = records_[static_cast<std::size_t>(record)];
    return font.handle.kind == FontBackendKind::kSystem ? GdiGetAdvance(code, advance, font.handle)
                                                        : FtGetAdvance(code, advance, font.handle);
}

int FontServer::GetKerning(std::int32_t record, std::uint16_t first, std::uint16_t second,
                           std::int32_t& adjustment) {
    {
        const ReadLock lock(lock_);
        if (!ValidRecord(record)) return 0;
        const FontRecord& font = records_[static_cast<std::size_t>(record)];
        const std::int32_t index = font.kerning->Find(first, second);
        if (index >= 0) {
            adjustment = font.kerning->At(static_cast<std::uint32_t>(index))->adjustment;
            return 1;
        }
        // System fonts have all their pairs already.
        if (font.handle.kind == FontBackendKind::kSystem) return 0;
    }
    const WriteLock lock(lock_);
    if (!ValidRecord(record)) return 0;
    FontRecord& font = records_[static_cast<std::size_t>(record)];
    std::int32_t amount = 0;
    // A pair without kerning is not stored, so the face is asked again next time; a found one is
    // kept for later readers.
    if (FtGetKerning(font.handle, first, second, amount) == 0) return 0;
    font.kerning->Insert({amount, first, second});
    adjustment = amount;
    return 1;
}

// At zero users the record stays open with its glyphs; the time set here starts the idle period
// after which AddRecord may recycle it.
std::int32_t FontServer::ReleaseFont(std::int32_t record) {
    const WriteLock lock(lock_);
    if (!ValidRecord(record)) return -1;
    FontRecord& font = records_[static_cast<std::size_t>(record)];
    if (font.users <= 0) return -1;
    font.lastUse = clock_();
    return --font.users;
}

std::int32_t FontServer::RecordCount() const {
    const ReadLock lock(lock_);
    return static_cast<std::int32_t>(records_.size());
}

bool FontServer::GetRecordUse(std::int32_t record, FontRecordUse& use) const {
    const ReadLock lock(lock_);
    if (!ValidRecord(record)) return false;
    const FontRecord& font = records_[static_cast<std::size_t>(record)];
    use = {font.users, font.totalUses, font.lastUse};
    return true;
}

std::vector<KerningPair> FontServer::GetKerningPairs(std::int32_t record) const {
    const ReadLock lock(lock_);
    std::vector<KerningPair> pairs;
    if (!ValidRecord(record)) return pairs;
    const KerningTable& table = *records_[static_cast<std::size_t>(record)].kerning;
    // Copied under the lock, so the result stays usable after the record changes or is freed.
    for (std::uint32_t i = 0; i < table.Count(); ++i) pairs.push_back(*table.At(i));
    return pairs;
}

}  // namespace quenvar
