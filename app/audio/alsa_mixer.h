// Preparing the microphone before a recording through ALSA's simple mixer of one card (ALSA's
// "default" for the default card). Every failure is silent: recording goes on with whatever
// input is set.
#pragma once

#include <string>

namespace plotvane {

// Selects the capture source whose name holds "Mic" in every capture source choice.
void SelectMicrophoneInput(const std::string& mixerName);
// Turns the capture switch of the microphone controls on.
void UnmuteMicrophone(const std::string& mixerName);
// Raises the microphone's capture volume to at least `percent` of its range.
void RaiseMicrophoneVolume(const std::string& mixerName, int percent);

}  // namespace plotvane
