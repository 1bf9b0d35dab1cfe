// The update server's stand-in as the tests reach it (with_update_server.sh starts it beside
// them), and the registry value that points the recorder's update check at it.
#pragma once
#include <string>

// The ways the stand-in answers, one per address (the order of update_server.py's MODES).
enum class ServerMode { kEqual = 1, kNewer, kOlder, kPieces, kSplit, kNoMarker, kEndless, kSilent, kClose };

// "127.X.Y.N" for this way of answering; empty when the tests were not started beside the server.
std::string UpdateServerAddress(ServerMode mode);

// The "Update Server" value for as long as the object lives; what was there before (or nothing)
// is put back afterwards.
class UpdateServerValue {
 public:
  UpdateServerValue();
  ~UpdateServerValue();
  UpdateServerValue(const UpdateServerValue&) = delete;
  UpdateServerValue& operator=(const UpdateServerValue&) = delete;
  bool Set(const std::string& host);
  bool Remove();

 private:
  bool had_ = false;
  std::string before_;
};
