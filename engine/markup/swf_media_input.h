// The media input that imports an SWF movie into the compile: its characters become dictionary
// characters under new ids, its frames are added to the target clip, its exports stay
// available, and its settings are adopted where the markup has not set them.
#pragma once

#include <memory>

#include "engine/import/swf/swf_importer.h"
#include "engine/markup/media_input.h"

namespace quenvar {

class SwfMediaInput : public MediaInput {
public:
    SwfMediaInput();
    ~SwfMediaInput() override;

    // SWF coordinates are twips already: the scale stays 1.0.
    void SetScale(double) override {}
    int Reset() override;
    // `text` holds the movie's bytes (OpenMemoryA's form); the length counts bytes.
    int OpenMemory(const char16_t* text, std::size_t length) override;
    int OpenMemoryA(const char* text, std::size_t length) override;
    int OpenFile(const char16_t* path) override;
    int OpenFileA(const char* path) override;
    int ParseFrame() override;
    int ParseAll() override;
    int Close() override;

private:
    int AdoptHeader();
    // A text field of the movie that holds markup, compiled into a new clip: its id or -1.
    std::int32_t CompileMarkupField(const SwfMarkupField& field);

    std::unique_ptr<SwfImporter> importer_;
    int codePageMode_ = 0;
};

}  // namespace quenvar
