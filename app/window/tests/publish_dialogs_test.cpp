// The publish dialogs' settings and the state of their controls, without the save dialog.
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/publish/flash_dialog.h"
#include "app/publish/image_dialog.h"
#include "app/publish/pdf_dialog.h"
#include "app/publish/powerpoint_dialog.h"
#include "app/window/tests/window_test_support.h"

namespace plotvane {
namespace {

class PublishDialogsTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        for (const char* group :
             {"/publishToImage", "/publishToPDF", "/publishToPPT", "/publishToFlash"}) {
            wxConfigBase::Get()->DeleteGroup(group);
        }
    }
};

// A fresh configuration gives JPEG at quality 75; the quality controls follow the format.
TEST_F(PublishDialogsTest, ImageQualityAppliesToJpegOnly) {
    publishToImageDialog dialog(nullptr, 10105, "Publish to Image");
    EXPECT_EQ(dialog.GetFormat(), kImageJpeg);
    EXPECT_EQ(dialog.GetQuality(), 75);
    auto* format = static_cast<wxChoice*>(dialog.FindWindow(publishToImageDialog::kFormatId));
    wxWindow* quality = dialog.FindWindow(publishToImageDialog::kQualityId);
    for (const auto& [entry, code] : {std::pair{0, kImageBmp}, {1, kImageJpeg}, {2, kImagePng}}) {
        format->SetSelection(entry);
        dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_EQ(dialog.GetFormat(), code);
        EXPECT_EQ(quality->IsEnabled(), code == kImageJpeg) << entry;
    }
    // The entry number is what is stored.
    dialog.SaveSettings();
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/publishToImage/format", -1), 2);
}

// The security controls are off until "Encrypt" is; the passwords are never stored.
TEST_F(PublishDialogsTest, PdfSecurityControlsFollowEncrypt) {
    {
        publishToPDFDialog dialog(nullptr, 10039, "Publish to PDF");
        EXPECT_FALSE(dialog.GetEncrypt());
        EXPECT_TRUE(dialog.GetCompress());
        EXPECT_FALSE(dialog.FindWindow(publishToPDFDialog::kOpenPasswordId)->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(publishToPDFDialog::kNoCommentingId)->IsEnabled());
        dialog.EnableEncryptionControls(true);
        EXPECT_TRUE(dialog.FindWindow(publishToPDFDialog::kOpenPasswordId)->IsEnabled());
        static_cast<wxTextCtrl*>(dialog.FindWindow(publishToPDFDialog::kOpenPasswordId))
            ->SetValue("secret");
        static_cast<wxTextCtrl*>(dialog.FindWindow(publishToPDFDialog::kTitleId))->SetValue("Q1");
        dialog.SaveSettings();
    }
    publishToPDFDialog again(nullptr, 10039, "Publish to PDF");
    EXPECT_EQ(again.GetDocumentTitle(), "Q1");
    EXPECT_TRUE(again.GetOpenPassword().empty());
    wxString stored;
    wxConfigBase::Get()->SetPath("/publishToPDF");
    long index = 0;
    for (bool more = wxConfigBase::Get()->GetFirstEntry(stored, index); more;
         more = wxConfigBase::Get()->GetNextEntry(stored, index)) {
        EXPECT_EQ(wxConfigBase::Get()->Read(stored, wxString()).Find("secret"), wxNOT_FOUND);
    }
    wxConfigBase::Get()->SetPath("/");
}

// "Click to Display Chart" is on in a fresh configuration: the chart waits for a click.
TEST_F(PublishDialogsTest, PowerpointWaitsForAClickByDefault) {
    publishToPowerpointDialog dialog(nullptr, 10132, "Publish to PowerPoint");
    EXPECT_FALSE(dialog.GetAutoPlay());
}

// The slide holds a still picture of the chart: neither the dialog's note nor the help book's
// pages promise that the animation plays.
TEST_F(PublishDialogsTest, PowerpointTextsTellOfAStillPicture) {
    publishToPowerpointDialog dialog(nullptr, 10132, "Publish to PowerPoint");
    std::vector<std::pair<std::string, std::string>> texts;
    for (const wxWindow* box : dialog.GetChildren()) {
        for (const wxWindow* child : box->GetChildren()) {
            if (dynamic_cast<const wxStaticText*>(child) != nullptr) {
                texts.emplace_back("note", child->GetLabel().utf8_string());
            }
        }
    }
    for (const char* page : {"publish-powerpoint.html", "tab-publish.html"}) {
        std::ifstream in(std::string(QV_BIN_DIR "/help/") + page);
        texts.emplace_back(page, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    ASSERT_EQ(texts.size(), 3u);
    for (const auto& [where, text] : texts) {
        std::string flat = std::regex_replace(text, std::regex(R"(\s+)"), " ");
        EXPECT_NE(flat.find("still picture"), std::string::npos) << where;
        for (const char* promise : {"animation to display", "animation sequence", "plays"}) {
            EXPECT_EQ(flat.find(promise), std::string::npos) << where << ": " << promise;
        }
    }
}

// The help book's Flash page gives the movie size the dialog starts with.
TEST_F(PublishDialogsTest, TheHelpBookGivesTheFlashDialogsStartingSize) {
    std::ifstream page(QV_BIN_DIR "/help/publish-flash.html");
    const std::string text((std::istreambuf_iterator<char>(page)),
                           std::istreambuf_iterator<char>());
    std::smatch size;
    ASSERT_TRUE(std::regex_search(text, size, std::regex(R"((\d+) by (\d+) to start with)")));
    publishToFlashDialog dialog(nullptr, 10101, "Publish to Flash");
    EXPECT_EQ(std::stoi(size[1]), dialog.GetWidth());
    EXPECT_EQ(std::stoi(size[2]), dialog.GetHeight());
}

}  // namespace
}  // namespace plotvane
