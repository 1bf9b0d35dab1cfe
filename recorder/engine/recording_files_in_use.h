// The files a recording still needs until it has ended, for the parts of the program that could
// delete or rename them (the recordings browser).
#pragma once
#include <string>
#include <vector>

// From the start of a recording to the end of its stop, paused time included: it writes its
// current file (or writes it again on a resume) and joins its segments.
bool RecordingNeedsItsFiles();
// Full paths: the current file and, for a Windows Media recording of our own graph, the joined
// file of the earlier segments and the merge file its join writes. Empty when no recording needs
// any.
std::vector<std::string> RecordingFilesInUse();
