// kelwave: a packet receiver beside the relay program. Window "KelWave"; takes the packets of
// the block "mapkel" ("packet ready" notices) and writes the first stream format it is given
// and the data in that format into the WAV file named on its command line.
//
// Command line: kelwave.exe -file "<file.wav>" [-report "<report.txt>"]. When the window closes (WM_CLOSE)
// the file is completed and the counts (packets, bytes, dropped, gaps, format) are written to
// the report, as "name value" lines. Exit code: 0 done; 2 bad command line; 3 the file cannot
// be created; 4 writing failed.
#include "ui/win.h"

#include <cstdio>
#include <string>

#include "peers/common/file_sink.h"
#include "peers/common/packet_reader.h"
#include "peers/kelwave/wave_receiver.h"
#include "peers/common/program_args.h"
#include "peers/common/program_options.h"
#include "protocol/names.h"

namespace {

UINT g_msgPacketReady = 0;
peers::PacketReader g_packets;
kelwave::WaveReceiver* g_receiver = nullptr;

int64_t Now() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  return (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == g_msgPacketReady) {
    peers::ReceivedPacket packet;
    const char* why = nullptr;
    if (g_packets.Read(wParam, lParam, &packet, &why)) {
      // Answered only after the write: under Wine an early ReplyMessage costs the server one
      // more request per packet, more than the page-cache write it would let the relay skip.
      g_receiver->Packet(packet.kind, packet.bytes, packet.size, Now());
    } else {
      g_receiver->Dropped();
      peers::DebugLine("kelwave: packet kind %d of %zu bytes dropped: %s", int(lParam), size_t(wParam), why);
    }
    return 1;
  }
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      const kelwave::Counts& c = g_receiver->counts();
      char text[160];
      std::snprintf(text, sizeof text, "%llu packets, %llu bytes, %llu dropped, %llu gaps",
                    (unsigned long long)c.packets, (unsigned long long)c.dataBytes,
                    (unsigned long long)c.droppedPackets, (unsigned long long)c.gaps);
      TextOutA(dc, 4, 4, text, lstrlenA(text));
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  peers::OptionValues options;
  std::string error;
  if (!peers::ParseOptions(peers::ProgramArguments(), {{"-file", false}, {"-report", false}}, &options, &error) ||
      options.Text("-file").empty()) {
    peers::DebugLine("kelwave: %s; usage: kelwave.exe -file <file.wav> [-report <report.txt>]", error.c_str());
    return 2;
  }
  const std::string path = options.Text("-file"), reportPath = options.Text("-report");
  peers::FileSink file;
  if (!file.Create(peers::Wide(path), FILE_SHARE_READ)) {
    peers::DebugLine("kelwave: cannot create %s (error %lu)", path.c_str(), GetLastError());
    return 3;
  }
  kelwave::WaveReceiver receiver(&file);
  g_receiver = &receiver;
  g_msgPacketReady = RegisterWindowMessageW(proto::kMsgPacketReadyW);

  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"KelWaveReceiver";
  HWND window = RegisterClassW(&wc) ? CreateWindowExW(0, wc.lpszClassName, proto::kTitleKelWaveW,
                                                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0, 360, 80,
                                                      nullptr, nullptr, instance, nullptr)
                                    : nullptr;
  if (!window) return 3;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  SetTimer(window, 1, 500, nullptr);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  g_packets.Close();
  const bool written = receiver.Finish() && file.Close();
  const std::string report = receiver.Report();
  peers::DebugLine("kelwave: %s", report.c_str());
  if (!reportPath.empty()) {
    if (FILE* f = _wfopen(peers::Wide(reportPath).c_str(), L"wb")) {
      std::fputs(report.c_str(), f);
      std::fclose(f);
    }
  }
  return written ? 0 : 4;
}
