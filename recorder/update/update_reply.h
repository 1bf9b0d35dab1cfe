// The update server's reply, the version it names, and the request that asks for it. Plain
// logic: the Winsock side (update_check.cpp) feeds it what it receives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "recorder/resources/version.h"

// The version this program reports and compares (also in the program file's version resource).
constexpr char kOwnVersion[] = TAVLO_VERSION_TEXT;
// The text in front of the server's version in its reply.
constexpr char kReplyMarker[] = "Tavlo Version: ";

// The reply as it arrives, piece by piece, in one bounded, zero-terminated buffer: a marker split
// across pieces is still found, and a reply longer than the buffer is cut, never overrun.
struct UpdateReply {
  static constexpr size_t kCapacity = 4500;   // bytes, the terminating zero included
  static constexpr size_t kMaxVersion = 200;  // bytes taken after the marker

  // Appends a received piece; what no longer fits is dropped.
  void Append(const char* data, size_t size);
  // No further byte fits: the marker can no longer come.
  bool Full() const { return length == kCapacity - 1; }
  // The server's version text once it is complete: the marker has arrived and a CR LF or 200
  // bytes follow it, or (ended: the reply is over) whatever follows it. It ends at the first CR LF
  // (or zero byte). False while the marker has not arrived or its line may still grow.
  bool Version(bool ended, std::string& version) const;

  char text[kCapacity] = {};
  size_t length = 0;
};

// The number a version text stands for: its characters up to and including the first blank,
// without their '.', read as a decimal number ("2.1 - 06.30.08" gives 21). False when that is no
// number (no digit, or anything but digits) or does not fit 31 bits.
bool VersionNumber(std::string_view version, int32_t& number);

// True when the server's version is newer than ours: not the same text, and its number greater.
// A version that is no number counts as not newer.
bool IsNewerVersion(std::string_view server, std::string_view own = kOwnVersion);

// A host name the check may ask and put into its request: letters, digits, '-' and '.', at most
// 253 characters. Anything else (a blank, a line break, a colon, a slash) is refused.
bool IsUpdateHostName(std::string_view host);

// The request, one block of CR LF lines ending in an empty line.
std::string UpdateRequest(std::string_view host);
