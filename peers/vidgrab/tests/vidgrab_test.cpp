// vidgrab as the recorder and the relay program meet it: started with the recorder's command
// line, fed a hello, a format and audio packets through the block "mapkel", told to finish.
// Each file is listed in expect.txt; check_programs.sh reads it with ffprobe afterwards (the
// region's size, the rate, the frames, the codecs, the bit rate on a busy region, the audio and
// that the audio is not silent).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "peers/vidgrab/tests/program_process.h"
#include "protocol/names.h"
#include "recorder/engine/vidgrab_command.h"
#include "tests/recording/noise_window.h"

using namespace peer_tests;

namespace {

// The relay program's side: the block and the notices it sends to "RevazaDar".
class Relay {
 public:
  Relay() {
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, proto::kPacketBlockSize,
                                  proto::kPacketBlockNameW);
    if (mapping_) view_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    capture_ = RegisterWindowMessageA(proto::kMsgScreenCapture);
  }
  ~Relay() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  bool Ready() const { return view_ != nullptr; }
  // A notice as the relay sends it: synchronous, the receiver reads the block meanwhile.
  bool Notice(HWND to, WPARAM bytes, LPARAM kind, UINT message = 0) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(to, message ? message : capture_, bytes, kind, SMTO_NORMAL, 10000, &result) != 0;
  }
  bool Packet(HWND to, const void* data, size_t bytes, LPARAM kind) {
    std::memset(view_, 0, 4);
    std::memcpy(view_, data, bytes);
    return Notice(to, bytes, kind);
  }

 private:
  HANDLE mapping_ = nullptr;
  uint8_t* view_ = nullptr;
  UINT capture_ = 0;
};

constexpr int kVideoKbps = 3000, kAudioKbps = 128;

struct Recording {
  std::wstring file;
  std::string name;  // inside the output folder, UTF-8
  int width, height, rate;
};

// Starts vidgrab with the recorder's own command line for a region at (16, 24).
bool StartVidgrab(ProgramProcess& process, const std::string& name, int format, int width, int height, int rate,
                  Recording* out) {
  out->name = name;
  out->file = OutputFolder() + L"\\" + Wide(name);
  out->width = width;
  out->height = height;
  out->rate = rate;
  VidgrabArgs a;
  a.file = Utf8(out->file);
  a.protocol = format;
  a.videoBitrate = kVideoKbps;
  a.audioBitrate = kAudioKbps;
  a.frameRate = rate;
  a.xLeft = 16;
  a.yTop = 24;
  a.xRight = 16 + width;
  a.yBottom = 24 + height;
  a.window = proto::kTitlePanel;
  const std::string line = VidgrabCommandLine(a);
  if (line.empty()) return false;
  const std::wstring program = ProgramPath(L"vidgrab");
  // As ShellExecute starts it: the program's name, then the parameters.
  return process.Start(program, L"\"" + program + L"\" " + Wide(line));
}

// WAVEFORMATEX of 48000 Hz 16-bit stereo (the relay sends 18 + cbSize bytes).
std::vector<uint8_t> Format48k() {
  std::vector<uint8_t> f(18, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put(0, 1, 2);
  put(2, 2, 2);
  put(4, 48000, 4);
  put(8, 192000, 4);
  put(12, 4, 2);
  put(14, 16, 2);
  return f;
}

// 100 ms of a 440 Hz tone at half scale, 48000 Hz stereo.
std::vector<int16_t> Tone(int packet) {
  std::vector<int16_t> s(4800 * 2);
  for (int i = 0; i < 4800; ++i)
    s[2 * size_t(i)] = s[2 * size_t(i) + 1] =
        int16_t(16000 * std::sin(2 * 3.14159265358979 * 440 * (packet * 4800 + i) / 48000.0));
  return s;
}

}  // namespace

// Each format in the recorder's stand-ins' codecs at the rates given, on a region of fresh
// noise, the scene that takes the whole video bit rate.
TEST(Vidgrab, RecordsTheRegionAndTheRelaysAudio) {
  const struct {
    int format;
    const char* name;
    bool shutDown;  // finish with "packet ready" 100 (shut-down) instead of "screen capture message"
    const char* codecs;
    int rate;  // as coded: MPEG-1 codes 10 fps as 30, each picture followed by two repeats
    int kbps;
  } cases[] = {{1, "Räume 1 Tavlo.wmv", false, "vcodec=mpeg4 acodec=mp2", 10, kVideoKbps + kAudioKbps},
               {3, "Aufnahme mit Ton.avi", true, "vcodec=mpeg4 acodec=mp2", 10, kVideoKbps + kAudioKbps},
               {0, "mpeg2.mpg", false, "vcodec=mpeg2video acodec=mp2", 10, kVideoKbps + kAudioKbps},
               {2, "mpeg1.mpg", false, "vcodec=mpeg1video acodec=mp2", 30, kVideoKbps + kAudioKbps}};
  NoiseWindow noise(16, 24, 320, 200);
  ASSERT_TRUE(noise.Ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Relay relay;
    ASSERT_TRUE(relay.Ready());
    ProgramProcess vidgrab;
    Recording rec;
    ASSERT_TRUE(StartVidgrab(vidgrab, c.name, c.format, 320, 200, 10, &rec));
    const DWORD start = GetTickCount();
    HWND window = WaitForWindow(proto::kTitleVidgrabW, 15000);
    ASSERT_TRUE(window) << "no window \"RevazaDar\"";
    EXPECT_FALSE(IsWindowVisible(window));  // -show 0

    // The relay connects (hello), announces a stream's format, forwards 1.5 s of audio and
    // closes the stream.
    ASSERT_TRUE(relay.Notice(window, 0, proto::kPacketHello));
    const auto format = Format48k();
    ASSERT_TRUE(relay.Packet(window, format.data(), format.size(), proto::kPacketFormat));
    for (int p = 0; p < 15; ++p) {
      const auto tone = Tone(p);
      ASSERT_TRUE(relay.Packet(window, tone.data(), tone.size() * 2, proto::kPacketData));
      Pump(90);
    }
    ASSERT_TRUE(relay.Notice(window, 0, proto::kPacketClosed));
    Pump(2500 - std::min<DWORD>(2500, GetTickCount() - start));

    const UINT finish = RegisterWindowMessageA(c.shutDown ? proto::kMsgPacketReady : proto::kMsgScreenCapture);
    ASSERT_TRUE(relay.Notice(window, proto::kVidgrabFinish, 0, finish));
    EXPECT_EQ(vidgrab.Wait(10000), 0u);
    EXPECT_FALSE(FindWindowW(nullptr, proto::kTitleVidgrabW));
    ASSERT_TRUE(FileExists(rec.file));
    // About 2.5 s at 10 fps; a loaded machine may capture fewer frames, never more.
    const int r = c.rate;
    Expect("file=" + rec.name + " width=320 height=200 rate=" + std::to_string(r) + " min=" + std::to_string(r * 8 / 10) +
           " max=" + std::to_string(r * 4) + " audio=1 loud=1 kbps=" + std::to_string(c.kbps) + " " + c.codecs);
  }
}

TEST(Vidgrab, IgnoresTheCloseRequestWhenTold) {
  SetEnvironmentVariableW(L"TAVLO_VIDGRAB_IGNORE_CLOSE", L"1");  // inherited by the child
  ProgramProcess vidgrab;
  Recording rec;
  const bool started = StartVidgrab(vidgrab, "ignores close.mpg", 0, 160, 120, 15, &rec);
  SetEnvironmentVariableW(L"TAVLO_VIDGRAB_IGNORE_CLOSE", nullptr);
  ASSERT_TRUE(started);
  HWND window = WaitForWindow(proto::kTitleVidgrabW, 15000);
  ASSERT_TRUE(window);
  Relay relay;
  ASSERT_TRUE(relay.Notice(window, proto::kVidgrabFinish, 0));
  ASSERT_TRUE(relay.Notice(window, proto::kVidgrabFinish, 0, RegisterWindowMessageA(proto::kMsgPacketReady)));
  // The recorder gives up after about two seconds; the window is still there after more.
  Pump(2500);
  EXPECT_EQ(FindWindowW(nullptr, proto::kTitleVidgrabW), window);
  EXPECT_EQ(vidgrab.Wait(0), DWORD(STILL_ACTIVE));
  // Closing the window still completes the file.
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(vidgrab.Wait(10000), 0u);
  Expect("file=" + rec.name + " width=160 height=120 rate=15 min=5 max=60 audio=1 loud=0");
}

TEST(Vidgrab, BadStartsEndWithoutAWindow) {
  const std::wstring program = ProgramPath(L"vidgrab");
  const std::wstring missingFolder = OutputFolder() + L"\\no such folder\\x.avi";
  const struct {
    const char* what;
    std::wstring line;
    DWORD exitCode;
  } cases[] = {
      {"no parameters", L"", 2},
      {"rate 0", L"-file \"a.avi\" -fmt 3 -kv 1 -ka 1 -fr 0 -va 0 -cap 1 -asrc \"trell\" -show 0 -xT 0 -yT 0 "
                 L"-xB 64 -yB 64 -wnd \"Tavlo\" -aonly 0", 2},
      {"file in a missing folder", L"-file \"" + missingFolder + L"\" -fmt 3 -kv 1 -ka 1 -fr 10 -va 0 -cap 1 "
                 L"-asrc \"trell\" -show 0 -xT 0 -yT 0 -xB 64 -yB 64 -wnd \"Tavlo\" -aonly 0", 3},
  };
  for (const auto& c : cases) {
    ProgramProcess vidgrab;
    ASSERT_TRUE(vidgrab.Start(program, L"\"" + program + L"\" " + c.line)) << c.what;
    EXPECT_EQ(vidgrab.Wait(15000), c.exitCode) << c.what;
    EXPECT_FALSE(FindWindowW(nullptr, proto::kTitleVidgrabW)) << c.what;
  }
}
