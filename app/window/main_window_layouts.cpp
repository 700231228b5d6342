// The Layout tab: the installed layouts, the selected layout's property tree and the editor of
// the selected property; and the templates list the start and template dialogs show.
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "app/dialogs/file_chooser.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "app/document/layout_properties.h"
#include "app/window/list_helpers.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"

namespace plotvane {
namespace {

// A property of the tree, owned by the tree.
class LayoutPropertyData : public wxTreeItemData {
public:
    explicit LayoutPropertyData(LayoutPropertyItem item) : item(std::move(item)) {}
    LayoutPropertyItem item;
};

wxString LayoutFolder() {
    return wxGetApp().AppDirectory() + "/chart/layout/";
}

// The user's own templates: "plotvane-builder/templates/" in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share), which needs no right to the installation.
wxString UserTemplateFolder() {
    wxString data;
    if (!wxGetEnv("XDG_DATA_HOME", &data) || !data.StartsWith("/")) {
        data = wxFileName::GetHomeDir() + "/.local/share";
    }
    return data + "/plotvane-builder/templates/";
}

// Templates' pictures, and the frame around each that shows the picked one. Where the screen
// is too narrow for the strip at this size, the pictures are made smaller, down to the least.
const wxSize kTemplatePicture(178, 134);
constexpr int kLeastTemplateWidth = 60;
constexpr int kTemplateFrame = 4;

// `picture` at `size` (the template picture's size or smaller), framed in `frame`.
wxImage FramedPicture(const wxImage& picture, const wxSize& size, const wxColour& frame) {
    wxImage framed(size.x + 2 * kTemplateFrame, size.y + 2 * kTemplateFrame);
    framed.SetRGB(wxRect(framed.GetSize()), frame.Red(), frame.Green(), frame.Blue());
    if (picture.IsOk()) {
        wxImage inner = picture.GetSize() == size
                            ? picture
                            : picture.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
        if (inner.HasAlpha() || inner.HasMask()) {
            wxImage back(size);
            back.SetRGB(wxRect(size), 255, 255, 255);
            back.Paste(inner, 0, 0, wxIMAGE_ALPHA_BLEND_COMPOSE);
            inner = back;
        }
        framed.Paste(inner, kTemplateFrame, kTemplateFrame);
    }
    return framed;
}

// The property the tree has selected; null when none is.
LayoutPropertyData* SelectedProperty(wxTreeCtrl* tree) {
    const wxTreeItemId selected = tree->GetSelection();
    return selected.IsOk() ? dynamic_cast<LayoutPropertyData*>(tree->GetItemData(selected))
                           : nullptr;
}

wxColour ColourOf(std::uint32_t rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

void MainWindowClass::FillLayoutList() {
    const wxString pictures = wxGetApp().AppDirectory() + "/imgs/layouts/";
    m_layoutList->DeleteAllItems();
    m_layoutNames.Clear();
    m_layoutList->AssignImageList(new wxImageList(80, 60, true, 1), wxIMAGE_LIST_NORMAL);
    // An unreadable settings file is left out; the others are still listed.
    for (const LayoutListEntry& entry : ListLayouts(PathOf(LayoutFolder()))) {
        const int index = static_cast<int>(m_layoutNames.Add(FromU16(entry.fileName)));
        if (!entry.name) continue;
        wxImage picture;
        wxString path = pictures + FromU16(entry.picture);
        LoadListImage(picture, path);
        const int image = AddPicture(m_layoutList->GetImageList(wxIMAGE_LIST_NORMAL), picture);
        wxString label = FromU16(*entry.name);
        DisplayNameFromFile(label);
        const long item = m_layoutList->InsertItem(m_layoutList->GetItemCount(), label, image);
        m_layoutList->SetItemData(item, index);
    }
}

bool MainWindowClass::ShowLayoutProperties(const wxString& fileName) {
    const auto layout = ReadLayoutDescription(PathOf(LayoutFolder() + fileName), *m_document);
    if (!layout) return false;
    m_propertyTree->DeleteAllItems();
    const wxTreeItemId root = m_propertyTree->AddRoot("Root");
    if (layout->src) {
        m_document->SetLayout(layout->src->c_str(), layout->width, layout->height,
                              layout->startInvisible ? 1 : 0);
    }
    wxTreeItemId parent;
    for (const LayoutPropertyItem& item : layout->properties) {
        if (m_applyLayoutDefaults) {
            m_document->SetLayoutVariable(item.variableName.c_str(), item.value.c_str());
        }
        const wxString label = FromU16(item.label);
        auto* data = new LayoutPropertyData(item);
        if (item.level == 0 || !parent.IsOk()) {
            parent = m_propertyTree->AppendItem(root, label, -1, -1, data);
        } else {
            m_propertyTree->AppendItem(parent, label, -1, -1, data);
        }
    }
    wxTreeItemIdValue cookie;
    wxTreeItemId first = m_propertyTree->GetFirstChild(root, cookie);
    for (wxTreeItemId child = first; child.IsOk();
         child = m_propertyTree->GetNextChild(root, cookie)) {
        if (m_propertyTree->HasChildren(child)) m_propertyTree->Expand(child);
    }
    if (first.IsOk()) {
        m_propertyTree->SelectItem(first);
    } else {
        ClearPropertyEditor();
    }
    return true;
}

void MainWindowClass::ClearPropertyEditor() {
    for (wxWindow* editor : std::initializer_list<wxWindow*>{
             m_propertyText, m_propertyChoice, m_propertyColorButton, m_propertySetButton,
             m_propertyBrowseButton, m_propertyRemoveButton}) {
        editor->Hide();
    }
    m_propertyDescription->Clear();
    m_layoutPage->Layout();
}

void MainWindowClass::BuildPropertyEditor(const LayoutPropertyItem& item) {
    // The editors exist once; the property's type shows the ones it needs.
    ClearPropertyEditor();
    const wxString type = FromU16(item.type).Lower();
    const wxString value = FromU16(item.value);
    m_propertyText->SetEditable(true);
    if (type == "file") {
        m_propertyText->SetEditable(false);
        m_propertyText->Show();
        m_propertyBrowseButton->Show();
        m_propertyRemoveButton->Show();
    } else if (type == "choice") {
        m_propertyChoice->Show();
    } else if (type == "color") {
        m_propertyColorButton->Show();
    } else {
        m_propertyText->Show();
        m_propertySetButton->Show();
        m_propertySetButton->SetDefault();
    }
    m_propertyValueSizer->Layout();
    m_layoutPage->Layout();

    if (type == "choice") {
        m_propertyChoice->Clear();
        for (const std::u16string& option : SplitChoiceOptions(item.options)) {
            m_propertyChoice->Append(FromU16(option));
        }
        m_propertyChoice->SetStringSelection(value);
    } else if (type == "color") {
        m_propertyColorButton->SetBackgroundColour(ColourOf(ParseLayoutColor(item.value)));
    } else {
        m_propertyText->ChangeValue(type == "file" ? ShownName(value) : value);
    }
    m_propertyDescription->ChangeValue(FromU16(item.description));
}

void MainWindowClass::ShowLayoutValues() {
    const wxTreeItemId root = m_propertyTree->GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_propertyTree->GetFirstChild(root, cookie); child.IsOk();
         child = m_propertyTree->GetNextChild(root, cookie)) {
        auto* data = dynamic_cast<LayoutPropertyData*>(m_propertyTree->GetItemData(child));
        if (data == nullptr) continue;
        const char16_t* value = m_document->GetVariable(data->item.variableName.c_str());
        data->item.value = value != nullptr ? value : u"";
    }
    if (auto* data = SelectedProperty(m_propertyTree)) BuildPropertyEditor(data->item);
}

bool MainWindowClass::SetLayoutPropertyValue(const wxString& text) {
    auto* data = SelectedProperty(m_propertyTree);
    if (data == nullptr) return true;
    data->item.value = ToU16(text);
    m_document->SetLayoutVariable(data->item.variableName.c_str(), data->item.value.c_str());
    return true;
}

bool MainWindowClass::UseLayoutFile(const wxString& path) {
    if (!path.empty()) {
        std::u16string resolved;
        const bool found = m_document->ResolvePath(ToU16(path).c_str(), resolved) &&
                           std::ifstream(PathOf(FromU16(resolved))).is_open();
        if (!found) {
            const wxTreeItemId selected = m_propertyTree->GetSelection();
            const wxString label =
                selected.IsOk() ? m_propertyTree->GetItemText(selected) : wxString();
            wxMessageBox(
                wxString::Format(_("Could not find the following file:\n%s\nPlease locate this "
                                   "file in the '%s'property below.\n\nTo stop using this "
                                   "external file, please clear this property."),
                                 ShownName(resolved.empty() ? path : FromU16(resolved)), label),
                _("Error Loading External File Used in Layout"), wxOK | wxICON_ERROR, this);
            return false;
        }
    }
    return SetLayoutPropertyValue(path);
}

bool MainWindowClass::FillTemplateList(wxListCtrl* list, wxArrayString& names) {
    const wxString pictures = wxGetApp().AppDirectory() + "/imgs/templates/";
    // Each template has two pictures: item i shows 2 i, or 2 i + 1 while it is picked.
    std::vector<wxImage> loaded;
    const auto addItem = [&](const wxString& label, wxString picture, long data) {
        wxImage image;
        LoadListImage(image, picture);
        loaded.push_back(image);
        const int index = 2 * list->GetItemCount();
        const long item = list->InsertItem(list->GetItemCount(), label, index);
        list->SetItemData(item, data);
    };
    // The installed templates, then the user's own, whose pictures lie beside them (a missing
    // one is the installation's default picture).
    const wxString installed = wxGetApp().AppDirectory() + "/chart/template/";
    for (const wxString& folder : {installed, UserTemplateFolder()}) {
        for (const auto& path : ListTemplates(PathOf(folder))) {
            const int index = static_cast<int>(names.Add(TextOf(path)));
            wxString stem = TextOf(path.stem());
            wxString picture = folder + stem + ".png";
            std::error_code missing;
            if (folder == installed || !std::filesystem::is_regular_file(PathOf(picture), missing))
                picture = pictures + stem + ".png";
            DisplayNameFromFile(stem);
            addItem(stem, picture, index);
        }
    }
    const wxString external = _("Open External Template...");
    names.Add(external);
    addItem(external, pictures + "open.png", -1);
    const auto usePictures = [&](const wxSize& size) {
        auto* images = new wxImageList(size.x + 2 * kTemplateFrame, size.y + 2 * kTemplateFrame,
                                       false, static_cast<int>(2 * loaded.size()));
        for (const wxImage& image : loaded) {
            images->Add(wxBitmap(FramedPicture(image, size, list->GetBackgroundColour())));
            images->Add(wxBitmap(
                FramedPicture(image, size, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT))));
        }
        list->AssignImageList(images, wxIMAGE_LIST_NORMAL);
    };
    wxSize size = kTemplatePicture;
    usePictures(size);
    // The list marks only the label of a picked icon: the picked template is framed instead.
    const auto frame = [list](wxListEvent& event, int picture) {
        list->SetItemImage(event.GetIndex(), 2 * static_cast<int>(event.GetIndex()) + picture);
        event.Skip();
    };
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [frame](wxListEvent& event) { frame(event, 1); });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [frame](wxListEvent& event) { frame(event, 0); });
    // As high as a template with its name, and as wide as the whole strip. Where the screen
    // has no room for the strip, the pictures are made smaller until it fits (or they reach
    // their least width), so that the last item ("Open External Template...") shows without
    // scrolling.
    const wxSize border = 2 * list->GetWindowBorderSize();
    // The list keeps a margin around its items; with less it scrolls.
    constexpr int kMargin = 12;
    const int room = std::max(list->GetMinSize().x, wxDisplay(0u).GetClientArea().width - 200);
    const int count = list->GetItemCount();
    wxRect last;
    const auto strip = [&] {
        return list->GetItemRect(count - 1, last) ? last.GetRight() + kMargin + border.x : 0;
    };
    for (int width = strip(); width > room && size.x > kLeastTemplateWidth; width = strip()) {
        const int narrower =
            std::min(size.x - (width - room + count - 1) / count, size.x * room / width);
        size.x = std::max(kLeastTemplateWidth, narrower);
        size.y = kTemplatePicture.y * size.x / kTemplatePicture.x;
        usePictures(size);
    }
    if (const int width = strip(); width > 0) {
        list->SetMinSize(
            wxSize(std::max(list->GetMinSize().x, std::min(width, room)),
                   std::max(list->GetMinSize().y, last.GetBottom() + kMargin + border.y)));
    }
    return true;
}

void MainWindowClass::OnLayoutSelected(wxListEvent& event) {
    const long index = ItemId(m_layoutList, event);
    if (index < 0 || static_cast<std::size_t>(index) >= m_layoutNames.size()) return;
    TakeUndoSnapshot();
    ShowLayoutProperties(m_layoutNames[static_cast<std::size_t>(index)]);
    m_document->SetFeatureFlags(kFeatureAll);
    RefreshPreview();
}

void MainWindowClass::OnLayoutDeselected(wxListEvent& event) {
    event.Skip();
}

void MainWindowClass::OnPropertySelected(wxTreeEvent& event) {
    const wxTreeItemId item = event.GetItem();
    auto* data = item.IsOk() ? dynamic_cast<LayoutPropertyData*>(m_propertyTree->GetItemData(item))
                             : nullptr;
    if (data == nullptr) return;
    BuildPropertyEditor(data->item);
}

void MainWindowClass::OnPropertyActivated(wxTreeEvent& event) {
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk() ||
        dynamic_cast<LayoutPropertyData*>(m_propertyTree->GetItemData(item)) == nullptr) {
        event.Skip();  // a group opens or closes
        return;
    }
    for (wxWindow* editor :
         {static_cast<wxWindow*>(m_propertyColorButton), static_cast<wxWindow*>(m_propertyChoice),
          static_cast<wxWindow*>(m_propertyText)}) {
        if (editor->IsShown()) {
            editor->SetFocus();
            return;
        }
    }
}

void MainWindowClass::OnPropertyChoice(wxCommandEvent&) {
    TakeUndoSnapshot();
    SetLayoutPropertyValue(m_propertyChoice->GetStringSelection());
    m_document->SetFeatureFlags(kFeaturePlugin | kFeatureStartAnimation | kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnPropertyApplyButton(wxCommandEvent&) {
    const wxString text = m_propertyText->GetValue();
    // A number is checked whole when it is set: dropping the keys that are no digits would
    // make "40,5" 405. What is no number is refused, the value kept and the field left to mend.
    if (const auto* data = SelectedProperty(m_propertyTree);
        data != nullptr && EqualNoCase(data->item.type, u"number") &&
        !IsLayoutNumber(ToU16(text))) {
        Complain(wxString::Format(_("%s was not set: \"%s\" is not a number, such as 28 or "
                                    "12.5; it stays %s"),
                                  FromU16(data->item.label), text, FromU16(data->item.value)));
        m_propertyText->SetFocus();
        m_propertyText->SelectAll();
        return;
    }
    TakeUndoSnapshot();
    SetLayoutPropertyValue(text);
    m_document->SetFeatureFlags(kFeaturePlugin | kFeatureStartAnimation | kFeatureSound);
    RefreshPreview();
}

// Enter in a field that Set applies (a file's field is set through Browse).
void MainWindowClass::OnPropertyTextEnter(wxCommandEvent& event) {
    if (m_propertySetButton->IsShown()) OnPropertyApplyButton(event);
}

void MainWindowClass::OnPropertyOpenFileButton(wxCommandEvent&) {
    const std::optional<ChosenFile> chosen = RunFileDialog(
        this, _("Open File"), m_workingDir, wxString(), _("All Files (*.*)|*.*"), wxFD_OPEN);
    if (!chosen) return;
    TakeUndoSnapshot();
    m_workingDir = TextOf(chosen->path.parent_path());
    const wxString path = TextOf(chosen->path);
    const wxString old = m_propertyText->GetValue();
    // The field cannot be typed in: it shows the name readably.
    m_propertyText->ChangeValue(ShownName(path));
    // A file that cannot be found keeps the old value, and the field shows it again.
    if (!UseLayoutFile(path)) m_propertyText->ChangeValue(old);
    m_document->SetFeatureFlags(kFeaturePlugin | kFeatureStartAnimation | kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnPropertyRemoveButton(wxCommandEvent&) {
    TakeUndoSnapshot();
    m_propertyText->Clear();
    UseLayoutFile(wxString());
    m_document->SetFeatureFlags(kFeaturePlugin | kFeatureStartAnimation | kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnPropertyColorButton(wxCommandEvent&) {
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(m_propertyColorButton->GetBackgroundColour());
    wxColourDialog dialog(this, &data);
    dialog.SetTitle(_("Choose a color"));
    PlaceAtMouse(&dialog);
    if (dialog.ShowModal() == wxID_OK) SetPropertyColour(dialog.GetColourData().GetColour());
}

void MainWindowClass::SetPropertyColour(const wxColour& colour) {
    TakeUndoSnapshot();
    const wxString text =
        wxString::Format("#%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue());
    m_propertyColorButton->SetBackgroundColour(colour);
    SetLayoutPropertyValue(text);
    m_document->SetFeatureFlags(kFeaturePlugin | kFeatureStartAnimation | kFeatureSound);
    RefreshPreview();
}

}  // namespace plotvane
