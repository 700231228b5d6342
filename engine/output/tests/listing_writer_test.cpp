/*
 * Compares the text the listing writer produces with exact expected strings. The fixture builds a
 * dictionary with a root clip, tests register shapes and clips and place them on timelines, and
 * Listing() then takes a fresh writer from attaching the root to handing over its output. The last
 * test does without a root to check the failure results.
 */
#include "engine/output/listing_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

class ListingWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion here keeps the test body from running with a null root_.
        ASSERT_EQ(CreateRootClip(dictionary_), 1);
        root_ = RootClip(dictionary_);
    }

    // A registered shape; `outputMask` names the output kinds it is meant for.
    ShapeBin* AddShape(std::uint32_t outputMask = kOutputMaskAll) {
        return Add(std::make_unique<ShapeBin>(), outputMask);
    }

    template <typename T>
    T* Add(std::unique_ptr<T> bin, std::uint32_t outputMask = kOutputMaskAll) {
        // The raw pointer is taken before AddBin receives the owning one, and stays usable by the
        // test afterwards.
        T* raw = bin.get();
        std::int32_t id = -1;
        DictionaryEntry* entry = nullptr;
        EXPECT_EQ(dictionary_.AddBin(bin, 0, &id, &entry), kAddBinAdded);
        entry->outputMask = outputMask;
        return raw;
    }

    // Derives the matrix and colour transform flags from the pointers, so the two cannot disagree.
    // Ratio and clip depth have no such link: the caller must pass kPlaceHasRatio or
    // kPlaceHasClipDepth along with the value.
    static void Place(MovieClipBin& clip, std::uint32_t depth, Bin& bin, std::uint32_t flags = 0,
                      const Matrix* matrix = nullptr, const ColorTransform* transform = nullptr,
                      std::uint32_t ratio = 0, std::uint32_t clipDepth = 0) {
        if (matrix != nullptr) flags |= kPlaceHasMatrix;
        if (transform != nullptr) flags |= kPlaceHasColorTransform;
        ASSERT_EQ(
            clip.AddPlace(kPlaceHasCharacter | flags, depth, static_cast<std::uint32_t>(bin.Id()),
                          &bin, matrix, transform, nullptr, ratio, clipDepth, nullptr),
            1);
    }

    // The listing of the root, run the way the session runs a writer.
    std::string Listing() {
        ListingWriter writer;
        writer.SetDictionary(&dictionary_);
        EXPECT_EQ(writer.AttachRoot(dictionary_.RootEntry()), 1);
        EXPECT_EQ(writer.Configure(state_), 1);
        EXPECT_EQ(writer.WriteAll(), 1);
        EXPECT_EQ(writer.Finish(), 1);
        std::uint32_t length = 0;
        const std::uint8_t* bytes = writer.GetOutput(&length);
        EXPECT_EQ(bytes[length], 0);  // the text ends with a 0 byte not counted in its length
        std::string text(reinterpret_cast<const char*>(bytes), length);
        OutputBytes taken = writer.TakeOutput(&length);
        // The text was copied out beforehand, so this can check that the buffer handed over holds
        // the same bytes GetOutput showed.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(taken.get()), length), text);
        return text;
    }

    MovieDictionary dictionary_;
    CompileState state_;
    MovieClipBin* root_ = nullptr;
};

// One ShowFrame gives two frame lines: it closes frame 0, and the frame left open after it is
// listed as frame 1.
TEST_F(ListingWriterTest, EmptyFramesPrintTheirFrameLineOnly) {
    root_->ShowFrame();
    EXPECT_EQ(Listing(),
              "= Frame 0 ======================\n\n"
              "= Frame 1 ======================\n\n");
}

// The inner clip gets no item of its own. Its shape is listed as item 1 with the matrix and colour
// transform of the clip's placement, and "inner: 1/3" goes with one level of nesting and depth 3
// inside that clip, against "0/1" for the mask on the root.
TEST_F(ListingWriterTest, ItemsPrintTransformsRatioAndMaskRange) {
    ShapeBin* mask = AddShape();
    ShapeBin* shape = AddShape();
    auto clip = std::make_unique<MovieClipBin>();
    MovieClipBin* inner = clip.get();
    Add(std::move(clip));
    Matrix shift;
    shift.tx = 100;
    shift.ty = 200;
    ColorTransform redHalf;
    redHalf.flags = kColorTransformMultiply;
    // The multiplier is in 256ths, so 128 prints as 0.500000.
    redHalf.terms[kRedChannel].multiply = 128;
    // The mask covers depths up to 2. The listing gives that as the index of the last item masked,
    // hence clipDepthIndex=1.
    Place(*root_, 1, *mask, kPlaceHasClipDepth, nullptr, nullptr, 0, 2);
    Place(*inner, 3, *shape, kPlaceHasRatio, nullptr, nullptr, 7);
    Place(*root_, 2, *inner, 0, &shift, &redHalf);

    const std::string id = std::to_string(shape->Id());
    EXPECT_EQ(Listing(),
              "= Frame 0 ======================\n"
              "[0] id=" +
                  std::to_string(mask->Id()) +
                  " (shape), inner: 0/1\n"
                  "    Matrix=[1.000000 0.000000 0.000000 1.000000 0.000000 0.000000]\n"
                  "    clipDepthIndex=1, \n"
                  "\n"
                  "[1] id=" +
                  id +
                  " (shape), inner: 1/3\n"
                  "    Matrix=[1.000000 0.000000 0.000000 1.000000 100.000000 200.000000]\n"
                  "    CXForm=[(Mul(A)/) A(rgba)=(0.500000 1.000000 1.000000 1.000000) "
                  "B(rgba)=(0.000000 0.000000 0.000000 0.000000)]\n"
                  "    ratio=7, \n"
                  "\n"
                  "\n");
}

// The shape meant for SWF sits at the lower depth, yet the other one is numbered 0: left-out
// characters use up no index.
TEST_F(ListingWriterTest, CharactersMeantForOtherKindsAreLeftOut) {
    ShapeBin* everywhere = AddShape();
    ShapeBin* swfOnly = AddShape(1u << static_cast<int>(OutputKind::kSwf));
    Place(*root_, 1, *swfOnly);
    Place(*root_, 2, *everywhere);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("[0] id=" + std::to_string(everywhere->Id()) + " "), std::string::npos);
    EXPECT_EQ(listing.find("[1]"), std::string::npos);
}

TEST_F(ListingWriterTest, NumbersIgnoreTheProcessLocale) {
    Matrix half;
    half.a = kFixedOne / 2;
    Place(*root_, 1, *AddShape(), 0, &half);
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale unchanged, so skipping here needs no restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no comma locale";
    const std::string listing = Listing();
    // Restored before the check, so the German locale does not leak into other tests. Number
    // formatting that followed the locale would have printed 0,500000.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(listing.find("Matrix=[0.500000 0.000000"), std::string::npos) << listing;
}

// Each step is called despite the failure before it: attaching and configuring report 0, while
// WriteFrame reports -1.
TEST_F(ListingWriterTest, WithoutARootClipNothingIsWritten) {
    ListingWriter writer;
    writer.SetDictionary(&dictionary_);
    EXPECT_EQ(writer.AttachRoot(nullptr), 0);
    EXPECT_EQ(writer.Configure(state_), 0);
    EXPECT_EQ(writer.WriteFrame(), -1);
    EXPECT_EQ(CreateMediaOutput(OutputKind::kListing)->Kind(), OutputKind::kListing);
}

}  // namespace
}  // namespace quenvar
