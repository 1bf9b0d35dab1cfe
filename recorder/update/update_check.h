// The update check: the maker's server asked over HTTP for its newest version, on two short
// background threads, and the user told when a newer version exists (or, when the user asked,
// that there is none).
#pragma once
#include <atomic>
#include <string>

// Set when the user starts a check; never cleared. Without it an up-to-date answer shows nothing.
extern std::atomic<bool> g_updateAsked;

// Returns at once. The first thread resolves the server's name, the second asks the server.
void StartVersionCheck();

// The server the check asks: the registry value, or the maker's server when there is none; empty
// when the value is no host name (the check then does nothing).
std::string UpdateServerHost();

// The threads' two steps, also run directly by tests.
// The host's first IPv4 address as "%d.%d.%d.%d"; false when the name cannot be resolved.
bool ResolveUpdateServer(const char* host, char (&address)[16]);
// Asks the server at address (port 80) for its version, naming host in the request, reads the
// reply for at most limitMs (every receive waits only as long as is left) and tells the user.
void AskUpdateServer(const char* address, const char* host, unsigned limitMs);

constexpr unsigned kReplyLimitMs = 60000;
