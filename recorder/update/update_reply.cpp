#include "recorder/update/update_reply.h"

#include <algorithm>
#include <cstring>

void UpdateReply::Append(const char* data, size_t size) {
  const size_t room = kCapacity - 1 - length;
  const size_t taken = std::min(size, room);
  if (taken) std::memcpy(text + length, data, taken);
  length += taken;
  text[length] = '\0';
}

bool UpdateReply::Version(bool ended, std::string& version) const {
  const std::string_view reply(text, length);
  const size_t marker = reply.find(kReplyMarker);
  if (marker == std::string_view::npos) return false;
  std::string_view after = reply.substr(marker + sizeof kReplyMarker - 1, kMaxVersion);
  const size_t lineEnd = after.find("\r\n");
  if (lineEnd == std::string_view::npos && after.size() < kMaxVersion && !ended) return false;
  after = after.substr(0, lineEnd);
  // It is shown as text: a zero byte ends it.
  after = after.substr(0, after.find('\0'));
  version.assign(after.data(), after.size());
  return true;
}

bool VersionNumber(std::string_view version, int32_t& number) {
  const size_t blank = version.find(' ');
  const std::string_view head = version.substr(0, blank);  // the blank itself adds nothing
  int64_t value = 0;
  bool digits = false;
  for (char c : head) {
    if (c == '.') continue;
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return false;
    digits = true;
  }
  if (!digits) return false;
  number = static_cast<int32_t>(value);
  return true;
}

bool IsNewerVersion(std::string_view server, std::string_view own) {
  if (server == own) return false;
  int32_t theirs = 0, ours = 0;
  if (!VersionNumber(server, theirs) || !VersionNumber(own, ours)) return false;
  return theirs > ours;
}

bool IsUpdateHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

std::string UpdateRequest(std::string_view host) {
  std::string request =
      "GET /VersionTavlo.txt HTTP/1.1\r\n"
      "Accept: */*\r\n"
      "User-Agent: Brisk\r\n"
      "Host: ";
  request.append(host.data(), host.size());
  request += "\r\nConnection: Close\r\n\r\n";
  return request;
}
