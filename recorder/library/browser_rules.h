// What the recordings browser may touch: it lists only a recordings folder given as a full path,
// and it neither deletes nor renames a file a recording still needs, nor gives a file a name the
// recording will write. Pure: no Windows API.
#pragma once
#include <string>
#include <vector>

enum class FolderProblem { kNone, kNotSet, kNotFullPath };
// A full path starts with a drive ("C:\") or a network share ("\\server\share"). Anything else
// would be read against the current drive or folder, outside the recordings.
FolderProblem RecordingsFolderProblem(const std::string& folder);
// What the browser says instead of listing; empty for kNone.
std::string FolderProblemText(FolderProblem problem, const std::string& folder);

// The same file for Windows: letters compared without case, '/' as '\', repeated separators as
// one, and the blanks and dots Windows drops from a name's end ignored.
bool SameFilePath(const std::string& a, const std::string& b);

enum class FileRefusal {
  kNone,
  kNeededByRecording,  // the file is one the recording writes or joins
  kNameOfRecording,    // the new name is one the recording will write
};
// `inUse`: the full paths the running, paused or stopping recording still needs.
FileRefusal DeleteRefusal(const std::string& path, const std::vector<std::string>& inUse);
FileRefusal RenameRefusal(const std::string& from, const std::string& to,
                          const std::vector<std::string>& inUse);
// The message for a refused rename of `name` (to `newName`); empty for kNone.
std::string RenameRefusalText(FileRefusal refusal, const std::string& name,
                              const std::string& newName);
// The message for files a delete passed over because the recording needs them: `names` are the
// first few of them, `count` how many there were.
std::string DeleteRefusalText(int count, const std::vector<std::string>& names);
