// vidgrab: the outside recorder of the Zozedavir Izevi Dazova mode. Window "RevazaDar"; records
// the region of its command line at the frame rate, with the audio packets the relay program
// sends through the block "mapkel", into the -file. "screen capture message" 100 / 0 completes
// the file and closes the window; "packet ready" 100 / 0 (the recorder's shut-down) does the
// same after releasing the sender at once.
//
// For tests: with the environment variable TAVLO_VIDGRAB_IGNORE_CLOSE=1 both requests are
// answered and ignored (WM_CLOSE still ends the program); with TAVLO_VIDGRAB_HANG=1 a finish
// request makes the window stop answering for a minute (a hung recorder, for the caller's
// time-outs).
//
// Exit code: 0 the file is complete; 2 bad command line; 3 the file cannot be created or the
// window cannot be made; 4 the screen could not be copied or the file not completed; 5 writing
// the file failed: vidgrab then ends at once, the file completed as far as the drive allows.
#include "ui/win.h"

#include <cstdlib>
#include <string>

#include "peers/common/packet_reader.h"
#include "peers/vidgrab/capture_session.h"
#include "peers/common/program_args.h"
#include "peers/vidgrab/relay_arming.h"
#include "peers/vidgrab/vidgrab_options.h"
#include "protocol/names.h"

namespace {

UINT g_msgCapture = 0, g_msgPacketReady = 0;
bool g_ignoreClose = false;
bool g_hangOnFinish = false;
constexpr DWORD kHangMs = 60000;
vidgrab::CaptureSession* g_session = nullptr;
peers::PacketReader g_packets;  // the block "mapkel"
bool g_ok = true;
bool g_writeFailed = false;
constexpr UINT_PTR kRepaintTimer = 1, kWatchTimer = 2;
constexpr UINT kWatchMs = 250;
bool g_relayArmed = false;  // audio source "trell": the relay program delivers the audio

void DisarmRelayOnce() {
  if (!g_relayArmed) return;
  g_relayArmed = false;
  vidgrab::DisarmRelay();
}

void FinishAndClose(HWND window) {
  DisarmRelayOnce();  // no more packets into a file that is being completed
  if (g_session && !g_session->Finish()) g_ok = false;
  DestroyWindow(window);
}

LRESULT OnPacket(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (lParam == 0 && wParam == proto::kVidgrabFinish) {
    if (g_hangOnFinish) {
      peers::DebugLine("vidgrab: not answering (TAVLO_VIDGRAB_HANG)");
      Sleep(kHangMs);
    }
    if (message == g_msgPacketReady) ReplyMessage(1);  // the recorder is shutting down: no wait
    if (g_ignoreClose) {
      peers::DebugLine("vidgrab: finish request ignored (TAVLO_VIDGRAB_IGNORE_CLOSE)");
      return 1;
    }
    FinishAndClose(window);
    return 1;
  }
  peers::ReceivedPacket packet;
  const char* why = nullptr;
  if (!g_packets.Read(wParam, lParam, &packet, &why)) {
    peers::DebugLine("vidgrab: packet kind %d of %zu bytes dropped: %s", int(lParam), size_t(wParam), why);
    return 1;
  }
  if (packet.kind == proto::kPacketFormat)
    g_session->Format(packet.bytes, packet.size);
  else if (packet.kind == proto::kPacketData)
    g_session->Audio(packet.bytes, packet.size);
  // A closed stream changes nothing: the next format packet tells what follows.
  return 1;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && (message == g_msgCapture || message == g_msgPacketReady))
    return OnPacket(window, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE:
      FinishAndClose(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      if (wParam == kWatchTimer) {
        // A file that can no longer be written ends the recording now, not at the stop.
        if (g_session && g_session->WriteFailed() && !g_writeFailed) {
          g_writeFailed = true;
          KillTimer(window, kWatchTimer);
          peers::DebugLine("vidgrab: writing the file failed; ending the recording");
          FinishAndClose(window);
        }
        return 0;
      }
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (g_session) {
        const vidgrab::SessionFigures f = g_session->Figures();
        char text[160];
        wsprintfA(text, "%s: %lu frames, %lu audio packets", g_session->Running() ? "Recording" : "Done",
                  static_cast<unsigned long>(f.frames), static_cast<unsigned long>(f.audioPackets));
        TextOutA(dc, 4, 4, text, lstrlenA(text));
      }
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  vidgrab::Options options;
  std::string error;
  if (!vidgrab::ParseOptions(peers::ProgramArguments(), &options, &error)) {
    peers::DebugLine("vidgrab: %s", error.c_str());
    return 2;
  }
  const char* ignore = getenv("TAVLO_VIDGRAB_IGNORE_CLOSE");
  g_ignoreClose = ignore && std::string(ignore) == "1";
  const char* hang = getenv("TAVLO_VIDGRAB_HANG");
  g_hangOnFinish = hang && std::string(hang) == "1";
  g_msgCapture = RegisterWindowMessageA(proto::kMsgScreenCapture);
  g_msgPacketReady = RegisterWindowMessageA(proto::kMsgPacketReady);

  vidgrab::CaptureSession session;
  if (!session.Start(options, &error)) {
    peers::DebugLine("vidgrab: %s", error.c_str());
    return 3;
  }
  g_session = &session;

  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"VidgrabRecorder";
  HWND window = RegisterClassW(&wc)
                    ? CreateWindowExW(0, wc.lpszClassName, proto::kTitleVidgrabW,
                                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                                      CW_USEDEFAULT, 360, 80, nullptr, nullptr, instance, nullptr)
                    : nullptr;
  if (!window) {
    peers::DebugLine("vidgrab: cannot create the window (error %lu)", GetLastError());
    session.Finish();
    return 3;
  }
  if (options.show) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetTimer(window, kRepaintTimer, 1000, nullptr);
  }
  SetTimer(window, kWatchTimer, kWatchMs, nullptr);
  peers::DebugLine("vidgrab: recording (%d,%d)-(%d,%d) at %d fps into %s", options.left, options.top,
                   options.right, options.bottom, options.frameRate, options.file.c_str());
  // The window exists: the relay program, connecting again, finds it.
  if (vidgrab::RelayIsAudioSource(options.audioSource)) {
    g_relayArmed = true;
    vidgrab::ArmRelay();
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DisarmRelayOnce();
  if (!session.Finish()) g_ok = false;
  g_session = nullptr;
  g_packets.Close();
  if (g_writeFailed || session.WriteFailed()) return int(proto::kVidgrabExitWriteFailed);
  return g_ok ? 0 : 4;
}
