// With the audio source "trell" the audio comes from the relay program "UAuxRelay": at the start
// vidgrab asks it to connect again (so that it finds this window) and to arm, at the end to
// disarm. A relay that does not run is not waited for.
#pragma once
#include <string>

namespace vidgrab {

bool RelayIsAudioSource(const std::string& audioSource);
// True when the relay answered both requests.
bool ArmRelay();
void DisarmRelay();

}  // namespace vidgrab
