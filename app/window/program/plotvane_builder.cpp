// PlotvaneBuilder: the chart builder. One optional argument, a project file to open.
#include <vector>

#include "app/window/main_app.h"

wxIMPLEMENT_APP_NO_MAIN(plotvane::MainApp);

int main(int argc, char** argv) {
    // A Linux file name is bytes that need not be text in the locale, and the toolkit leaves out
    // an argument it cannot convert: the project's name is kept as given, the toolkit sees the
    // rest.
    std::vector<char*> rest(argv, argv + argc);
    if (argc > 1) {
        plotvane::MainApp::SetProjectArgument(argv[1]);
        rest.erase(rest.begin() + 1);
    }
    int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    return wxEntry(count, rest.data());
}
