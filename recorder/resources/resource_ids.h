// Resource ids of the recorder: dialog templates, controls, the program icon.
#pragma once

// Dialog templates.
#define IDD_MARK_WINDOW 140    // region frame window
#define IDD_LEFT_MARKER 145    // upper-left corner marker
#define IDD_RIGHT_MARKER 146   // lower-right corner marker
#define IDD_PANEL 156          // main panel
#define IDD_SPLASH 228
#define IDD_INSTRUCTIONS 239   // instruction strip above the panel
#define IDD_FRAME_EDGE 246     // one of the four frame edges

// The program icon.
#define IDI_PROGRAM 236

// Controls.
#define IDC_SPLASH_IMAGE 1001
#define IDC_LEFT_MARKER_IMAGE 1001
#define IDC_RIGHT_MARKER_IMAGE 1002
#define IDC_STATUS_LINE 1038
#define IDC_INSTRUCTION_TEXT 1103
