#include "recorder/library/recording_guard.h"

#include "recorder/engine/recording_files_in_use.h"

// The recording holds the graph for as long as it needs its files.
bool RecordingHoldsGraph() { return RecordingNeedsItsFiles(); }
