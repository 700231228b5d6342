// Shared by the markup tests: a dictionary with a root clip, markup compiled into it, and
// lookups of what the compile produced.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/bin.h"
#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/control_record.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {

class MarkupCompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateRootClip(dictionary_), 1);
        root_ = RootClip(dictionary_);
    }

    // Compiles a whole markup text into the root clip (variable references replaced first when
    // `expand` is set).
    int Compile(const std::u16string& markup, int expand = 1) {
        return ParseMMLMedia(expand, markup.c_str(), u"*/test", nullptr, kHostIncludeFlags, nullptr,
                             20.0, 0, nullptr, dictionary_, state_);
    }

    // The root clip's records of one type, in order.
    std::vector<const ControlRecord*> Records(ControlType type) const {
        std::vector<const ControlRecord*> out;
        for (const ControlRecord& record : root_->Records()) {
            if (record.type == type) out.push_back(&record);
        }
        return out;
    }

    std::vector<const ControlRecord*> Places() const { return Records(ControlType::kPlace); }

    // The dictionary's bins of one kind, in entry order.
    template <typename T>
    std::vector<T*> Bins(BinKind kind) const {
        std::vector<T*> out;
        for (std::size_t i = 0; i < dictionary_.EntryCount(); ++i) {
            Bin* bin = dictionary_.EntryAt(i)->bin;
            if (bin != nullptr && bin->Kind() == kind) out.push_back(static_cast<T*>(bin));
        }
        return out;
    }

    // The codes of the messages the compile reported, in order.
    std::vector<std::int32_t> Codes() const {
        std::vector<std::int32_t> codes;
        for (const auto& message : state_.Messages()) codes.push_back(message.code);
        return codes;
    }

    CompileState state_;
    MovieDictionary dictionary_;
    MovieClipBin* root_ = nullptr;
};

}  // namespace quenvar
