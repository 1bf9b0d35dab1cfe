// Resource ids of the recorder: dialog templates, controls, the program icon.
#pragma once

// Dialog templates.
#define IDD_SETTINGS 10        // settings window "Vendral Settings"
#define IDD_ABOUT 100          // about box of the settings window
#define IDD_HINTS 152          // hints window
#define IDD_MARK_WINDOW 140    // region frame window
#define IDD_LEFT_MARKER 145    // upper-left corner marker
#define IDD_RIGHT_MARKER 146   // lower-right corner marker
#define IDD_PANEL 156          // main panel
#define IDD_SPLASH 228
#define IDD_RECOMMENDED 237    // recommended settings "Vendral Recommended Settings"
#define IDD_PICKER 238         // window picker
#define IDD_INSTRUCTIONS 239   // instruction strip above the panel
#define IDD_FRAME_EDGE 246     // one of the four frame edges
#define IDD_BROWSER 138        // saved recordings browser
#define IDD_CHANGE_ITEM 143    // the browser's rename dialog
#define IDD_PLAYER 178         // built-in player

// Menus of the browser: its menu bar and the context menu of an item.
#define IDM_BROWSER 137
#define IDM_BROWSER_ITEM 141
#define ID_BROWSER_RENAME 32778
#define ID_BROWSER_DELETE 32776
#define ID_BROWSER_PLAY 32809
#define ID_BROWSER_OPEN_FOLDER 32818

// The program icon.
#define IDI_PROGRAM 236
// The window picker's image.
#define IDB_PICKER 245

// Controls.
#define IDC_SPLASH_IMAGE 1001
#define IDC_LEFT_MARKER_IMAGE 1001
#define IDC_RIGHT_MARKER_IMAGE 1002
#define IDC_STATUS_LINE 1038
#define IDC_INSTRUCTION_TEXT 1103
#define IDC_PICKER_IMAGE 1105

// Settings window (template 10).
#define IDC_SET_FULL_SCREEN 1027
#define IDC_SET_VIDEO_BITRATE 1034
#define IDC_SET_FRAME_RATE 1035
#define IDC_SET_AUDIO_BITRATE 1037
#define IDC_SET_FOLDER 1039
#define IDC_SET_AUDIO_TEST 1041
#define IDC_SET_UPDATE_CHECK 1047
#define IDC_SET_RECOMMENDED 1049
#define IDC_SET_FORMAT 1054
#define IDC_SET_MAX_SIZE 1055
#define IDC_SET_MAX_TIME 1056
#define IDC_SET_RECORD_AUDIO 1058
#define IDC_SET_RECORD_VIDEO 1060
#define IDC_SET_AUDIO_COMPRESSION 1062
#define IDC_SET_HIDE 1065
#define IDC_SET_VIDEO_ACCEL 1067
#define IDC_SET_HINT_ACCEL 1069
#define IDC_SET_HINT_AUDIO 1070
#define IDC_SET_HINT_VIDEO 1071
#define IDC_SET_ON_TOP 1072
#define IDC_SET_UAD 1073
#define IDC_SET_HINT_HARDWARE 1074
#define IDC_SET_HINT_UAD 1075
#define IDC_SET_HELP 1076
#define IDC_SET_FILE_PREFIX 1086
#define IDC_SET_VERSION 1100
// Hints window (template 152).
#define IDC_HINT_TEXT 1068
// Recommended settings (template 237).
#define IDC_PRESET_LIST 1098

// Audio test window (template 147) and the start-up audio notice (template 142).
#define IDD_AUDIO_TEST 147
#define IDC_AT_SOURCES 9
#define IDC_AT_INPUTS 1031
#define IDC_AT_TEST 1057
#define IDC_AT_RESULTS 1059
#define IDD_AUDIO_NOTICE 142
#define IDC_NOTICE_TEXT 1081
#define IDC_NOTICE_DONT_SHOW 1050
// Saved recordings browser (template 138) and its rename dialog (143).
#define IDC_BROWSER_LIST 1045
#define IDC_BROWSER_FOLDER 1048
#define IDC_CHANGE_TEXT 1051
// Built-in player: pictures added at run time.
#define IDC_PLAYER_BAR 120
#define IDC_PLAYER_BUTTON 122
