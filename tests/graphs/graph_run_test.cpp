// Each format's recording graph as the recording control uses it: the capture region snapped and
// written with the frame rate, the graph built and connected into the graph set, run for a few
// seconds, stopped and reset. The file each run leaves is listed in expect.txt with what it must
// show; check_graphs.sh reads it with ffprobe. Fresh noise covers the region, a scene every
// encoder must spend its whole bit rate on: the files must hold about the configured rates.
#include "tests/graphs/graph_run_fixture.h"

namespace {

using graph_tests::GraphRun;
using graph_tests::OutputConnected;
using graph_tests::kWaveCapture;
using graph_tests::kFrameRate;
using graph_tests::kWidth;
using graph_tests::kHeight;
using graph_tests::kVideoKbps;
using graph_tests::kAudioKbps;

TEST_F(GraphRun, Mpeg4AviWritesTheRegionAtItsRate) {
  if (Missing({{&CLSID_VideoInputDeviceCategory, "URevazaDarture"},
               {&CLSID_LegacyAmFilterCategory, "Color Space Converter"},
               {&CLSID_VideoCompressorCategory, "Microsoft MPEG-4 Video Codec V3"},
               {&CLSID_AudioInputDeviceCategory, kWaveCapture}}))
    GTEST_SKIP() << reason_;
  g_settings.protocol = kProtocolWindowsMediaMpeg4;
  ASSERT_NO_FATAL_FAILURE(PrepareRecording("graph.avi"));
  ASSERT_EQ(BuildMpeg4AviGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(OutputConnected(g_graphSet.RoleFilter(kRoleAudioCapture)))
      << "the audio capture is not connected to the multiplexer";
  const double seconds = RunAndReset();
  // The codec writes MPEG-4 Part 2 at the video bit rate; the multiplexer codes the audio to
  // Layer II at the audio bit rate.
  ExpectFile(true, true, seconds, "vcodec=mpeg4 acodec=mp2 abitrate=128000", 1, kVideoKbps + kAudioKbps);
}

struct WmCase {
  const char* file;
  bool audioOnly, videoOnly;
};

class WindowsMediaRun : public GraphRun, public ::testing::WithParamInterface<WmCase> {};

TEST_P(WindowsMediaRun, WritesTheStreamsOfItsProfile) {
  const WmCase& c = GetParam();
  if (Missing({{&CLSID_VideoInputDeviceCategory, "URevazaDarture"},
               {&CLSID_AudioInputDeviceCategory, kWaveCapture}}))
    GTEST_SKIP() << reason_;
  ComPtr<IBaseFilter> writer;
  if (FAILED(CoCreateInstance(CLSID_WMAsfWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              writer.outVoid())))
    GTEST_SKIP() << "the ASF writer stand-in is not installed in the prefix";
  writer.reset();
  g_settings.protocol = kProtocolWindowsMedia9;
  g_settings.audioOnly = c.audioOnly;
  g_settings.videoOnly = c.videoOnly;
  ASSERT_NO_FATAL_FAILURE(PrepareRecording(c.file));
  if (c.audioOnly)
    ASSERT_EQ(WriteAudioOnlyProfile(g_settings.audioBitrate), 1);
  else if (c.videoOnly)
    ASSERT_EQ(WriteVideoOnlyProfile(kWidth, kHeight, g_settings.videoBitrate, kFrameRate), 1);
  else
    ASSERT_EQ(WriteAudioVideoProfile(kWidth, kHeight, g_settings.videoBitrate,
                                     g_settings.audioBitrate, kFrameRate),
              1);
  ASSERT_EQ(BuildWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  ASSERT_EQ(ConnectWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
  const double seconds = RunAndReset();
  // The ASF writer stand-in compresses as the real one: MPEG-4 Part 2 video, Layer II audio at
  // the profile's rate.
  ExpectFile(!c.audioOnly, !c.videoOnly, seconds,
             c.audioOnly   ? "acodec=mp2 abitrate=128000"
             : c.videoOnly ? "vcodec=mpeg4"
                           : "vcodec=mpeg4 acodec=mp2 abitrate=128000",
             1, c.audioOnly ? 0 : c.videoOnly ? kVideoKbps : kVideoKbps + kAudioKbps);
}

INSTANTIATE_TEST_SUITE_P(Streams, WindowsMediaRun,
                         ::testing::Values(WmCase{"graph.wmv", false, false},
                                           WmCase{"graph_audio.wmv", true, false},
                                           WmCase{"graph_video.wmv", false, true}));

// MPEG-2 and MPEG-1 build the same graph; the recorder tells our encoder which standard to
// write: MPEG-1 video (15 fps coded as 30, each picture repeated) in a system stream.
class MpegRun : public GraphRun, public ::testing::WithParamInterface<int> {};

TEST_P(MpegRun, WritesVideoAndAudio) {
  std::vector<NeededFilter> needed = MpegStandIns();
  needed.push_back({&CLSID_VideoInputDeviceCategory, "URevazaDarture"});
  needed.push_back({&CLSID_AudioInputDeviceCategory, kWaveCapture});
  if (Missing(needed)) GTEST_SKIP() << reason_;
  g_settings.protocol = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      PrepareRecording(GetParam() == kProtocolMpeg2 ? "graph_mpeg2.mpg" : "graph_mpeg1.mpg"));
  ASSERT_EQ(BuildMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
  ASSERT_EQ(ConnectMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
  const double seconds = RunAndReset();
  const bool mpeg1 = GetParam() == kProtocolMpeg1;
  // MPEG-1 codes 15 fps as 30, each picture followed by a repeat.
  ExpectFile(true, true, seconds,
             mpeg1 ? "vcodec=mpeg1video acodec=mp2 abitrate=128000" : "vcodec=mpeg2video acodec=mp2 abitrate=128000",
             mpeg1 ? 2 : 1, kVideoKbps + kAudioKbps);
}

INSTANTIATE_TEST_SUITE_P(Protocols, MpegRun, ::testing::Values(kProtocolMpeg2, kProtocolMpeg1));

}  // namespace
