/*
 * Asks the relay window, found by its title, to arm or disarm through a registered message,
 * waiting at most kAnswerMs for each answer.
 */
#include "peers/vidgrab/relay_arming.h"

#include "ui/win.h"

#include "peers/common/program_args.h"
#include "protocol/names.h"

namespace vidgrab {

namespace {

constexpr DWORD kAnswerMs = 5000;

// No relay window means false at once; SMTO_ABORTIFHUNG stops waiting when the relay hangs.
bool Tell(WPARAM wParam, LPARAM lParam) {
  HWND relay = FindWindowW(nullptr, proto::kTitleRelayW);
  if (!relay) return false;
  DWORD_PTR answer = 0;
  const bool answered = SendMessageTimeoutW(relay, RegisterWindowMessageW(proto::kMsgSetTrellRecordW), wParam,
                                            lParam, SMTO_ABORTIFHUNG, kAnswerMs, &answer) != 0;
  peers::DebugLine("vidgrab: \"set trell record\" %d / %d %s", int(wParam), int(lParam),
                   answered ? "answered" : "not answered");
  return answered;
}

}  // namespace

bool RelayIsAudioSource(const std::string& audioSource) { return audioSource == "trell"; }

bool ArmRelay() {
  // The request with 0 is sent only when the one with 1 was answered.
  return Tell(proto::kTrellArmOrConnect, 1) && Tell(proto::kTrellArmOrConnect, 0);
}

void DisarmRelay() { Tell(proto::kTrellDisarm, 0); }

}  // namespace vidgrab
