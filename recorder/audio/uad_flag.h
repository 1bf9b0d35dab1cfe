// The UAD-active flag: the Zozedavir Izevi Dazova is in use for the coming or running recording,
// and the relay program that carries it.
#pragma once

extern bool g_uadActive;

// Asks the relay program "UAuxRelay" to close, when it runs.
void CloseRelayWindow();
