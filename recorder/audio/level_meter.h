// The outside level-meter program sonvu (window "Sonvu"): starting it and its commands.
#pragma once

// Posts "Tavlo message" with a command to the meter window; dropped when it does not exist.
void PostMeterCommand(unsigned command, long value = 0);
// Sends a command and waits until the meter has handled it.
void SendMeterCommand(unsigned command, long value = 0);
// Opens "<program folder>\sonvu.exe" with parameters (" mini_wnd" or " audioTest").
void StartMeterProgram(const char* parameters, int show);
// Posts WM_CLOSE to the meter window when it exists.
void CloseMeterProgram();
// Looks for a top-level window once a second, pumping messages meanwhile, for up to 20 seconds.
bool WaitForProgramWindow(const char* title);

// At start-up: starts the meter with its small window unless one runs already; "Cannot open
// program sonvu.exe." when its window does not appear.
void StartMeterAtStartUp();
bool MeterStarted();
