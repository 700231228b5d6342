#include "engine/movie/button_bin.h"
#include "engine/output/swf_button_tags.h"
#include "engine/output/swf_writer.h"

namespace quenvar {

int SwfWriter::WriteButton(std::uint32_t id, ButtonBin& button) {
    // The event scripts are written inside the button, in the movie's text encoding; the
    // button's own Prepare ran before the mode was known.
    for (const ButtonEventRecord& record : button.EventRecords()) {
        if (record.script == nullptr) continue;
        record.script->codePageMode_ = static_cast<std::int32_t>(targetEncoding_);
        if (record.script->Prepare() < 0) return 0;
    }
    SwfButtonTags(stream_).WriteButton(id, button);
    return 1;
}

}  // namespace quenvar
