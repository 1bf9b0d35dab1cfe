// sonvu as the recorder meets it: a window "Tavlo" here receives its level reports and its
// slider position; a tone played through the wave output shows in the levels as 88 plus its dB
// of full scale (the null sink's monitor is what "Stereo Mix" records), silence and a line that
// records nothing read as 0; the "Tavlo message" commands act on it.
#include <gtest/gtest.h>

#include "peers/vidgrab/tests/program_process.h"
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "protocol/names.h"

using namespace peer_tests;

namespace {

// The recorder's main panel, as far as sonvu talks to it.
class Panel {
 public:
  struct Report {
    DWORD tick;
    int left, right;
  };

  Panel() {
    update_ = RegisterWindowMessageA(proto::kMsgUpdateLevels);
    tavlo_ = RegisterWindowMessageA(proto::kMsgTavlo);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SonvuTestPanel";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, proto::kTitlePanelW, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Panel() { DestroyWindow(window_); }

  std::vector<Report> reports;
  std::vector<std::pair<WPARAM, LPARAM>> commands;

  // Reports that arrived from ms milliseconds ago.
  std::vector<Report> Since(DWORD tick) const {
    std::vector<Report> r;
    for (const auto& x : reports)
      if (x.tick >= tick) r.push_back(x);
    return r;
  }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Panel*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (self && m == self->update_) {
      self->reports.push_back({GetTickCount(), int(wp), int(lp)});
      return 1;
    }
    if (self && m == self->tavlo_) {
      self->commands.push_back({wp, lp});
      return 1;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  UINT update_ = 0, tavlo_ = 0;
  HWND window_ = nullptr;
};

// Plays ms milliseconds of a 1 kHz tone at half scale on the default wave output.
class Tone {
 public:
  explicit Tone(int ms) : samples_(size_t(44100) * ms / 1000 * 2) {
    for (size_t i = 0; i < samples_.size() / 2; ++i)
      samples_[2 * i] = samples_[2 * i + 1] = int16_t(16384 * std::sin(2 * 3.14159265358979 * 1000 * i / 44100.0));
    WAVEFORMATEX f = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    if (waveOutOpen(&out_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      out_ = nullptr;
      return;
    }
    header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
    header_.dwBufferLength = DWORD(samples_.size() * 2);
    ok_ = waveOutPrepareHeader(out_, &header_, sizeof header_) == MMSYSERR_NOERROR &&
          waveOutWrite(out_, &header_, sizeof header_) == MMSYSERR_NOERROR;
  }
  ~Tone() {
    if (!out_) return;
    waveOutReset(out_);
    waveOutUnprepareHeader(out_, &header_, sizeof header_);
    waveOutClose(out_);
  }
  bool Playing() const { return ok_; }

 private:
  std::vector<int16_t> samples_;
  HWAVEOUT out_ = nullptr;
  WAVEHDR header_ = {};
  bool ok_ = false;
};

std::wstring ItemText(HWND window, int id) {
  wchar_t text[100] = {};
  GetDlgItemTextW(window, id, text, 100);
  return text;
}

int Quietest(const std::vector<Panel::Report>& r) {
  int q = 1000;
  for (const auto& x : r) q = std::min(q, std::min(x.left, x.right));
  return q;
}
int Loudest(const std::vector<Panel::Report>& r) {
  int l = -1000;
  for (const auto& x : r) l = std::max(l, std::max(x.left, x.right));
  return l;
}

}  // namespace

TEST(Sonvu, ReportsTheLevelsOfWhatIsPlayed) {
  Panel panel;
  ProgramProcess sonvu;
  const std::wstring program = ProgramPath(L"sonvu");
  ASSERT_TRUE(sonvu.Start(program, L"\"" + program + L"\" audioTest", SW_HIDE));
  HWND meter = WaitForWindow(proto::kTitleMeterW, 15000);
  ASSERT_TRUE(meter) << "no window \"Sonvu\"";
  EXPECT_FALSE(IsWindowVisible(meter));  // the audio test's meter runs hidden

  // At start the panel's slider gets the volume.
  ASSERT_TRUE(PumpUntil(5000, [&] { return !panel.commands.empty(); })) << "no slider position";
  EXPECT_EQ(panel.commands[0].first, proto::kPanelSetSlider);
  EXPECT_GE(panel.commands[0].second, 0);
  EXPECT_LE(panel.commands[0].second, 100);

  // Silence: reports several times a second, at 0: no level (other programs on the shared sound
  // server may play now and then, so the quietest report counts).
  DWORD from = GetTickCount();
  Pump(1500);
  auto quiet = panel.Since(from);
  EXPECT_GE(quiet.size(), 8u);
  EXPECT_EQ(Quietest(quiet), 0);

  // A tone at half scale (-6 dB): about 82 once the input delivers it.
  {
    Tone tone(3000);
    ASSERT_TRUE(tone.Playing());
    from = GetTickCount();
    EXPECT_TRUE(PumpUntil(3000, [&] { return Loudest(panel.Since(from)) >= proto::kLevelOffset - 14; }))
        << "loudest report " << Loudest(panel.Since(from));
    EXPECT_LE(Loudest(panel.Since(from)), proto::kLevelOffset - 2);
  }

  PostMessageW(meter, WM_CLOSE, 0, 0);
  EXPECT_EQ(sonvu.Wait(10000), 0u);
}

TEST(Sonvu, FollowsTheRecordersCommands) {
  Panel panel;
  ProgramProcess sonvu;
  const std::wstring program = ProgramPath(L"sonvu");
  ASSERT_TRUE(sonvu.Start(program, L"\"" + program + L"\" mini_wnd"));
  HWND meter = WaitForWindow(proto::kTitleMeterW, 15000);
  ASSERT_TRUE(meter);
  EXPECT_TRUE(PumpUntil(5000, [&] { return IsWindowVisible(meter) != FALSE; }));  // the small meter window
  const UINT tavlo = RegisterWindowMessageA(proto::kMsgTavlo);
  auto shows = [&](int id, const wchar_t* text) {
    return PumpUntil(5000, [&] { return ItemText(meter, id) == text; });
  };

  PostMessageW(meter, tavlo, proto::kMeterRecordStart, 0);
  EXPECT_TRUE(shows(102, L"Recording"));
  PostMessageW(meter, tavlo, proto::kMeterRecordStop, 0);
  EXPECT_TRUE(shows(102, L""));
  // Volume: the meter sets the wave output and shows what the device holds afterwards.
  const struct {
    LPARAM sent;
    const wchar_t* shown;
  } volumes[] = {{30, L"Volume: 30%"}, {0, L"Volume: 0%"}, {100, L"Volume: 100%"}, {250, L"Volume: 100%"},
                 {50, L"Volume: 50%"}};
  for (const auto& v : volumes) {
    PostMessageW(meter, tavlo, proto::kMeterVolume, v.sent);
    EXPECT_TRUE(shows(101, v.shown)) << v.sent << ": " << Utf8(ItemText(meter, 101));
  }
  PostMessageW(meter, tavlo, proto::kMeterHide, 0);
  EXPECT_TRUE(PumpUntil(5000, [&] { return !IsWindowVisible(meter); }));
  // The meter goes on reporting while hidden.
  const DWORD from = GetTickCount();
  Pump(600);
  EXPECT_FALSE(panel.Since(from).empty());

  PostMessageW(meter, WM_CLOSE, 0, 0);
  EXPECT_EQ(sonvu.Wait(10000), 0u);
  EXPECT_FALSE(FindWindowW(nullptr, proto::kTitleMeterW));
}

// The meter follows the capture device's mixer: with "Line In" (nothing plugged in) switched on
// it hears nothing, whatever is played.
TEST(Sonvu, MeasuresTheLineTheMixerRecords) {
  const wchar_t key[] = L"Software\\Tavlo Peers\\Wave Capture\\Lines";
  HKEY lines = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &lines, nullptr),
            ERROR_SUCCESS);
  for (const wchar_t* line : {L"Stereo Mix", L"Microphone", L"Line In"}) {
    const DWORD on = std::wstring(line) == L"Line In" ? 1 : 0;
    RegSetValueExW(lines, line, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
  }
  RegCloseKey(lines);

  Panel panel;
  ProgramProcess sonvu;
  const std::wstring program = ProgramPath(L"sonvu");
  ASSERT_TRUE(sonvu.Start(program, L"\"" + program + L"\" audioTest", SW_HIDE));
  HWND meter = WaitForWindow(proto::kTitleMeterW, 15000);
  ASSERT_TRUE(meter);
  {
    Tone tone(2500);
    ASSERT_TRUE(tone.Playing());
    const DWORD from = GetTickCount();
    Pump(2500);
    EXPECT_GE(panel.Since(from).size(), 10u);
    EXPECT_EQ(Loudest(panel.Since(from)), 0);
  }
  PostMessageW(meter, WM_CLOSE, 0, 0);
  EXPECT_EQ(sonvu.Wait(10000), 0u);
  RegDeleteKeyW(HKEY_CURRENT_USER, key);  // the device's defaults again: "Stereo Mix" on
}
