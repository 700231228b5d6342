// PlotvaneBuilder: the chart builder. One optional argument, a project file to open.
#include <string>
#include <vector>

#include "app/dialogs/program_folder.h"
#include "app/window/main_app.h"
#include "engine/core/code_pages.h"

wxIMPLEMENT_APP_NO_MAIN(plotvane::MainApp);

int main(int argc, char** argv) {
    // A Linux file name is bytes that need not be text in the locale, and the toolkit leaves out
    // an argument it cannot convert: the project's name is kept as given, the toolkit sees the
    // rest.
    std::vector<char*> rest(argv, argv + argc);
    // The program's own name too: the toolkit gets it in a readable form, its folder is found
    // from the bytes.
    std::string shownProgram;
    if (argc > 0) {
        plotvane::SetProgramArgument(argv[0]);
        shownProgram = quenvar::ShownBytes(argv[0]);
        rest[0] = shownProgram.data();
    }
    if (argc > 1) {
        plotvane::MainApp::SetProjectArgument(argv[1]);
        rest.erase(rest.begin() + 1);
    }
    int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    return wxEntry(count, rest.data());
}
