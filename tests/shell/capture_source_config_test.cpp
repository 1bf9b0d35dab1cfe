// The capture source's registry values in Wine's real registry.
#include <gtest/gtest.h>

#include "protocol/names.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/region/region_state.h"
#include "tests/support/capture_region_key.h"
#include "ui/trace.h"

namespace {

class CaptureSourceConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey);
    SetTraceSink([this](const std::string& line) { traces.push_back(line); });
  }
  void TearDown() override { SetTraceSink(nullptr); }

  static void Put(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  std::vector<std::string> traces;
};

TEST_F(CaptureSourceConfig, FirstStartCreatesTheKeyWithItsFirstValues) {
  EXPECT_EQ(ReadConfiguration(), 0);  // no key yet
  ASSERT_EQ(PrepareConfiguration(), 1);
  DWORD type = 0;
  EXPECT_EQ(StoredCaptureValue("Left", &type), 200u);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(StoredCaptureValue("Top"), 200u);
  EXPECT_EQ(StoredCaptureValue("Right"), 600u);
  EXPECT_EQ(StoredCaptureValue("Bottom"), 600u);
  EXPECT_EQ(StoredCaptureValue("FrameRate"), 30u);

  g_region = {};
  ASSERT_EQ(ReadConfiguration(), 1);
  EXPECT_EQ(g_region.xLeft, 200);
  EXPECT_EQ(g_region.yTop, 200);
  EXPECT_EQ(g_region.xRight, 600);
  EXPECT_EQ(g_region.yBottom, 600);
  EXPECT_EQ(g_sourceFrameRate, 30);
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces.back(), "\r\nxLeft=200 xRight=600 yTop=200 yBottom=600 frameRate=30");

  // An existing key is left as it is.
  Put("Left", REG_DWORD, "\x07\0\0\0", 4);
  EXPECT_EQ(PrepareConfiguration(), 1);
  EXPECT_EQ(StoredCaptureValue("Left"), 7u);
}

TEST_F(CaptureSourceConfig, WriteSnapsTheRegionAndStoresIt) {
  EXPECT_EQ(WriteConfiguration(), 0);  // the key does not exist: nothing written
  ASSERT_EQ(PrepareConfiguration(), 1);
  g_region = {100, -40, 87, 1000};
  g_sourceFrameRate = 15;
  ASSERT_EQ(WriteConfiguration(), 1);
  EXPECT_EQ(g_region.xRight, 92);  // width -13 snaps to -8
  EXPECT_EQ(g_region.yBottom, 1000);
  EXPECT_EQ(StoredCaptureValue("Left"), 100u);
  EXPECT_EQ(StoredCaptureValue("Right"), 92u);
  EXPECT_EQ(StoredCaptureValue("Top"), DWORD(-40));
  EXPECT_EQ(StoredCaptureValue("Bottom"), 1000u);
  EXPECT_EQ(StoredCaptureValue("FrameRate"), 15u);

  g_region = {};
  ASSERT_EQ(ReadConfiguration(), 1);
  EXPECT_EQ(g_region.yTop, -40);  // negative coordinates come back signed
  EXPECT_EQ(g_region.xRight, 92);
}

TEST_F(CaptureSourceConfig, ReadFailsOnAMissingValueKeepingWhatItRead) {
  ASSERT_EQ(PrepareConfiguration(), 1);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, KEY_ALL_ACCESS, &key), 0);
  RegDeleteValueA(key, "Top");
  RegCloseKey(key);
  g_region = {1, 2, 3, 4};
  traces.clear();
  EXPECT_EQ(ReadConfiguration(), 0);
  EXPECT_EQ(g_region.xLeft, 200);
  EXPECT_EQ(g_region.xRight, 600);
  EXPECT_EQ(g_region.yTop, 2);
  EXPECT_TRUE(traces.empty());
}

TEST_F(CaptureSourceConfig, NonDwordValueTakesTheLastNumberDecoded) {
  ASSERT_EQ(PrepareConfiguration(), 1);
  Put("Right", REG_SZ, "640", 4);
  Put("Bottom", REG_BINARY, "\x01\x02", 2);
  ASSERT_EQ(ReadConfiguration(), 1);
  EXPECT_EQ(g_region.xLeft, 200);
  EXPECT_EQ(g_region.xRight, 200);  // stands in with Left's number
  EXPECT_EQ(g_region.yTop, 200);
  EXPECT_EQ(g_region.yBottom, 200);
  EXPECT_EQ(g_sourceFrameRate, 30);
}

TEST_F(CaptureSourceConfig, FullScreenStoresTheDesktop) {
  ASSERT_EQ(PrepareConfiguration(), 1);
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  g_fullScreen = false;
  g_sourceFrameRate = 30;
  SetFullScreen();
  EXPECT_TRUE(g_fullScreen);
  EXPECT_EQ(StoredCaptureValue("Left"), DWORD(desktop.left));
  EXPECT_EQ(StoredCaptureValue("Top"), DWORD(desktop.top));
  EXPECT_EQ(StoredCaptureValue("Right"), DWORD(desktop.left + (desktop.right - desktop.left) / 8 * 8));
  EXPECT_EQ(StoredCaptureValue("Bottom"), DWORD(desktop.top + (desktop.bottom - desktop.top) / 8 * 8));
  // The virtual display of the tests is 1280 x 1024.
  EXPECT_EQ(StoredCaptureValue("Right"), 1280u);
  EXPECT_EQ(StoredCaptureValue("Bottom"), 1024u);
  EXPECT_EQ(traces.back(), "SetRegion: Full Screen");
}

}  // namespace
