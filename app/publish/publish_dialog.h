// The pattern every publish dialog follows: the output choice (path, folder, suggested name)
// made in a save dialog, settings kept in one configuration group, a "Save..." button that
// ends the dialog with wxID_SAVE only when a file was chosen, and a "Cancel" button.
#pragma once

#include <wx/config.h>
#include <wx/dialog.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/dialogs/number_field.h"
#include "app/dialogs/save_file_dialog.h"

namespace plotvane {

// Ids of the controls the dialogs share.
enum PublishControlId {
    kPublishSaveId = 10098,
    kPublishWidthId = 10100,
    kPublishHeightId = 10096,
};

// Switches the application's configuration to an absolute group for its lifetime, then back
// to the path it had.
class ConfigGroup {
public:
    explicit ConfigGroup(const wxString& group);
    ~ConfigGroup();
    ConfigGroup(const ConfigGroup&) = delete;
    ConfigGroup& operator=(const ConfigGroup&) = delete;
    wxConfigBase& operator*() const { return *config_; }
    wxConfigBase* operator->() const { return config_; }

private:
    wxConfigBase* config_;
    wxString previous_;
};

class publishDialogBase : public wxDialog {
public:
    // Makes the window: blocks command events at the dialog, CreateControls, fits and centres.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                const wxSize& size, long style);

    wxString GetPath() const { return m_path; }
    // The picture or movie size in pixels, shown in the two spin controls every dialog has.
    bool SetWidth(std::uint16_t width) {
        m_width->SetValue(width);
        return true;
    }
    bool SetHeight(std::uint16_t height) {
        m_height->SetValue(height);
        return true;
    }
    int GetWidth() const { return m_width->GetValue(); }
    int GetHeight() const { return m_height->GetValue(); }
    // The suggested file name (the flows pass the project's name).
    void SetFileName(const wxString& name) { m_fileName = name; }
    wxString GetFileName() const { return m_fileName; }
    wxString GetDirectory() const { return m_directory; }
    // Files the publication must never replace (the open project, its sound): refused in the
    // save dialog under any name.
    void SetKeptFiles(std::vector<KeptFile> files) { m_kept = std::move(files); }
    // The folder the save dialog opens in when no earlier publish stored one (the caller's
    // working folder).
    void StartIn(const wxString& folder) {
        if (!m_directoryStored) m_directory = folder;
    }

    virtual bool LoadSettings() = 0;
    virtual bool SaveSettings() = 0;

protected:
    virtual void CreateControls() = 0;

    // The save dialog of "Save..." (AskSavePath with `question` and the kept files): on a chosen
    // file the path, name and folder are taken over, the settings saved and the dialog ended
    // with wxID_SAVE; otherwise it stays open.
    void ChooseFile(const wxString& defaultName, const wxString& message, const wxString& wildcard,
                    const SaveQuestion& question);

    // "Width:" and "Height:" with their spin controls (0 to 1024, 640 × 480 at first) in a
    // two-column grid.
    wxSizer* CreateSizeGrid(wxWindow* parent);
    // The last row: "Save..." (the default button) and "Cancel" (pressed by Escape too),
    // right-aligned.
    void AddButtonRow(wxSizer* top, wxWindowID saveId = kPublishSaveId,
                      wxWindowID cancelId = wxID_CANCEL);

    // The folder the save dialog opens in, persisted; the working directory when absent.
    void LoadDirectory(wxConfigBase& config);
    void SaveDirectory(wxConfigBase& config) const;

    wxString m_path;
    wxString m_directory;
    bool m_directoryStored = false;
    wxString m_fileName;
    std::vector<KeptFile> m_kept;
    NumberField* m_width = nullptr;
    NumberField* m_height = nullptr;
};

}  // namespace plotvane
