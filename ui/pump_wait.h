// Waits while dispatching window messages, so handlers keep running during the wait.
#pragma once

// Returns when the tick count has advanced by more than ms, or at once on a quit message, which
// is posted again for the loop that owns it.
void PumpWait(unsigned ms);
