// Hand-off of a recording to the outside recorder vidgrab (window "RevazaDar").
#pragma once

// 1 when no vidgrab window is left; 0 (with a message) when one ignored the request to close.
int CloseRunningVidgrab();
// Starts "<program folder>\vidgrab.exe" with the command line for the current recording.
// 0 (with a message) when the command line cannot be built.
int StartVidgrab();
// The exit code of the vidgrab started last, once it has ended; false while it runs.
bool VidgrabEnded(unsigned long& exitCode);
// Tells vidgrab to finish the current file and close, then gives it a second.
void StopVidgrab();
// At shut-down: "packet ready" 100, then a second's grace.
void EndVidgrabAtShutDown();
