// Resource ids of auxrelay (shared by the .rc file and the code).
#pragma once

#define IDD_RELAY 102
#define IDC_WAVE_METER 1002
#define IDI_RELAY 128
