// How a recordings folder stands: there, writable, and the room on its drive.
#pragma once
#include <cstdint>
#include <string>

bool FolderExists(const std::string& folder);
// Whether a file can be created in the folder (a hidden probe, deleted at once).
bool FolderWritable(const std::string& folder);
// Bytes the user may still write on the folder's drive; false when it cannot be asked.
bool FreeBytesFor(const std::string& folder, uint64_t& bytes);
// The root of the folder's drive or share ("D:\", "\\server\share\"), the folder itself when
// it cannot be found out.
std::string DriveOf(const std::string& folder);
