/*
 * Serves "installation:" addresses to the toolkit by reading the whole file into memory, so the
 * file is closed again before the page is used.
 */
#include "app/window/installation_files.h"

#include <wx/mstream.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/window/main_app.h"

namespace plotvane {

bool InstallationFileHandler::CanOpen(const wxString& location) {
    return GetProtocol(location) == kInstallationProtocol;
}

wxFSFile* InstallationFileHandler::OpenFile(wxFileSystem&, const wxString& location) {
    std::ifstream in(wxGetApp().InstallationFile(GetRightLocation(location)), std::ios::binary);
    // Null tells the file system that the file could not be opened.
    if (!in) return nullptr;
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The stream keeps its own copy; the file system owns the stream through the wxFSFile.
    wxMemoryOutputStream copy;
    copy.Write(data.data(), data.size());
    return new wxFSFile(new wxMemoryInputStream(copy), location,
                        GetMimeTypeFromExt(GetRightLocation(location)), GetAnchor(location),
                        wxDateTime());
}

void AddInstallationFileHandler() {
    // The colon makes the name parse as a protocol; the check keeps repeated calls from adding a
    // second handler, which the toolkit would own.
    if (!wxFileSystem::HasHandlerForPath(wxString(kInstallationProtocol) + ":")) {
        wxFileSystem::AddHandler(new InstallationFileHandler);
    }
}

}  // namespace plotvane
