// PlotvaneBuilder: the chart builder. One optional argument, a project file to open.
#include "app/window/main_app.h"

wxIMPLEMENT_APP(plotvane::MainApp);
