// The process-wide font server shared by every movie: it turns a requested family, style and
// character set into an installed font, opens it once through one of two backends (installed
// system fonts, or font files of the engine's "font/" folder) and hands out glyph outlines,
// advances and kerning pairs, loading each glyph once and keeping it for every later user.
//
// The server may be used from several threads: look-ups share a reader lock, every change takes
// the writer lock, and every call into a backend (FreeType faces are not thread-safe) runs under
// the writer lock. Records are addressed by index and looked up again after each change of lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/movie/font_backend.h"
#include "engine/movie/font_tables.h"

namespace quenvar {

class ShapeBin;
class StringHashTable;

// Default family slots.
inline constexpr int kFontSlotSans = 0;
inline constexpr int kFontSlotSerif = 1;
inline constexpr int kFontSlotTypewriter = 2;
inline constexpr int kFontSlotCount = 3;

// FontServerFlags.
inline constexpr std::uint32_t kFontServerSystemFonts = 2;
inline constexpr std::uint32_t kFontServerFontFolder = 4;
inline constexpr std::uint32_t kFontServerFallback = 8;
// The engine's shared server, and the private one of a font bound without a server.
inline constexpr std::uint32_t kFontServerDefaultFlags = 14;
inline constexpr std::uint32_t kFontServerPrivateFlags = 10;

// ResolveName results.
inline constexpr int kFontNotServed = 0;
inline constexpr int kFontServedBySelf = 1;
inline constexpr int kFontServedBySubstitute = 6;

// An unreferenced record is reused for a new font once it has not been used for this long.
inline constexpr std::uint64_t kFontRecycleIdleMs = 8ull * 60 * 60 * 1000;

struct FontRecord {
    FontDescriptor descriptor;
    FontBackendHandle handle;
    std::unique_ptr<GlyphTable> glyphs;
    // The outlines of every cached glyph one after the other (keep-moves set).
    std::unique_ptr<ShapeBin> glyphShape;
    std::unique_ptr<KerningTable> kerning;
    // Font bins bound to the record, and times it was opened.
    std::int32_t users = 0;
    std::uint32_t totalUses = 0;
    // Clock value of the last opening or release.
    std::uint64_t lastUse = 0;
};

// A snapshot of a record's use counts.
struct FontRecordUse {
    std::int32_t users = 0;
    std::uint32_t totalUses = 0;
    std::uint64_t lastUse = 0;
};

class FontServer {
public:
    // Milliseconds on a monotonic clock; tests inject their own.
    using Clock = std::function<std::uint64_t()>;

    // An empty clock uses the system's monotonic clock.
    explicit FontServer(std::uint32_t flags = kFontServerDefaultFlags, Clock clock = {});
    ~FontServer();
    FontServer(const FontServer&) = delete;
    FontServer& operator=(const FontServer&) = delete;

    // Stores the font folder (cut to 259 units) and scans it (ScanFontDirectory).
    void SetFontDirectory(const char16_t* path);
    const std::u16string& FontDirectory() const { return fontDirectory_; }
    // Stores the font folder and scans it when a name is first resolved: opening FreeType and
    // the folder's files is start-up work that movies without text never need. For start-up,
    // before the server is shared between threads.
    void SetFontDirectoryLater(const char16_t* path);
    const char16_t* DefaultFamily(int slot) const { return GetDefaultFamily(slot); }

    // Stores the first family of a '|'-separated list (null: the slot's built-in list) that is
    // installed under its own name. 1, or 0 when none is or the slot is above 2 (the slot keeps
    // its name). For start-up, before the server is shared between threads.
    int SetDefaultFamily(int slot, const char16_t* list);
    // Keeps the list for SetDefaultFamily to work through when the slot's family is first
    // needed: asking the system for installed families costs a font look-up per entry, which
    // movies without text, and texts naming an installed font, never need. For start-up, before
    // the server is shared between threads.
    void SetDefaultFamilyLater(int slot, const char16_t* list);
    // Whether the slot still holds a list kept by SetDefaultFamilyLater.
    bool DefaultFamilyPending(int slot) const;
    // The name of slot 0, 1 or 2 (other slots read slot 0); null when it has none.
    const char16_t* GetDefaultFamily(int slot) const;

    // kFontServedBySelf, kFontServedBySubstitute or kFontNotServed; outName (may be null)
    // receives the serving family (at most 63 units). With `remember` the answer is cached.
    int ResolveName(const char16_t* name, std::uint32_t style, std::int32_t charset,
                    std::u16string* outName, bool remember);
    // The record index of the font, -1 when it can be neither found nor opened; fills
    // outDescriptor (may be null), whose requested name is `name`.
    std::int32_t OpenFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                          FontDescriptor* outDescriptor);
    // Copies the glyph into the caller's table and shape (loading it on first use); its index
    // in the caller's table, -1 on failure.
    std::int32_t GetGlyph(std::int32_t record, std::uint16_t code, GlyphTable& table,
                          ShapeBin& shape);
    // 1 with the advance, 0 when the font has no such glyph.
    int GetAdvance(std::int32_t record, std::uint16_t code, std::int32_t& advance);
    // 1 with the adjustment when the pair has one, else 0.
    int GetKerning(std::int32_t record, std::uint16_t first, std::uint16_t second,
                   std::int32_t& adjustment);
    // One user lets go: the new user count, -1 when the record had none.
    std::int32_t ReleaseFont(std::int32_t record);
    // Frees every record and empties both name tables; record indexes become invalid.
    void Reset();

    std::uint32_t Flags() const { return flags_; }
    std::int32_t RecordCount() const;
    // False for an index out of range.
    bool GetRecordUse(std::int32_t record, FontRecordUse& use) const;
    // A copy of the record's kerning pairs (empty for an index out of range).
    std::vector<KerningPair> GetKerningPairs(std::int32_t record) const;

    // --- font-folder backend ------------------------------------------------------------------
    // Fills the face table from the font folder, file names in sorted order. 1, 0 when FreeType
    // cannot start or the folder lists nothing.
    int ScanFontDirectory();
    // Registers every scalable face of one file; 1, 0 when a face of it cannot be opened.
    int FtScanFontFile(const char16_t* path, FT_LibraryRec_* library);
    // Adds a face after any of the same key, so the first registered one serves.
    int FtRegisterFace(const char16_t* family, std::uint32_t style, std::int32_t charset,
                       const char16_t* path, std::uint32_t faceIndex);
    // 1 when the face table can serve the request (with the fallbacks of FtOpenFont).
    int FtFamilyExists(const char16_t* name, std::uint32_t style, std::int32_t charset) const;
    int FtOpenFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                   FontDescriptor& descriptor, FontBackendHandle& handle) const;
    // Opens a face of a file at an em of 1024 units; 1, 0 with the handle closed.
    static int FtOpenFace(const char16_t* path, std::uint32_t faceIndex, std::uint32_t style,
                          std::int32_t charset, FontDescriptor& descriptor,
                          FontBackendHandle& handle);
    static void FtCloseFace(FontBackendHandle& handle);
    static int FtLoadGlyph(std::uint16_t code, GlyphRecord& record, ShapeBin& shape,
                           const FontBackendHandle& handle);
    static int FtGetAdvance(std::uint16_t code, std::int32_t& advance,
                            const FontBackendHandle& handle);
    // 1 with the adjustment, 0 when the face has no kerning or the pair has none.
    static int FtGetKerning(const FontBackendHandle& handle, std::uint16_t first,
                            std::uint16_t second, std::int32_t& adjustment);

private:
    using ReadLock = std::shared_lock<std::shared_mutex>;
    using WriteLock = std::unique_lock<std::shared_mutex>;

    // Scans the folder kept by SetFontDirectoryLater, once, whichever thread asks first.
    void ScanLaterFontDirectory();
    // Sets the default family kept by SetDefaultFamilyLater for the slot (every slot with
    // kAllFontSlots), once, whichever thread asks first.
    static constexpr int kAllFontSlots = -1;
    void ResolveLaterFamilies(int slot) const;
    bool ValidRecord(std::int32_t record) const;
    // Backend family check, serialised by the caller's writer lock.
    bool BackendServes(const char16_t* name, std::uint32_t style, std::int32_t charset) const;
    std::int32_t FindRecord(const char16_t* resolvedName, std::uint32_t style,
                            std::int32_t charset) const;
    // Takes over the handle (closing it on failure); the index or -1.
    std::int32_t AddRecord(const FontDescriptor& descriptor, FontBackendHandle& handle,
                           std::int32_t users);
    static void FreeRecordCaches(FontRecord& record);
    static std::int32_t CopyGlyphTo(const FontRecord& record, std::int32_t index, GlyphTable& table,
                                    ShapeBin& shape);
    void ResetNameTables();
    // Both name tables: UTF-16 keys without case, owning their text values.
    static std::unique_ptr<StringHashTable> MakeNameTable();

    mutable std::shared_mutex lock_;
    Clock clock_;
    std::uint32_t flags_;
    std::u16string defaultFamily_[kFontSlotCount];
    // Lists kept by SetDefaultFamilyLater.
    std::optional<std::u16string> laterFamilies_[kFontSlotCount];
    // Guards the resolution of the later families; it may reach ResolveName again on its own
    // thread, hence recursive.
    mutable std::recursive_mutex laterLock_;
    mutable std::atomic<bool> familiesLater_{false};
    mutable bool resolvingLater_ = false;
    std::vector<FontRecord> records_;
    std::u16string fontDirectory_;
    // Set by SetFontDirectoryLater until the scan; the mutex makes other threads wait for it.
    std::mutex folderLaterLock_;
    std::atomic<bool> folderLater_{false};
    // Requested font key to the font key of the family that serves it.
    std::unique_ptr<StringHashTable> fontNameCache_;
    // Font key of a folder face (charset -1) to its font file key.
    std::unique_ptr<StringHashTable> fontFileTable_;
};

}  // namespace quenvar
