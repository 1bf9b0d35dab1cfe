// Any bytes as the update server's reply, received in pieces whose sizes the input chooses: the
// buffer stays bounded and zero-terminated, a version is found the same however the reply was cut,
// and comparing it never fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "recorder/update/update_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = data[0] % 200 + 1;  // the receive size, at most 200 bytes as the check reads
  const char* reply = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;

  UpdateReply pieces, whole;
  std::string early, version;
  bool foundEarly = false;
  for (size_t at = 0; at < length; at += step) {
    pieces.Append(reply + at, std::min(step, length - at));
    if (pieces.length >= UpdateReply::kCapacity || pieces.text[pieces.length] != '\0')
      __builtin_trap();
    if (!foundEarly && pieces.Version(false, early)) foundEarly = true;
  }
  whole.Append(reply, length);
  if (pieces.length != whole.length || memcmp(pieces.text, whole.text, whole.length)) __builtin_trap();
  const bool found = whole.Version(true, version);
  // A version complete before the end is the one the whole reply gives.
  if (foundEarly && (!found || early != version)) __builtin_trap();
  if (found && (version.size() > UpdateReply::kMaxVersion || version.find("\r\n") != std::string::npos))
    __builtin_trap();
  if (found) {
    int32_t number = 0;
    if (IsNewerVersion(version) && (!VersionNumber(version, number) || number <= 20)) __builtin_trap();
  }
  return 0;
}
