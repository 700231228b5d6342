// A sound file's path survives whole, however long, through the document and its project text.
#include <gtest/gtest.h>

#include "app/document/tests/document_fixture.h"

namespace plotvane {
namespace {

class AudioPath : public DocumentTest {};

TEST_F(AudioPath, LongPathsAreKeptWhole) {
    const std::u16string path = u"/music/" + std::u16string(300, u'a') + u".mp3";
    document_->SetAudioFile(path.c_str());
    EXPECT_EQ(document_->GetAudioFile(), path);
    const std::string text = document_->WriteProject(nullptr);
    ChartDocument reloaded(session_.get());
    ASSERT_TRUE(reloaded.LoadProjectText(text.c_str()));
    ASSERT_NE(reloaded.GetAudioFile(), nullptr);
    EXPECT_EQ(std::u16string(reloaded.GetAudioFile()), path);
}

}  // namespace
}  // namespace plotvane
