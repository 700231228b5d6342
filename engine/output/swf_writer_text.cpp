#include "engine/movie/font_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"
#include "engine/output/swf_writer.h"

namespace quenvar {

int SwfWriter::WriteFont(FontBin&) {
    return 1;
}

int SwfWriter::WriteText(TextBin&) {
    return 1;
}

int SwfWriter::WriteTextField(TextFieldBin&) {
    return 1;
}

}  // namespace quenvar
