/*
 * Builds a ZIP archive in a growable memory buffer and hands its bytes back as a string. PackParts
 * opens an archive over the buffer, adds the parts in order, closes it and then reads the buffer,
 * so the package exists only after a successful close. A failure on the way puts its reason in
 * `error`.
 */
#include "pptwrap/package_writer.h"

#include <zip.h>

#include <cstdio>
#include <memory>

namespace plotvane {
namespace {

struct SourceDeleter {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceDeleter>;

std::string Reason(zip_error_t* error) {
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

}  // namespace

bool PackParts(const std::vector<PackagePart>& parts, std::string& package, std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &zipError));
    if (!buffer) {
        error = Reason(&zipError);
        return false;
    }
    // The archive frees its source on close; the buffer must live on for reading it back.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &zipError);
    if (archive == nullptr) {
        error = Reason(&zipError);
        return false;
    }
    for (const PackagePart& part : parts) {
        // The part's bytes outlive the archive (they are read at zip_close).
        zip_source_t* data = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A successful zip_file_add takes over the source; after a failed one it is still ours
            // to free.
            if (data != nullptr) zip_source_free(data);
            // The message lives in the archive, so it is copied before the discard.
            error = zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 part.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        // A failed close leaves the archive open, so it must still be discarded.
        error = zip_strerror(archive);
        zip_discard(archive);
        return false;
    }

    zip_stat_t stat;
    if (zip_source_stat(buffer.get(), &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        zip_source_open(buffer.get()) != 0) {
        error = "the package cannot be read back";
        return false;
    }
    package.resize(stat.size);
    const zip_int64_t read = zip_source_read(buffer.get(), package.data(), stat.size);
    zip_source_close(buffer.get());
    // The sign is tested first: -1 cast to unsigned would be a huge size.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
        error = "the package cannot be read back";
        return false;
    }
    return true;
}

}  // namespace plotvane
