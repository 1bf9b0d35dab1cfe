#include "recorder/update/update_check.h"

#include "ui/win.h"
#include <winsock2.h>

#include <cstdio>
#include <memory>

#include "recorder/update/help_links.h"
#include "recorder/update/update_reply.h"
#include "recorder/update/update_site.h"
#include "ui/message_box.h"

std::atomic<bool> g_updateAsked{false};

namespace {

const char kNewVersion[] = "New version available %s.\n\nWould you like to download the new version now?";
const char kNoUpdates[] = " No updates are currently posted. Current version is %s";
const char kSocketFailed[] = "Error creating socket";
const u_short kHttpPort = 80;
const int kPieceBytes = 200;

class Socket {
 public:
  explicit Socket(SOCKET s) : s_(s) {}
  ~Socket() { reset(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  explicit operator bool() const { return s_ != INVALID_SOCKET; }
  SOCKET get() const { return s_; }
  void reset() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    s_ = INVALID_SOCKET;
  }

 private:
  SOCKET s_;
};

// Reads the reply until its version line is complete, the server closes, the buffer is full or
// the time is up. A receive waits only for the time that is left, so a server that accepts and
// then says nothing cannot hold the thread.
bool ReadVersion(SOCKET s, unsigned limitMs, std::string& version) {
  UpdateReply reply;
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed > limitMs) break;
    const DWORD left = limitMs - elapsed;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait = {long(left / 1000), long(left % 1000 * 1000)};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) break;  // time up, or failed
    char piece[kPieceBytes];
    const int got = recv(s, piece, sizeof piece, 0);
    if (got <= 0) break;  // closed, or failed
    reply.Append(piece, size_t(got));
    if (reply.Version(false, version)) return true;
    if (reply.Full()) break;
    Sleep(10);
  }
  return reply.Version(true, version);
}

void TellUser(const std::string& version, const std::string& host) {
  if (IsNewerVersion(version)) {
    if (ShowMessageF(MB_YESNO, kNewVersion, version.c_str()) == IDYES)
      OpenInBrowser(DownloadPageUrl(host).c_str());
  } else if (g_updateAsked) {
    ShowMessageF(MB_OK, kNoUpdates, version.c_str());
  }
}

// One check's own copy of what its threads need: two checks started close together do not share
// it.
struct Check {
  std::string host;
  char address[16] = {};
};

bool StartThread(LPTHREAD_START_ROUTINE run, std::unique_ptr<Check> check) {
  HANDLE thread = CreateThread(nullptr, 0, run, check.get(), 0, nullptr);
  if (!thread) return false;
  check.release();  // the thread owns it now
  CloseHandle(thread);
  return true;
}

DWORD WINAPI AskThread(void* param) {
  std::unique_ptr<Check> check(static_cast<Check*>(param));
  AskUpdateServer(check->address, check->host.c_str(), kReplyLimitMs);
  return 0;
}

DWORD WINAPI ResolveThread(void* param) {
  std::unique_ptr<Check> check(static_cast<Check*>(param));
  if (ResolveUpdateServer(check->host.c_str(), check->address))
    StartThread(AskThread, std::move(check));
  return 0;
}

}  // namespace

std::string UpdateServerHost() {
  char value[256] = {};
  DWORD size = sizeof value;
  const LSTATUS read = RegGetValueA(HKEY_CURRENT_USER, kProductKey, kUpdateServerValue,
                                    RRF_RT_REG_SZ, nullptr, value, &size);
  if (read == ERROR_FILE_NOT_FOUND || (read == ERROR_SUCCESS && !value[0])) return kDefaultUpdateHost;
  // Set, but unreadable or no host name: whoever set it meant another server, so ask none.
  if (read != ERROR_SUCCESS || !IsUpdateHostName(value)) return {};
  return value;
}

bool ResolveUpdateServer(const char* host, char (&address)[16]) {
  const hostent* found = gethostbyname(host);
  if (!found || found->h_addrtype != AF_INET || found->h_length != 4 || !found->h_addr_list[0])
    return false;
  const auto* a = reinterpret_cast<const unsigned char*>(found->h_addr_list[0]);
  snprintf(address, sizeof address, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
  return true;
}

void AskUpdateServer(const char* address, const char* host, unsigned limitMs) {
  std::string version;
  {
    Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s) {
      ShowMessage(kSocketFailed);
      return;
    }
    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_port = htons(kHttpPort);
    server.sin_addr.s_addr = inet_addr(address);
    if (connect(s.get(), reinterpret_cast<const sockaddr*>(&server), sizeof server) == SOCKET_ERROR)
      return;
    const std::string request = UpdateRequest(host);
    if (send(s.get(), request.data(), int(request.size()), 0) != int(request.size())) return;
    if (!ReadVersion(s.get(), limitMs, version)) return;
  }  // the connection is closed before the user is asked anything
  TellUser(version, host);
}

void StartVersionCheck() {
  static bool socketsReady = false;
  if (!socketsReady) {
    WSADATA data;
    socketsReady = WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }
  auto check = std::make_unique<Check>();
  check->host = UpdateServerHost();
  if (check->host.empty()) return;
  StartThread(ResolveThread, std::move(check));
}
