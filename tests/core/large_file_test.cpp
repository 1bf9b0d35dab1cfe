// Recordings past 4 GB: each container written by its writer into a real file in a temporary
// folder, AVI and ASF segments past 4 GB joined with short ones by the joiner, and the results
// read back whole by ffprobe (every packet, the time of the last, the file's duration) and by
// the recorder's duration reader. The media data is constant so the files are quick to make:
// zero samples, or zero stuffing behind a small coded picture. Blocks of zeros appended at a
// file's end are left as holes, which read back as zeros (sparse files: an AVI or ASF file of
// 4 GB costs little storage).
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "peers/asf_writer/asf_mux.h"
#include "peers/avi_mux/avi_writer.h"
#include "peers/clipweld/asf_join.h"
#include "peers/clipweld/avi_join.h"
#include "peers/clipweld/avi_reader.h"
#include "peers/codec/layer2_stream.h"
#include "peers/codec/mpeg_video_encoder.h"
#include "peers/mpeg/program_stream.h"
#include "recorder/engine/recording_duration.h"
#include "recorder/engine/recording_rules.h"
#include "tests/support/avi_formats.h"

namespace {

constexpr uint64_t k4GB = uint64_t(1) << 32;
// Each file ends a little past 4 GB.
constexpr uint64_t kTarget = k4GB + (64u << 20);

// A file on disk as a ByteSink (and a clipweld ByteSource once complete). Whole 4 KB blocks of
// zeros beyond everything written so far are skipped: they stay holes.
class SparseFile : public peers::ByteSink, public clipweld::ByteSource {
 public:
  static constexpr uint64_t kBlock = 4096;

  explicit SparseFile(const std::string& path, bool create = true)
      : fd_(open(path.c_str(), create ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY, 0644)) {
    if (!create && fd_ >= 0) end_ = uint64_t(lseek(fd_, 0, SEEK_END));
  }
  ~SparseFile() override { Close(); }
  bool ok() const { return fd_ >= 0; }

  bool Write(const void* data, size_t size) override {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
      // Up to the next block boundary; a whole zero block past the end is skipped.
      const size_t n = size_t(std::min<uint64_t>(size, kBlock - at_ % kBlock));
      const bool hole = n == kBlock && at_ >= end_ && Zero(p, n);
      if (!hole && !Pending(p, n)) return false;
      if (hole && !FlushPending()) return false;
      p += n;
      size -= n;
      at_ += n;
      end_ = std::max(end_, at_);
    }
    return true;
  }
  bool Seek(uint64_t offset) override {
    if (!FlushPending()) return false;
    at_ = offset;
    return true;
  }
  // Completes the file: writes what is pending, and sets its length (a trailing hole).
  bool Close() {
    if (fd_ < 0) return true;
    const bool ok = FlushPending() && ftruncate(fd_, off_t(end_)) == 0;
    close(fd_);
    fd_ = -1;
    return ok;
  }

  uint64_t Size() const override { return end_; }
  bool Read(uint64_t offset, void* data, size_t size) override {
    if (offset > end_ || size > end_ - offset) return false;
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
      const ssize_t n = pread(fd_, p, size, off_t(offset));
      if (n <= 0) return false;
      p += n;
      size -= size_t(n);
      offset += uint64_t(n);
    }
    return true;
  }

 private:
  static bool Zero(const uint8_t* p, size_t n) { return p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0; }
  // Consecutive bytes are gathered into one write.
  bool Pending(const uint8_t* p, size_t n) {
    if (!pending_.empty() && pending_at_ + pending_.size() != at_ && !FlushPending()) return false;
    if (pending_.empty()) pending_at_ = at_;
    pending_.insert(pending_.end(), p, p + n);
    return pending_.size() < (8u << 20) || FlushPending();
  }
  bool FlushPending() {
    size_t done = 0;
    while (done < pending_.size()) {
      const ssize_t n = pwrite(fd_, pending_.data() + done, pending_.size() - done, off_t(pending_at_ + done));
      if (n <= 0) return false;
      done += size_t(n);
    }
    pending_.clear();
    return true;
  }

  int fd_;
  uint64_t at_ = 0, end_ = 0;
  std::vector<uint8_t> pending_;
  uint64_t pending_at_ = 0;
};

uint64_t FreeBytes(const std::string& path) {
  struct statvfs s;
  return statvfs(path.c_str(), &s) == 0 ? uint64_t(s.f_bavail) * s.f_frsize : 0;
}

uint64_t AvailableMemory() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  unsigned long long kb = 0;
  char line[128];
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
  if (f) std::fclose(f);
  return kb * 1024;
}

// A folder for files that take `bytes` of real storage (holes aside), removed with its files
// afterwards: in memory (/dev/shm) while the machine has plenty to spare, where a file of many
// small holes costs far less than on a disk's file system; else under $TMPDIR or /tmp.
class BigTempFolder {
 public:
  explicit BigTempFolder(uint64_t bytes) {
    constexpr uint64_t kSpareMemory = uint64_t(8) << 30;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (FreeBytes("/dev/shm") > bytes && AvailableMemory() > bytes + kSpareMemory) base = "/dev/shm";
    std::string pattern = base + "/tavlo-large-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data())) path_ = name.data();
  }
  ~BigTempFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// What ffprobe reads in a whole file: each stream's kind, its packets and their bytes, the first
// time stamp and the end of the last packet, and whatever it reports as an error.
struct Probe {
  struct Stream {
    std::string type;
    uint64_t packets = 0, bytes = 0;
    double first = -1, last = -1, end = -1;  // seconds: the first and last pts, the last pts plus its duration
  };
  std::map<int, Stream> streams;
  double duration = -1;  // the file's, as ffprobe works it out (from its end, when it must)
  std::string errors;
};

// A value of ffprobe's compact output: "key=value|key=value".
std::string Field(const std::string& line, const std::string& key) {
  const std::string text = "|" + line + "|", at = "|" + key + "=";
  size_t p = text.find(at);
  if (p == std::string::npos) return "";
  p += at.size();
  return text.substr(p, text.find('|', p) - p);
}

Probe ProbeWholeFile(const std::string& path) {
  Probe probe;
  const std::string errors = path + ".errors";
  const std::string command = "ffprobe -v error -show_entries format=duration:stream=index,codec_type:packet=stream_index,pts_time,duration_time,size "
                              "-of compact=p=0 '" + path + "' 2>'" + errors + "'";
  FILE* out = popen(command.c_str(), "r");
  if (!out) {
    probe.errors = "cannot run ffprobe";
    return probe;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) {
    const std::string line(buffer, strcspn(buffer, "\r\n"));
    if (line.compare(0, 9, "duration=") == 0) {
      probe.duration = std::atof(Field(line, "duration").c_str());
    } else if (line.compare(0, 6, "index=") == 0) {
      Probe::Stream& s = probe.streams[std::atoi(Field(line, "index").c_str())];
      s.type = Field(line, "codec_type");
    } else if (line.compare(0, 13, "stream_index=") == 0) {
      Probe::Stream& s = probe.streams[std::atoi(Field(line, "stream_index").c_str())];
      ++s.packets;
      s.bytes += std::strtoull(Field(line, "size").c_str(), nullptr, 10);
      const std::string pts = Field(line, "pts_time");
      if (pts.empty() || pts == "N/A") continue;
      const double t = std::atof(pts.c_str()), end = t + std::atof(Field(line, "duration_time").c_str());
      if (s.first < 0 || t < s.first) s.first = t;
      s.last = std::max(s.last, t);
      s.end = std::max(s.end, end);
    }
  }
  if (pclose(out) != 0) probe.errors += "ffprobe failed. ";
  if (FILE* e = std::fopen(errors.c_str(), "r")) {
    while (std::fgets(buffer, sizeof buffer, e)) probe.errors += buffer;
    std::fclose(e);
  }
  std::remove(errors.c_str());
  return probe;
}

// What the recorder's duration reader makes of the file's start, 100-ns units.
int64_t HeadDuration(const std::string& path) {
  SparseFile f(path, false);
  std::vector<uint8_t> head(size_t(std::min<uint64_t>(kRecordingHeadBytes, f.Size())));
  return f.ok() && f.Read(0, head.data(), head.size()) ? RecordingDuration(head.data(), head.size()) : -1;
}

uint64_t FileBytes(const std::string& path) {
  SparseFile f(path, false);
  return f.ok() ? f.Size() : 0;
}

// A temporary folder with room for files of `bytes` (holes aside), or a failure that says so.
#define LARGE_FOLDER(folder, bytes)                                                                        \
  BigTempFolder folder(bytes);                                                                             \
  ASSERT_FALSE(folder.path().empty()) << "no temporary folder";                                            \
  ASSERT_GE(FreeBytes(folder.path()), uint64_t(bytes) + (256u << 20))                                      \
      << "this test writes files past 4 GB and needs " << ((uint64_t(bytes) >> 20) + 256) << " MB free in " \
      << folder.path() << " (set TMPDIR to a folder with room)"

// ------------------------------------------------------------------------------------- AVI

// 1080p RGB24 frames of zeros at 25 fps with 16-bit stereo silence at 48 kHz.
constexpr int kAviWidth = 1920, kAviHeight = 1080;
constexpr int64_t kAviFrameTime = 400000;
constexpr uint32_t kAviFrameBytes = kAviWidth * kAviHeight * 3, kAviAudioBytes = 48000 * 4 / 25;

std::vector<avi::StreamFormat> AviStreams() {
  return {AviVideo(kAviWidth, kAviHeight, kAviFrameTime), AviPcm(2, 48000, 16)};
}

// Frames (and the sound of their time) until the file passes `until` bytes or holds `frames`
// frames; the frames written, or 0 when writing failed.
uint64_t WriteAvi(const std::string& path, uint64_t until, uint64_t frames) {
  static const std::vector<uint8_t> zeros(kAviFrameBytes, 0);
  SparseFile file(path);
  avi::Writer w(&file, AviStreams());
  if (!file.ok() || !w.Begin()) return 0;
  uint64_t n = 0;
  for (; n < frames && w.FileBytes() < until; ++n)
    if (!w.AddVideo(0, int64_t(n), zeros.data(), kAviFrameBytes, true) ||
        !w.AddAudio(1, zeros.data(), kAviAudioBytes))
      return 0;
  return w.Finish() && file.Close() ? n : 0;
}

// A stream as ffprobe read it: video by its frames (one packet each) and the time of the last,
// audio by its bytes and where it ends; both by where they start.
struct Expected {
  const char* type;
  uint64_t frames, bytes;
  double first, until;
};
void ExpectStreams(const Probe& p, std::vector<Expected> want) {
  EXPECT_EQ(want.size(), p.streams.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    ASSERT_EQ(1u, p.streams.count(int(i)));
    const Probe::Stream& s = p.streams.at(int(i));
    EXPECT_EQ(want[i].type, s.type);
    if (want[i].frames) {
      EXPECT_EQ(want[i].frames, s.packets);
    }
    if (want[i].bytes) {
      EXPECT_EQ(want[i].bytes, s.bytes);
    }
    EXPECT_NEAR(want[i].first, s.first, 0.002);
    EXPECT_NEAR(want[i].until, want[i].frames ? s.last : s.end, 0.002);
  }
}

// A join of segments of WriteAvi's (or WriteAsf's) frames and sound: past 4 GB, read whole by
// ffprobe to its last frame; its length as the recorder's duration reader finds it, and the
// recorder's checks of a join taking it for one that holds both segments.
void ExpectJoined(const std::string& one, const std::string& two, const std::string& out, uint64_t frames) {
  EXPECT_GT(FileBytes(out), k4GB);
  const Probe p = ProbeWholeFile(out);
  EXPECT_EQ("", p.errors);
  ExpectStreams(p, {{"video", frames, 0, 0, (frames - 1) * 0.04}, {"audio", 0, frames * kAviAudioBytes, 0, frames * 0.04}});
  EXPECT_NEAR(frames * 0.04, p.duration, 0.002);
  EXPECT_EQ(int64_t(frames) * kAviFrameTime, HeadDuration(out));
  EXPECT_TRUE(MergeHoldsBoth(FileBytes(one), FileBytes(two), FileBytes(out)));
  EXPECT_TRUE(MergeSpansBoth(HeadDuration(one), HeadDuration(two), HeadDuration(out)));
}

// A segment past 4 GB, its OpenDML indexes read back, then joined with a short one: the joined
// file, the same writer's and past 4 GB too, is read whole by ffprobe.
TEST(LargeFile, AviPast4GbIsIndexedThroughItsSegmentsAndJoins) {
  LARGE_FOLDER(folder_, 64u << 20);  // headers and indexes
  const std::string one = folder_.File("one.avi"), two = folder_.File("two.avi"), out = folder_.File("joined.avi");
  const uint64_t first = WriteAvi(one, kTarget, UINT64_MAX), second = WriteAvi(two, UINT64_MAX, 25);
  ASSERT_GT(first, 0u);
  ASSERT_EQ(25u, second);
  {
    SparseFile a(one, false), b(two, false), joined(out);
    ASSERT_GT(a.Size(), k4GB);
    // The indexes alone lead to every chunk, past 4 GB too (the joiner reads nothing else).
    clipweld::AviInfo info;
    std::string error;
    ASSERT_TRUE(clipweld::ReadAvi(&a, &info, &error)) << error;
    EXPECT_EQ(first, info.slots[0]);
    EXPECT_EQ(first * kAviAudioBytes, info.slots[1]);
    ASSERT_EQ(2 * first, info.chunks.size());
    EXPECT_GT(info.chunks.back().offset, k4GB);
    for (const clipweld::AviChunk& c : {info.chunks.front(), info.chunks[first], info.chunks.back()}) {
      uint8_t head[8];
      ASSERT_TRUE(a.Read(c.offset - 8, head, 8));
      EXPECT_EQ(c.stream == 0 ? "00dc" : "01wb", std::string(reinterpret_cast<char*>(head), 4));
      EXPECT_EQ(c.size, uint32_t(head[4] | head[5] << 8 | head[6] << 16 | uint32_t(head[7]) << 24));
    }

    const clipweld::JoinResult r = clipweld::JoinAvi(&a, &b, &joined);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(2 * first, r.objects[0]);
    ASSERT_TRUE(joined.Close());
  }
  ExpectJoined(one, two, out, first + second);
}

// ------------------------------------------------------------------------------------- ASF

// The same frames and sound in the ASF writer's layout: 32 KB packets, each starting with its
// headers, so an eighth of the file is written and the rest stays holes.
std::vector<AsfStreamSpec> AsfStreams() {
  AsfStreamSpec video, audio;
  video.number = 1;
  video.video = true;
  video.format = BitmapInfoHeaderBytes(kAviWidth, kAviHeight, 24, 0, kAviFrameBytes);
  video.bitrate = kAviFrameBytes * 8 * 25;
  video.avgTimePerFrame = kAviFrameTime;
  audio.number = 2;
  audio.format = PcmWaveFormatBytes(2, 48000, 4, 16);
  audio.bitrate = 48000 * 32;
  return {video, audio};
}

// As WriteAvi.
uint64_t WriteAsf(const std::string& path, uint64_t until, uint64_t frames) {
  static const std::vector<uint8_t> zeros(kAviFrameBytes, 0);
  SparseFile file(path);
  const uint8_t id[16] = {1, 2, 3, 4};
  AsfMux mux;
  if (!file.ok() || !mux.Begin(AsfStreams(), id, 0, true,
                               [&](const uint8_t* d, size_t n) { return file.Write(d, n); }))
    return 0;
  uint64_t n = 0;
  for (; n < frames && mux.Figures().bytes < until; ++n) {
    const int64_t t = int64_t(n) * kAviFrameTime;
    if (!mux.Add(0, zeros.data(), kAviFrameBytes, t, kAviFrameTime, true) ||
        !mux.Add(1, zeros.data(), kAviAudioBytes, t, kAviFrameTime, true))
      return 0;
  }
  if (!mux.End() || !file.Seek(0)) return 0;
  const std::vector<uint8_t> header = mux.Header();
  return file.Write(header.data(), header.size()) && file.Close() ? n : 0;
}

// A segment past 4 GB, read whole by the joiner and joined with a short one; ffprobe reads the
// joined file, the same muxer's and past 4 GB too, to its last frame.
TEST(LargeFile, AsfPast4GbJoins) {
  LARGE_FOLDER(folder_, 2 * kTarget / 7);  // each packet's first 4 KB, of two files
  const std::string one = folder_.File("one.wmv"), two = folder_.File("two.wmv"), out = folder_.File("joined.wmv");
  const uint64_t first = WriteAsf(one, kTarget, UINT64_MAX), second = WriteAsf(two, UINT64_MAX, 25);
  ASSERT_GT(first, 0u);
  ASSERT_EQ(25u, second);
  {
    SparseFile a(one, false), b(two, false), joined(out);
    ASSERT_GT(a.Size(), k4GB);
    const clipweld::JoinResult r = clipweld::JoinAsf(&a, &b, &joined);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(2 * first, r.objects[0]);
    ASSERT_TRUE(joined.Close());
  }
  ExpectJoined(one, two, out, first + second);
}

// ------------------------------------------------------------------------------------- MPEG

// A program stream packs everything in 2 KB packs, so this file is written in full: MPEG-2
// pictures of 64 x 64 (one coded key picture, repeated), each followed by 1.6 MB of zero
// stuffing before the next start code, at 25 fps (40 MB/s, under the stream's mux rate), with
// Layer II silence.
TEST(LargeFile, MpegProgramStreamReadsToTheLastPicture) {
  LARGE_FOLDER(folder_, kTarget + (64u << 20));
  const std::string path = folder_.File("large.mpg");
  mpeg::VideoEncoderConfig config;
  config.width = config.height = 64;
  config.rate = mpeg::ChooseFrameRate(kAviFrameTime);
  config.bit_rate = 1000000;
  config.gop = 1;
  mpeg::VideoEncoder encoder;
  ASSERT_TRUE(encoder.Configure(config));
  mpeg::YuvPicture picture;
  ASSERT_TRUE(picture.Allocate(64, 64));
  std::vector<uint8_t> coded;
  encoder.Encode(picture, true, &coded);
  ASSERT_FALSE(coded.empty());
  coded.resize(1600000, 0);
  const std::vector<uint8_t> wave = mpeg::Layer2WaveFormat(48000, 2, 192000);
  std::vector<uint8_t> silence;  // one Layer II frame: 1152 samples, 24 ms
  ASSERT_TRUE(mpeg::Layer2Silence(wave.data(), wave.size(), 576, &silence));
  ASSERT_EQ(576u, silence.size());
  constexpr int64_t kAudioFrameTime = 240000;

  mpeg::ProgramStreamMuxer mux;
  mpeg::AudioFormat audio;
  audio.sample_rate = 48000;
  audio.channels = 2;
  audio.mpeg = true;
  mux.Reset(true, &audio);
  SparseFile file(path);
  ASSERT_TRUE(file.ok());
  uint64_t pictures = 0, audio_frames = 0, bytes = 0;
  std::vector<uint8_t> out;
  for (; bytes < kTarget; ++pictures) {
    const int64_t t = int64_t(pictures) * kAviFrameTime;
    out.clear();
    mux.AddVideo(coded.data(), coded.size(), t, &out);
    for (; int64_t(audio_frames) * kAudioFrameTime < t + kAviFrameTime; ++audio_frames)
      mux.AddAudio(silence.data(), silence.size(), int64_t(audio_frames) * kAudioFrameTime, &out);
    ASSERT_TRUE(file.Write(out.data(), out.size()));
    bytes += out.size();
  }
  out.clear();
  mpeg::WriteProgramEnd(&out);
  ASSERT_TRUE(file.Write(out.data(), out.size()));
  ASSERT_TRUE(file.Close());
  EXPECT_GT(FileBytes(path), k4GB);

  const Probe p = ProbeWholeFile(path);
  EXPECT_EQ("", p.errors);
  const double delay = double(mpeg::kPresentationDelay90k) / mpeg::kClock90k;
  ExpectStreams(p, {{"video", pictures, 0, delay, delay + (pictures - 1) * 0.04},
                    {"audio", audio_frames, audio_frames * silence.size(), delay, delay + (audio_frames - 1) * 0.024}});
  // From the time stamps at the file's end: the sound runs on to the end of its last frame.
  EXPECT_NEAR(audio_frames * 0.024, p.duration, 0.002);
}

}  // namespace
