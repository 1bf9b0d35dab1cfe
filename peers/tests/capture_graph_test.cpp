// The screen source, Wine's AVI Mux and our file writer in real graphs under Wine. Each
// recording is checked here for what the graph reports, and listed with what its file must
// show (size, rate, frame count, pixels at the corners) in expect.txt, which
// check_capture.sh verifies with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "peers/tests/capture_graph.h"
#include "peers/tests/test_pattern.h"
#include "tests/support/temp_folder.h"

namespace {

struct Region {
  int left, top, right, bottom, rate;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class CaptureGraphTest : public ::testing::Test {
 protected:
  // One pattern window for all tests: creating a window of the screen's size is slow.
  static void SetUpTestSuite() { pattern_ = new PatternWindow(); }
  static void TearDownTestSuite() {
    delete pattern_;
    pattern_ = nullptr;
  }
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const char* out = std::getenv("TAVLO_PEERS_OUT");
    folder_ = out && *out ? out : temp_.path();
    ASSERT_TRUE(pattern_->Ok());
  }
  void TearDown() override { CoUninitialize(); }

  std::string File(const char* name) const { return folder_ + "\\" + name; }

  // Runs the graph for about ms while keeping the pattern painted; returns the seconds
  // between Run and Stop.
  double Record(CaptureGraph& g, DWORD ms) {
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    HRESULT hr = g.Run();
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    PatternWindow::Pump(ms);
    hr = g.Stop();
    QueryPerformanceCounter(&stop);
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    return static_cast<double>(stop.QuadPart - start.QuadPart) / frequency.QuadPart;
  }

  // Slots counted by the source (delivered + dropped) match the time it ran.
  void ExpectPaced(CaptureGraph& g, double seconds, int rate) {
    long delivered = g.Delivered(), dropped = g.Dropped();
    double expected = seconds * rate;
    EXPECT_GT(delivered, 0);
    EXPECT_GE(delivered + dropped, expected * 0.85 - 2) << "delivered " << delivered << " dropped " << dropped;
    EXPECT_LE(delivered + dropped, expected + 2) << "delivered " << delivered << " dropped " << dropped;
  }

  // One line of expect.txt: the file, its format, its frame count range and the colours the
  // four corners of its first frame must have.
  void ExpectFile(const char* name, const Region& r, int bits, double seconds) {
    double expected = seconds * r.rate;
    char line[512];
    int n = snprintf(line, sizeof line, "file=%s width=%d height=%d rate=%d bits=%d min=%d max=%d",
                     name, r.Width(), r.Height(), r.rate, bits,
                     static_cast<int>(expected * 0.85 - 2), static_cast<int>(expected + 2));
    const int xs[2] = {0, r.Width() - 1}, ys[2] = {0, r.Height() - 1};
    for (int x : xs)
      for (int y : ys) {
        Rgb c = PatternColor(r.left + x, r.top + y);
        n += snprintf(line + n, sizeof line - n, " probe=%d:%d:%d:%d:%d", x, y, c.r, c.g, c.b);
      }
    std::string manifest;
    ReadTextFile(File("expect.txt"), manifest);
    ASSERT_TRUE(WriteTextFile(File("expect.txt"), manifest + line + "\n"));

    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(File(name).c_str(), GetFileExInfoStandard, &data)) << name;
    EXPECT_GT(data.nFileSizeLow, 4096u) << name;
  }

  void ExpectFormat(CaptureGraph& g, const Region& r, int bits) {
    int width = 0, height = 0, format_bits = 0;
    REFERENCE_TIME frame_time = 0;
    ASSERT_EQ(S_OK, g.Format(&width, &height, &format_bits, &frame_time));
    EXPECT_EQ(r.Width(), width);
    EXPECT_EQ(r.Height(), height);
    EXPECT_EQ(bits, format_bits);
    EXPECT_EQ(10000000 / r.rate, frame_time);
  }

  CaptureRegionBackup backup_;
  TempFolder temp_;
  std::string folder_;
  static PatternWindow* pattern_;
};

PatternWindow* CaptureGraphTest::pattern_ = nullptr;

TEST_F(CaptureGraphTest, RecordsTheRegistryRectangleAtItsRate) {
  // Across the 256-pixel boundaries, so the blue channel tells positions apart too.
  const Region r = {200, 200, 200 + 320, 200 + 240, 20};
  ASSERT_TRUE(WriteCaptureRegion(r.left, r.top, r.right, r.bottom, r.rate));
  double seconds = 0;
  {
    CaptureGraph g;
    const char* step = "";
    HRESULT hr = g.Build(Wide(File("rect.avi")), &step);
    ASSERT_EQ(S_OK, hr) << step << " 0x" << std::hex << hr;
    ExpectFormat(g, r, 24);
    seconds = Record(g, 2000);
    ExpectPaced(g, seconds, r.rate);
  }  // released: the file writer closes the file
  ExpectFile("rect.avi", r, 24, seconds);
}

// The graph is connected for one place, the key then names another of the same size: the
// run records the new place. A new graph for a region of another size records that size.
TEST_F(CaptureGraphTest, RegionMovedInTheRegistryIsHonouredAtTheNextRun) {
  const Region built = {64, 48, 64 + 160, 48 + 120, 10};
  const Region moved = {700, 520, 700 + 160, 520 + 120, 10};
  const Region resized = {900, 100, 900 + 240, 100 + 176, 10};
  ASSERT_TRUE(WriteCaptureRegion(built.left, built.top, built.right, built.bottom, built.rate));
  double first = 0, second = 0;
  {
    CaptureGraph g;
    const char* step = "";
    HRESULT hr = g.Build(Wide(File("moved.avi")), &step);
    ASSERT_EQ(S_OK, hr) << step << " 0x" << std::hex << hr;
    ASSERT_TRUE(WriteCaptureRegion(moved.left, moved.top, moved.right, moved.bottom, moved.rate));
    first = Record(g, 1000);
  }
  ASSERT_TRUE(WriteCaptureRegion(resized.left, resized.top, resized.right, resized.bottom, resized.rate));
  {
    CaptureGraph g;
    const char* step = "";
    HRESULT hr = g.Build(Wide(File("resized.avi")), &step);
    ASSERT_EQ(S_OK, hr) << step << " 0x" << std::hex << hr;
    ExpectFormat(g, resized, 24);
    second = Record(g, 1000);
    ExpectPaced(g, second, resized.rate);
  }
  ExpectFile("moved.avi", moved, 24, first);
  ExpectFile("resized.avi", resized, 24, second);
}

// RGB32 through IAMStreamConfig: ffmpeg reads the frames as BGRA, so alpha must be opaque.
TEST_F(CaptureGraphTest, Rgb32FramesAreOpaque) {
  const Region r = {300, 300, 300 + 64, 300 + 48, 10};
  ASSERT_TRUE(WriteCaptureRegion(r.left, r.top, r.right, r.bottom, r.rate));
  double seconds = 0;
  {
    CaptureGraph g;
    const char* step = "";
    HRESULT hr = g.Build(Wide(File("rgb32.avi")), &step);
    ASSERT_EQ(S_OK, hr) << step << " 0x" << std::hex << hr;
    ExpectFormat(g, r, 24);
    // Connected already: the pin reconnects with the new format.
    hr = g.SetCaptureFormat(32);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ExpectFormat(g, r, 32);
    seconds = Record(g, 1000);
  }
  ExpectFile("rgb32.avi", r, 32, seconds);
}

TEST_F(CaptureGraphTest, CaptureGraphBuilderFindsTheCapturePin) {
  ASSERT_TRUE(WriteCaptureRegion(0, 0, 64, 64, 15));
  dsb::ComPtr<IBaseFilter> source;
  ASSERT_EQ(S_OK, FindFilterByName(CLSID_VideoInputDeviceCategory, L"URevazaDarture", source.Put()));
  dsb::ComPtr<ICaptureGraphBuilder2> builder;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICaptureGraphBuilder2, builder.PutVoid()));
  dsb::ComPtr<IPin> pin;
  ASSERT_EQ(S_OK, builder->FindPin(source.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, nullptr,
                                   FALSE, 0, pin.Put()));
  PIN_INFO info;
  ASSERT_EQ(S_OK, pin->QueryPinInfo(&info));
  info.pFilter->Release();
  EXPECT_STREQ(L"Capture", info.achName);
}

// A region that cannot be captured offers no format, so connecting fails cleanly; a frame
// rate out of range falls back to a safe one.
TEST_F(CaptureGraphTest, UnusableConfigurationIsRefusedOrMadeSafe) {
  struct Case {
    Region region;
    bool connects;
    REFERENCE_TIME frame_time;
  };
  const Case cases[] = {
      {{10, 10, 10, 50, 30}, false, 0},          // width 0 (a 10..17 region snapped)
      {{100, 10, 92, 50, 30}, false, 0},         // negative width
      {{0, 0, 100000, 64, 30}, false, 0},        // beyond any screen
      {{0, 0, 64, 64, 0}, true, 10000000 / 30},  // no rate: 30
      {{0, 0, 64, 64, -5}, true, 10000000 / 30},
      {{0, 0, 64, 64, 1000}, true, 10000000 / 120},
  };
  for (const Case& c : cases) {
    const Region& r = c.region;
    SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "-" << r.right << "," << r.bottom
                                    << " @" << r.rate);
    ASSERT_TRUE(WriteCaptureRegion(r.left, r.top, r.right, r.bottom, r.rate));
    CaptureGraph g;
    const char* step = "";
    HRESULT hr = g.Build(Wide(File("unused.avi")), &step);
    if (!c.connects) {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_STREQ("connect source to mux", step);
      continue;
    }
    ASSERT_EQ(S_OK, hr) << step;
    int width = 0, height = 0, bits = 0;
    REFERENCE_TIME frame_time = 0;
    ASSERT_EQ(S_OK, g.Format(&width, &height, &bits, &frame_time));
    EXPECT_EQ(c.frame_time, frame_time);
  }
}

}  // namespace
