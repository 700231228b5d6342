#include "engine/movie/bitmap_bin.h"
#include "engine/output/swf_writer.h"

namespace quenvar {

int SwfWriter::WriteBitmap(BitmapBin&) {
    return 1;
}

}  // namespace quenvar
