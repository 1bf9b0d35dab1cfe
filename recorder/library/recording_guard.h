// Whether a recording owns the shared graph and the current file, so that neither the player nor
// the browser may take them.
#pragma once

// A recording runs, starts, is paused or is being ended. (A pause operation that plays the
// current file while idle does not count.)
bool RecordingHoldsGraph();
