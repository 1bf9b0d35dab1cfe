// Every writer on a drive that fills up: each recording graph (ASF writer, AVI multiplexer with
// the file writer, MPEG sink, WAV Dest) and vidgrab in each of its containers writes into a
// small drive of its own (a size-limited tmpfs that check_full_drive.sh mounts under the output
// folder) until the drive is full. The writer must report it (the graph hears EC_ERRORABORT
// with the disk-full error; vidgrab ends by itself with its write-failed exit code) and leave a
// file that reads; the files are listed in expect.txt for the script's ffprobe. clipweld, joining
// onto a full drive, must fail without leaving a part file or touching its inputs.
#include <gtest/gtest.h>

#include "peers/vidgrab/tests/program_process.h"
#include "protocol/names.h"
#include "recorder/engine/vidgrab_command.h"
#include "tests/graphs/graph_run_fixture.h"

namespace {

using graph_tests::GraphRun;
using graph_tests::kHeight;
using graph_tests::kRegion;
using graph_tests::kWidth;

constexpr DWORD kFillMs = 25000;  // far more than any drive below takes to fill
constexpr int kFastKbps = 8000;

struct GraphCase {
  const char* drive;  // the folder the script mounted the small drive on
  int protocol;       // -1: the audio test's graph into WAV Dest
  const char* file;
  bool video, audio;
};

class FullDrive : public GraphRun, public ::testing::WithParamInterface<GraphCase> {
 protected:
  // Runs the graph until it reports an error that ends it (or kFillMs); the error's code.
  HRESULT RunUntilAborted() {
    HRESULT reported = S_OK;
    EXPECT_TRUE(SUCCEEDED(g_graphSet.m_pMC->Run()));
    const DWORD start = GetTickCount();
    while (reported == S_OK && GetTickCount() - start < kFillMs) {
      PumpWait(50);  // the noise window repaints meanwhile
      long code = 0;
      LONG_PTR p1 = 0, p2 = 0;
      while (g_graphSet.m_pME->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        if (code == EC_ERRORABORT && reported == S_OK) reported = HRESULT(p1);
        g_graphSet.m_pME->FreeEventParams(code, p1, p2);
      }
    }
    g_graphSet.m_pMC->Stop();
    ResetGraph();
    EXPECT_GE(g_graphSet.Create(), 0);
    return reported;
  }

  void List(const GraphCase& c) {
    std::string manifest;
    ReadTextFile(out_ + "\\expect.txt", manifest);
    const std::string line = std::string("file=") + c.drive + "/" + c.file + " video=" +
                             (c.video ? "1" : "0") + " audio=" + (c.audio ? "1" : "0");
    ASSERT_TRUE(WriteTextFile(out_ + "\\expect.txt", manifest + line + "\n"));
  }
};

TEST_P(FullDrive, WriterReportsAndKeepsAReadableFile) {
  const GraphCase& c = GetParam();
  g_settings.protocol = c.protocol < 0 ? kProtocolWindowsMedia9 : c.protocol;
  // The Windows Media profile takes at most its own top rate.
  g_settings.videoBitrate = c.protocol == kProtocolWindowsMedia9 ? graph_tests::kVideoKbps : kFastKbps;
  ASSERT_NO_FATAL_FAILURE(PrepareRecording((std::string(c.drive) + "\\" + c.file).c_str()));
  switch (c.protocol) {
    case kProtocolWindowsMedia9:
      ASSERT_EQ(WriteAudioVideoProfile(kWidth, kHeight, g_settings.videoBitrate, g_settings.audioBitrate,
                                       g_settings.frameRate),
                1);
      ASSERT_EQ(BuildWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
      ASSERT_EQ(ConnectWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
      break;
    case kProtocolWindowsMediaMpeg4:
      ASSERT_EQ(BuildMpeg4AviGraph(), 1) << testing::PrintToString(messages_.Texts());
      break;
    case kProtocolMpeg2:
      ASSERT_EQ(BuildMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
      ASSERT_EQ(ConnectMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
      break;
    default: {
      ASSERT_EQ(BuildAudioTestGraph(), 1) << testing::PrintToString(messages_.Texts());
      ComPtr<IFileSinkFilter> sink;
      IBaseFilter* wav = g_graphSet.RoleFilter(kRoleWaveWriter);
      ASSERT_TRUE(wav && SUCCEEDED(wav->QueryInterface(IID_IFileSinkFilter, sink.outVoid())));
      ASSERT_TRUE(SUCCEEDED(sink->SetFileName(g_currentFile.wide, nullptr)));
    }
  }
  const HRESULT reported = RunUntilAborted();
  // The error as the write gave it: the disk-full error, or a short write's failure (the
  // recorder then finds the drive full by its free space).
  EXPECT_TRUE(FAILED(reported)) << std::hex << reported;
  List(c);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FullDrive,
    ::testing::Values(GraphCase{"asf", kProtocolWindowsMedia9, "full.wmv", true, true},
                      GraphCase{"avi", kProtocolWindowsMediaMpeg4, "full.avi", true, true},
                      GraphCase{"mpeg", kProtocolMpeg2, "full.mpg", true, true},
                      GraphCase{"wav", -1, "full.wav", false, true}),
    [](const testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.drive); });

// vidgrab in each container, then clipweld joining two of its files onto a drive too small.
TEST(FullDriveProgram, VidgrabEndsByItselfAndClipweldLeavesNoPart) {
  using namespace peer_tests;
  const char* out = std::getenv("TAVLO_GRAPHS_OUT");
  ASSERT_TRUE(out && *out) << "run by check_full_drive.sh";
  const std::string folder = out;
  const NoiseWindow noise(kRegion.xLeft, kRegion.yTop, kWidth, kHeight);
  ASSERT_TRUE(noise.Ok());
  const struct {
    const char* drive;
    int format;
    const char* file;
  } cases[] = {
      {"vgasf", kProtocolWindowsMedia9, "vidgrab.wmv"},
      {"vgavi", kProtocolWindowsMediaMpeg4, "vidgrab.avi"},
      {"vgmpeg", kProtocolMpeg2, "vidgrab.mpg"},
  };
  std::string manifest;
  for (const auto& c : cases) {
    VidgrabArgs a;
    a.file = folder + "\\" + c.drive + "\\" + c.file;
    a.protocol = c.format;
    a.videoBitrate = kFastKbps;
    a.audioBitrate = 128;
    a.frameRate = 15;
    a.xLeft = kRegion.xLeft;
    a.yTop = kRegion.yTop;
    a.xRight = kRegion.xLeft + kWidth;
    a.yBottom = kRegion.yTop + kHeight;
    a.window = proto::kTitlePanel;
    const std::wstring program = ProgramPath(L"vidgrab");
    ProgramProcess vidgrab;
    ASSERT_TRUE(vidgrab.Start(program, Wide(VidgrabCommandLine(a)))) << c.file;
    // Nobody tells it to stop: the full drive must.
    EXPECT_TRUE(PumpUntil(kFillMs, [&] { return WaitForSingleObject(vidgrab.handle(), 0) == WAIT_OBJECT_0; }))
        << c.file;
    EXPECT_EQ(vidgrab.Wait(5000), proto::kVidgrabExitWriteFailed) << c.file;
    // No relay program sends it sound here: the pictures are what must read.
    manifest += std::string("file=") + c.drive + "/" + c.file + " video=1 audio=0\n";
  }
  std::string earlier;
  ReadTextFile(folder + "\\expect.txt", earlier);
  ASSERT_TRUE(WriteTextFile(folder + "\\expect.txt", earlier + manifest));

  // Two of the ASF files joined are more than the join's drive holds. (An AVI file cut by a full
  // drive has no index to join by: clipweld refuses it as it is.)
  for (const char* input : {"vgasf\\vidgrab.wmv"}) {
    const std::wstring in = Wide(folder + "\\" + input);
    const std::wstring joined = Wide(folder + "\\join\\joined.wmv");
    const uint64_t size = FileSize(in);
    ProgramProcess clipweld;
    ASSERT_TRUE(clipweld.Start(ProgramPath(L"clipweld"), L"-o \"" + joined + L"\" -i1 \"" + in +
                                                             L"\" -i2 \"" + in + L"\" -a 1 -pos 0 -w \"Vendral\""));
    EXPECT_EQ(clipweld.Wait(20000), 6u) << input;  // the output cannot be written
    EXPECT_FALSE(FileExists(joined + L".clipweld-part")) << input;
    EXPECT_FALSE(FileExists(joined)) << input;
    EXPECT_EQ(FileSize(in), size) << input;
  }
}

}  // namespace
