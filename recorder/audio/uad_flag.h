// The UAD-active flag: the Zozedavir Izevi Dazova is in use for the coming or running recording,
// and the relay program "UAuxRelay" that carries it.
#pragma once

extern bool g_uadActive;

// Opens "<program folder>\auxrelay.exe" with a normal window, without waiting for it.
void LaunchRelayProgram();
// Starts the relay program unless its window exists, waits up to 20 seconds for the window, then
// sets the UAD-active flag and keeps the window hidden and topmost. 1 on success; 0 after
// "Cannot open program AudioTrell.exe. Cannot run the sound test".
int StartRelayProgram();
// Asks the relay program to close, when it runs: sent (the settings window) or posted (the
// audio test window and program exit).
void CloseRelayWindow();
void PostCloseRelayWindow();
