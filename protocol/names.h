// Names and layouts that cross process boundaries: window titles, registered messages, named
// kernel objects, shared blocks and message codes. Used by Tavlo, auxrelay and the stand-ins.
// Plain constants only, so every program (ANSI or Unicode) and the pure core can include it.
#pragma once
#include <cstdint>

namespace proto {

// Window titles used as addresses (looked up with FindWindow before every use).
#define TAVLO_TITLE_PAIR(id, text) \
  constexpr const char id[] = text; \
  constexpr const wchar_t id##W[] = L##text;

TAVLO_TITLE_PAIR(kTitleMainFrame, "Vendral")        // the recorder's hidden main frame
TAVLO_TITLE_PAIR(kTitlePanel, "Tavlo")              // the recorder's main panel
TAVLO_TITLE_PAIR(kTitleRelay, "UAuxRelay")          // the relay program's window
TAVLO_TITLE_PAIR(kTitleVidgrab, "RevazaDar")        // the outside recorder vidgrab
TAVLO_TITLE_PAIR(kTitleMeter, "Sonvu")              // the level-meter program
TAVLO_TITLE_PAIR(kTitleKelWave, "KelWave")          // preferred packet receiver of the relay
TAVLO_TITLE_PAIR(kTitleAudioTest, "Audio Test")     // the recorder's audio test window
TAVLO_TITLE_PAIR(kTitleRecordStop, "RECORD_STOP")   // closed at shut-down when it exists
TAVLO_TITLE_PAIR(kMessageBoxCaption, "Tavlo Message")

// Registered window message names.
TAVLO_TITLE_PAIR(kMsgUpdateLevels, "update Tavlo")          // meter -> panel: levels + 88
TAVLO_TITLE_PAIR(kMsgTavlo, "Tavlo message")                // recorder <-> meter commands
TAVLO_TITLE_PAIR(kMsgSliderPos, "Slider Pos")               // player timer -> player window
TAVLO_TITLE_PAIR(kMsgSetTrellRecord, "set trell record")    // audio test -> relay control
TAVLO_TITLE_PAIR(kMsgPacketReady, "packet ready")           // relay -> KelWave; recorder -> vidgrab
TAVLO_TITLE_PAIR(kMsgScreenCapture, "screen capture message")  // relay/recorder -> vidgrab
TAVLO_TITLE_PAIR(kMsgRecordStop, "WM_RECORD_STOP_STR")      // hot key, settings window to itself

#undef TAVLO_TITLE_PAIR

// Level reports from the meter are offset so that 88 means level 0.
constexpr int kLevelOffset = 88;

// "Tavlo message" commands to the meter program.
constexpr uintptr_t kMeterRecordStart = 1;
constexpr uintptr_t kMeterRecordStop = 2;
constexpr uintptr_t kMeterHide = 4;
constexpr uintptr_t kMeterVolume = 5;    // lParam 0..100
// "Tavlo message" from the meter to the panel.
constexpr uintptr_t kPanelSetSlider = 1;  // lParam 0..100

// "set trell record" (wParam, lParam) to the relay program.
constexpr uintptr_t kTrellArmOrConnect = 1;  // lParam 0 arm, 1 reconnect
constexpr uintptr_t kTrellDisarm = 2;

// Packet kinds (lParam of "packet ready" / "screen capture message").
enum PacketKind : uintptr_t { kPacketHello = 0, kPacketFormat = 1, kPacketData = 2, kPacketClosed = 3 };
// From the recorder to vidgrab: finish and close (wParam 100, lParam 0).
constexpr uintptr_t kVidgrabFinish = 100;
// vidgrab's exit code when writing its file failed (it ends at once, the file completed as far
// as the drive allowed).
constexpr unsigned long kVidgrabExitWriteFailed = 5;

// Private messages.
constexpr unsigned kMsgVerdictFirst = 0x401;   // panel -> "Audio Test"
constexpr unsigned kMsgVerdictSecond = 0x402;  // panel -> "Audio Test"
constexpr unsigned kMsgGraphEvent = 0x8001;    // WM_APP + 1: graph events -> settings window
constexpr unsigned kMsgHookRecord = 0x16A6;    // relay worker -> relay window

// The packet block shared with the receiver.
constexpr const wchar_t kPacketBlockNameW[] = L"mapkel";
constexpr const char kPacketBlockName[] = "mapkel";
constexpr uint32_t kPacketBlockSize = 64000;  // 0xFA00; a packet is at most 63999 bytes

// The hook block shared with the hook library sndtap.dll, and its kernel objects.
constexpr const wchar_t kHookBlockNameW[] = L"{F22F2429-009C-4B5D-959F-519B59E25170}";
constexpr const wchar_t kHookWritersMutexW[] = L"{034DBD6D-6784-4CB3-97D8-749947D01F70}";
constexpr const wchar_t kHookRecordReadyW[] = L"{6560EAD3-F709-4B66-B90B-EA2D2C85AE30}";
constexpr const wchar_t kHookRecordConsumedW[] = L"{3EA1EB13-8045-44FC-AD59-B4F05478B400}";
constexpr const wchar_t kRelaySingleInstanceW[] = L"{4378B323-A738-4DE1-AC66-D98DEBB8B484}";
constexpr uint32_t kHookBlockSize = 65534;  // 0xFFFE

// Hook record layout (byte offsets, little-endian).
constexpr uint32_t kHookOwnerId = 0;
constexpr uint32_t kHookSourceName = 4;         // UTF-16, 1040 bytes
constexpr uint32_t kHookSourceNameBytes = 1040;
constexpr uint32_t kHookStreamId = 1044;
constexpr uint32_t kHookRecordType = 1048;      // high 16 bits: kind
constexpr uint32_t kHookWaveFormat = 1052;      // WAVEFORMATEX, 18 bytes
constexpr uint32_t kHookWaveFormatBytes = 18;
constexpr uint32_t kHookFormatExtra = 1070;     // cbSize bytes, non-PCM only
constexpr uint32_t kHookRecordEnd = 65522;      // records occupy offsets below this
constexpr uint32_t kHookRelayProcessId = 65522; // 0xFFF2
constexpr uint32_t kHookNotifyWindow = 65526;   // 0xFFF6
constexpr uint32_t kHookUnused = 65530;         // 0xFFFA
enum HookRecordKind : uint32_t { kHookOpen = 1, kHookData = 2, kHookClose = 4 };

// Registry value of the relay program's counterparts (under HKEY_CURRENT_USER).
constexpr const wchar_t kCounterpartsKeyW[] = L"Software\\Orlenta\\AudioTrell\\counterparts";

// The screen-capture source's configuration (under HKEY_LOCAL_MACHINE).
constexpr const char kCaptureSourceKey[] = "SOFTWARE\\Unreal\\Live\\URevazaDarture";
constexpr const char kCaptureSourceKeyCreate[] = "Software\\Unreal\\Live\\URevazaDarture";
constexpr const wchar_t kCaptureSourceKeyW[] = L"SOFTWARE\\Unreal\\Live\\URevazaDarture";
constexpr const char kCaptureSourceFriendlyName[] = "URevazaDarture";

}  // namespace proto
