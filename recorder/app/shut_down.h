// The one way out of the program, and the question asked before it while recording.
#pragma once

// The main frame's close: asks first while a recording is active, then runs the shut-down.
void CloseConfirmation();
// Tells the programs beside the recorder to close, releases the graph set and ends the process
// with exit code 0; returns only when the user chose to keep a running recording.
void ShutDownRoutine();
