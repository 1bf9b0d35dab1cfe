// The update server's stand-in as the tests reach it (with_update_server.sh starts it beside
// them), and the registry value that points the recorder's update check at it.
#pragma once
#include <string>

#include "tests/support/registry_text.h"

// The ways the stand-in answers, one per address (the order of update_server.py's MODES).
enum class ServerMode { kEqual = 1, kNewer, kOlder, kPieces, kSplit, kNoMarker, kEndless, kSilent, kClose };

// "127.X.Y.N" for this way of answering; empty when the tests were not started beside the server.
std::string UpdateServerAddress(ServerMode mode);

// The "Update Server" value, put back as it was afterwards.
struct UpdateServerValue : ScopedRegistryText {
  UpdateServerValue();
};
