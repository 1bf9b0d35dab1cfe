// clipweld's pure parts: its command line, reading ASF packets of any layout, and joining two
// segments (objects, times, figures; ffprobe's frame count when installed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "peers/asf_writer/asf_mux.h"
#include "peers/clipweld/asf_join.h"
#include "peers/clipweld/clipweld_options.h"
#include "recorder/engine/recording_duration.h"
#include "tests/core/ffmpeg_run.h"
#include "tests/support/avi_formats.h"
#include "tests/support/memory_bytes.h"

using namespace clipweld;

namespace {

using Memory = MemoryBytes;

void Put(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

constexpr int64_t kFrame = 1000000;  // 10 fps

std::vector<AsfStreamSpec> Streams(int width) {
  AsfStreamSpec v;
  v.number = 1;
  v.video = true;
  Put(v.format, 40, 4);
  Put(v.format, uint32_t(width), 4);
  Put(v.format, 16, 4);
  Put(v.format, 1, 2);
  Put(v.format, 12, 2);
  Put(v.format, 0x30323449, 4);  // I420
  Put(v.format, uint32_t(width * 16 * 3 / 2), 4);
  for (int i = 0; i < 4; ++i) Put(v.format, 0, 4);
  v.avgTimePerFrame = kFrame;
  v.bitrate = 100000;
  AsfStreamSpec a;
  a.number = 2;
  a.format = AviPcm(1, 8000, 16).format;  // the same WAVEFORMATEX in ASF
  a.bitrate = 128000;
  return {v, a};
}

// A segment as the ASF writer writes it: frames (big enough to span packets now and then) and
// 100 ms audio buffers. Each frame's bytes start with its number.
std::vector<uint8_t> Segment(int frames, int firstNumber, int width = 32, size_t frameBytes = 0) {
  Memory out;
  AsfMux mux;
  const uint8_t id[16] = {1, 2, 3};
  EXPECT_TRUE(mux.Begin(Streams(width), id, 0, true, [&](const uint8_t* d, size_t n) { return out.Write(d, n); }));
  if (!frameBytes) frameBytes = size_t(width) * 16 * 3 / 2;
  for (int f = 0; f < frames; ++f) {
    std::vector<uint8_t> frame(f % 5 == 4 ? 40000 : frameBytes, uint8_t(f));
    frame[0] = uint8_t(firstNumber + f);
    EXPECT_TRUE(mux.Add(0, frame.data(), uint32_t(frame.size()), f * kFrame, kFrame, f % 3 == 0));
    std::vector<uint8_t> audio(1600, uint8_t(f));
    EXPECT_TRUE(mux.Add(1, audio.data(), uint32_t(audio.size()), f * kFrame, kFrame, true));
  }
  EXPECT_TRUE(mux.End());
  const auto header = mux.Header();
  out.Seek(0);
  out.Write(header.data(), header.size());
  return out.bytes;
}

struct Read {
  AsfInfo info;
  std::vector<AsfObject> objects;
  bool ok = false;
  std::string error;
};

Read ReadAll(std::vector<uint8_t> bytes) {
  Memory m(std::move(bytes));
  AsfReader r(&m);
  Read out;
  out.ok = r.Open() && r.ReadObjects([&](const AsfObject& o) {
    out.objects.push_back(o);
    return true;
  });
  out.info = r.Info();
  out.error = r.Error();
  return out;
}

size_t Count(const Read& r, size_t stream) {
  size_t n = 0;
  for (const auto& o : r.objects) n += o.stream == stream;
  return n;
}

}  // namespace

TEST(ClipweldOptions, ReadsTheRecordersLine) {
  const std::vector<std::string> line = {"-o", "C:\\Rec\\Kel_Merged.wmv", "-i1", "C:\\Rec\\Kel_Paused.wmv", "-i2",
                                         "C:\\Rec\\Tavlo 3.wmv", "-a", "1", "-pos", "0", "-w", "Vendral"};
  for (bool named : {false, true}) {
    auto args = line;
    if (named) args.insert(args.begin(), "clipweld.exe");
    Options o;
    std::string error;
    ASSERT_TRUE(clipweld::ParseOptions(args, &o, &error)) << error;
    EXPECT_EQ(o.output, "C:\\Rec\\Kel_Merged.wmv");
    EXPECT_EQ(o.first, "C:\\Rec\\Kel_Paused.wmv");
    EXPECT_EQ(o.second, "C:\\Rec\\Tavlo 3.wmv");
    EXPECT_TRUE(o.keepAudio);
    EXPECT_EQ(o.window, "Vendral");
  }
  const struct {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{"-i1", "a", "-i2", "b"}, "-o missing"},
      {{"-o", "", "-i1", "a", "-i2", "b"}, "-o missing or empty"},
      {{"-o", "o", "-i1", "a"}, "-i2 missing"},
      {{"-o", "o", "-i1", "a", "-i2", "b", "-pos", "5"}, "only 0"},
      {{"-o", "o", "-i1", "a", "-i2", "b", "-a", "2"}, "0 or 1"},
      {{"-o", "o", "-i1", "a", "-i2", "b", "-x", "1"}, "unknown option"},
  };
  for (const auto& b : bad) {
    Options o;
    std::string error;
    EXPECT_FALSE(clipweld::ParseOptions(b.args, &o, &error)) << b.says;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(ClipweldAsf, ReadsTheWritersFiles) {
  const Read r = ReadAll(Segment(12, 0));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.info.streams.size(), 2u);
  EXPECT_TRUE(r.info.streams[0].video);
  EXPECT_EQ(r.info.streams[0].avgTimePerFrame, kFrame);
  EXPECT_EQ(r.info.streams[1].avgBytesPerSecond, 16000u);
  EXPECT_TRUE(r.info.hasIndex);
  ASSERT_EQ(Count(r, 0), 12u);
  EXPECT_EQ(Count(r, 1), 12u);
  int frame = 0;
  for (const auto& o : r.objects) {
    if (o.stream != 0) continue;
    EXPECT_EQ(o.data.size(), frame % 5 == 4 ? 40000u : 768u);  // big frames span packets
    EXPECT_EQ(o.data[0], frame);
    EXPECT_EQ(o.time, frame * kFrame);
    EXPECT_EQ(o.key, frame % 3 == 0);
    ++frame;
  }
}

TEST(ClipweldAsf, ReadsOtherPacketLayouts) {
  // Single-payload packets with a packet length and a WORD padding length, no error correction,
  // WORD object offsets, preroll 500 ms: what other writers make.
  std::vector<uint8_t> file = Segment(1, 0);
  Read base = ReadAll(file);
  ASSERT_TRUE(base.ok);
  const uint32_t packetSize = base.info.packetSize;
  const size_t dataStart = size_t(base.info.dataStart);
  file.resize(dataStart);
  // File properties: preroll at offset 30 + 80 (the first header object is File Properties).
  for (int i = 0; i < 8; ++i) file[30 + 80 + i] = uint8_t(i == 0 ? 0xF4 : i == 1 ? 0x01 : 0);
  const std::vector<uint8_t> object(1000, 0xAB);
  for (int part = 0; part < 2; ++part) {
    std::vector<uint8_t> p;
    p.push_back(0x10 | 0x40);  // one payload, padding length WORD, packet length WORD
    p.push_back(0x01 | 0x08 | 0x10 | 0x40);  // replicated BYTE, offset WORD, object BYTE, stream BYTE
    Put(p, packetSize, 2);               // packet length
    const size_t paddingAt = p.size();
    Put(p, 0, 2);                        // padding, set below
    Put(p, 0, 4);                        // send time
    Put(p, 0, 2);                        // duration
    p.push_back(0x81);                   // stream 1, key frame
    p.push_back(7);                      // object number
    Put(p, uint32_t(part * 600), 2);     // offset into the object
    p.push_back(8);
    Put(p, 1000, 4);                     // object size
    Put(p, 700, 4);                      // presentation time, ms
    const size_t n = part == 0 ? 600 : 400;
    p.insert(p.end(), object.begin() + part * 600, object.begin() + part * 600 + long(n));
    const uint32_t padding = packetSize - uint32_t(p.size());
    p[paddingAt] = uint8_t(padding);
    p[paddingAt + 1] = uint8_t(padding >> 8);
    p.resize(packetSize, 0);
    file.insert(file.end(), p.begin(), p.end());
  }
  // The header said one packet: with the two written here, the data object is past its size.
  // Patch the packet count and data object size.
  const uint64_t dataSize = 50 + 2ull * packetSize;
  for (int i = 0; i < 8; ++i) file[dataStart - 50 + 16 + i] = uint8_t(dataSize >> (8 * i));
  for (int i = 0; i < 8; ++i) file[dataStart - 50 + 40 + i] = uint8_t(i == 0 ? 2 : 0);
  const Read r = ReadAll(file);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.objects.size(), 1u);
  EXPECT_EQ(r.objects[0].data, object);
  EXPECT_EQ(r.objects[0].time, 200 * 10000);  // 700 ms less the preroll
  EXPECT_TRUE(r.objects[0].key);
}

TEST(ClipweldAsf, RefusesWhatIsNotAJoinableAsfFile) {
  auto compressed = Segment(1, 0);
  // The first payload's replicated data length byte (offset 14 + 1 + 1 + 4 into the packet) set
  // to 1 marks a compressed payload.
  const size_t dataStart = size_t(ReadAll(compressed).info.dataStart);
  compressed[dataStart + 14 + 6] = 1;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "not an ASF file"},
      {"text", std::vector<uint8_t>(100, 'x'), "not an ASF file"},
      {"header only", [] { auto b = Segment(2, 0); b.resize(300); return b; }(), "header"},
      {"compressed payloads", compressed, "compressed"},
  };
  for (const auto& c : cases) {
    const Read r = ReadAll(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(ClipweldJoin, SecondFollowsFirst) {
  Memory one(Segment(12, 0)), two(Segment(7, 100)), out;
  const JoinResult result = JoinAsf(&one, &two, &out);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.objects[0], 24u);
  EXPECT_EQ(result.objects[1], 14u);
  EXPECT_EQ(result.offset, 12 * kFrame);
  const Read r = ReadAll(out.bytes);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(Count(r, 0), 19u);
  EXPECT_EQ(Count(r, 1), 19u);
  EXPECT_EQ(r.info.playDuration, uint64_t(19 * kFrame));
  EXPECT_TRUE(r.info.hasIndex);
  // The recorder's check of a join reads the durations from the files' headers.
  EXPECT_EQ(RecordingDuration(one.bytes.data(), one.bytes.size()), 12 * kFrame);
  EXPECT_EQ(RecordingDuration(out.bytes.data(), out.bytes.size()), 19 * kFrame);
  EXPECT_EQ(RecordingDuration(out.bytes.data(), 60), -1);  // cut off before the figures
  int frame = 0;
  for (const auto& o : r.objects) {
    if (o.stream != 0) continue;
    EXPECT_EQ(o.data[0], frame < 12 ? frame : 100 + frame - 12) << frame;
    EXPECT_EQ(o.time, frame * kFrame) << frame;
    ++frame;
  }
  // Joining again (a third segment after a second pause) keeps going.
  Memory three(Segment(3, 200)), joined(out.bytes), out2;
  ASSERT_TRUE(JoinAsf(&joined, &three, &out2).ok());
  EXPECT_EQ(Count(ReadAll(out2.bytes), 0), 22u);

  // Without audio.
  Memory a(Segment(4, 0)), b(Segment(4, 0)), video;
  ASSERT_TRUE(JoinAsf(&a, &b, &video, false).ok());
  const Read v = ReadAll(video.bytes);
  ASSERT_EQ(v.info.streams.size(), 1u);
  EXPECT_EQ(v.objects.size(), 8u);
}

TEST(ClipweldJoin, CutOffSecondInputKeepsWhatIsWhole) {
  auto cut = Segment(10, 0);
  cut.resize(cut.size() - 40000);  // the recorder stopped mid-write: the last packets are gone
  Memory one(Segment(5, 0)), two(cut), out;
  const JoinResult result = JoinAsf(&one, &two, &out);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_GT(result.objects[1], 0u);
  EXPECT_LT(result.objects[1], 20u);
}

TEST(ClipweldJoin, Failures) {
  auto wider = Segment(3, 0, 48);
  const struct {
    const char* what;
    std::vector<uint8_t> first, second;
    JoinResult::Failure failure;
    int64_t failAt;
  } cases[] = {
      {"first not ASF", std::vector<uint8_t>(500, 1), Segment(2, 0), JoinResult::kFirstInput, -1},
      {"second not ASF", Segment(2, 0), std::vector<uint8_t>(500, 1), JoinResult::kSecondInput, -1},
      {"different picture size", Segment(2, 0), wider, JoinResult::kDifferentStreams, -1},
      {"disk full", Segment(20, 0), Segment(20, 0), JoinResult::kOutput, 100000},
  };
  for (const auto& c : cases) {
    Memory one(c.first), two(c.second), out;
    out.failAt = c.failAt;
    const JoinResult result = JoinAsf(&one, &two, &out);
    EXPECT_EQ(result.failure, c.failure) << c.what << ": " << result.error;
    EXPECT_FALSE(result.error.empty()) << c.what;
  }
}

TEST(ClipweldJoin, FfprobeCountsBothSegmentsFrames) {
  if (!testing_ffmpeg::ProbeInstalled()) GTEST_SKIP() << "ffprobe is not installed";
  Memory one(Segment(12, 0)), two(Segment(7, 100)), out;
  ASSERT_TRUE(JoinAsf(&one, &two, &out).ok());
  testing_ffmpeg::ScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/joined.wmv", report = dir.path() + "/probe.txt";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.bytes.data()), long(out.bytes.size()));
  const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of default=nw=1:nk=1 " + path + " >" + report + " 2>&1";
  const int rc = std::system(command.c_str());
  std::ifstream r(report);
  std::string frames;
  std::getline(r, frames);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(frames, "19");
}
