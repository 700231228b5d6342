// Data-driven tags are expanded in every program that links the chart library: the expanding
// input joins the markup compiler at start-up.
#include "engine/chart/auto_media_input.h"

namespace quenvar {
namespace {

[[maybe_unused]] const bool registered = [] {
    InstallChartExpansion();
    return true;
}();

}  // namespace
}  // namespace quenvar
