// The names by which the engine's own debug window is known: its clip in the movie, and the
// variable that carries the compile's log into its text field. Importers recognise a window of
// an earlier compile by them.
#pragma once

namespace quenvar {

inline constexpr char16_t kDebugWindowName[] = u"quenvarDebugWindow";
inline constexpr char16_t kLogTextVariable[] = u"__quenvarLogText";

}  // namespace quenvar
