// The publish dialogs' settings and the state of their controls, without the save dialog.
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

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
        for (const char* group : {"/publishToImage", "/publishToPDF", "/publishToPPT"}) {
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

}  // namespace
}  // namespace plotvane
