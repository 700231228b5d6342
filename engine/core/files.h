// Thin wrappers over C library streams and folder listing.
//
// Paths are UTF-16 in the engine and reach the system as the bytes PathToBytes gives (UTF-8,
// and any byte that was not, as it was); 8-bit forms exist for the few callers that hold 8-bit
// paths. No wrapper reports a message: each returns its failure value and callers report with
// their own codes.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quenvar {

// Largest file FileReadAll loads: sizes handed around the engine are 32-bit.
inline constexpr std::uint64_t kMaxWholeFileSize = 0xFFFFFFFFu;

// Opens a regular file (or device) with a C mode string ("rb", "wb", "a", "r+b"...); null on
// failure. Folders, pipes and sockets are refused so that an open never blocks.
std::FILE* FileOpenA(const char* path, const char* mode);
std::FILE* FileOpenW(const char16_t* path, const char16_t* mode);
void FileClose(std::FILE* file);

// Writes all `size` bytes, repeating short writes; returns `size`, 0 for no bytes, -1 when a
// write makes no progress.
std::ptrdiff_t FileWrite(std::FILE* file, const void* bytes, std::size_t size);
// Reads until `size` bytes are in or the end is reached; returns the bytes read, or -1 when the
// stream's error flag is set after a read that delivered nothing.
std::ptrdiff_t FileRead(std::FILE* file, void* buffer, std::size_t size);
// One byte: 1, 0 at the end of the file, -1 on error.
int FileReadByte(std::FILE* file, std::uint8_t* byte);
// Non-zero when the stream's error flag is set.
int FileHasError(std::FILE* file);
// 1 when the stream's end-of-file flag is set.
int FileAtEnd(std::FILE* file);
// Origin 0 start, 1 current position, 2 end: 1 on success, 0 on failure; -1 for any other
// origin (the position does not move).
int FileSeek(std::FILE* file, std::int64_t offset, int origin);
// The current offset, -1 on failure.
std::int64_t FileTell(std::FILE* file);
// 1 on success, 0 on failure.
int FileFlush(std::FILE* file);
// The whole file in a new MemAlloc block (a valid block also for 0 bytes) and its size, or null
// with errno set when the stream is a folder or cannot seek (pipes), is larger than
// kMaxWholeFileSize (EFBIG), or the allocation (ENOMEM) or the read fails. The file is left at
// its end.
std::uint8_t* FileReadAll(std::FILE* file, std::size_t* outSize);

// Opens "rb", FileReadAll, closes; null with errno set when the file cannot be opened or read.
std::uint8_t* ReadWholeFileW(const char16_t* path, std::size_t* outSize);
// Writes the bytes as the whole file with ReplaceFileContents: 1 when more than 0 bytes were
// written; writing 0 bytes leaves an empty file and returns 0; 0 when the write failed.
int WriteWholeFileW(const char16_t* path, const void* bytes, std::size_t size);
// The system's text for an errno value, said as a user reads it: "out of memory" for ENOMEM.
const char* SystemErrorText(int error);
// 1 when the file can be opened for reading.
int FileExistsW(const char16_t* path);
// 1 on success, 0 on failure.
int RemoveFileA(const char* path);
int RemoveFileW(const char16_t* path);
// Creates a new empty file "____tmp<process id>_…" (mode 0600) in a folder private to the user
// and returns its name (free with MemFree); null on failure. The file exists when the name is
// returned. The first call of a process removes the files that processes no longer running
// left there (killed before they could delete them).
char* TempFileNameA();
// Removes the files "____tmp<process id>_…" of `folder` whose process is no longer running.
void RemoveStaleTempFiles(const std::string& folder);

// Name buffer of DirListNext, in units, with the terminator.
inline constexpr std::size_t kDirNameUnits = 260;

// An open folder listing; closes itself when destroyed.
struct DirListing {
    DirListing() = default;
    DirListing(const DirListing&) = delete;
    DirListing& operator=(const DirListing&) = delete;
    ~DirListing();

    DIR* dir_ = nullptr;
    dirent* pending_ = nullptr;
};

// Starts listing `folder`: 0 when it cannot be read or holds nothing, else 1 with the first
// entry pending.
int DirListFirst(DirListing* listing, const char16_t* folder);
// The pending or next entry: its name (cut to kDirNameUnits - 1 units) and 1 for a folder, 0
// for a file in `outIsFolder` (may be null); 0 when there are no more, the buffer then
// unchanged. "." and ".." come like any other entry.
int DirListNext(DirListing* listing, char16_t* name, int* outIsFolder);
void DirListClose(DirListing* listing);
// 1 when DirListFirst succeeds on the path.
int DirExistsW(const char16_t* folder);
// One of the user's base folders: the absolute path the environment variable `xdgVariable`
// names, else "$HOME/<underHome>" when HOME is absolute; without trailing slashes, and empty
// when there is neither.
std::string UserBaseFolder(const char* xdgVariable, const char* underHome);
// Creates each missing folder of the UTF-8 `path` private to the user (mode 0700); true when
// the last one exists as a folder.
bool MakePrivateFolders(const std::string& path);

}  // namespace quenvar
