// vidgrab's files in each container, written through the pure writer and read back by ffprobe
// (when installed): the region's size, the frame rate, every frame and the audio stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "peers/asf_writer/asf_mux.h"
#include "peers/vidgrab/recording_file.h"
#include "tests/core/ffmpeg_run.h"
#include "tests/support/memory_bytes.h"

using namespace vidgrab;

namespace {

using MemorySink = MemoryBytes;

// Fresh noise: a picture no coder can predict.
std::vector<uint8_t> Noise(int width, int height, uint32_t* seed) {
  std::vector<uint8_t> f(DibRowBytes(width) * height);
  for (uint8_t& b : f) b = static_cast<uint8_t>((*seed = *seed * 1664525u + 1013904223u) >> 24);
  return f;
}

std::vector<uint8_t> Frame(int width, int height, int n) {
  std::vector<uint8_t> f(DibRowBytes(width) * height);
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 7 + n * 13);
  return f;
}

// ffprobe's key=value lines for the first video and audio streams, prefixed "v." and "a.".
std::map<std::string, std::string> Probe(const std::vector<uint8_t>& bytes, const char* extension) {
  std::map<std::string, std::string> out;
  testing_ffmpeg::ScratchFolder dir;
  if (dir.path().empty()) return out;
  const std::string path = dir.path() + "/rec." + extension, report = dir.path() + "/probe.txt";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  // One line per stream: "stream|codec_type=video|width=96|...".
  const std::string command = "ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,"
                              "width,height,r_frame_rate,avg_frame_rate,nb_read_frames,sample_rate,channels "
                              "-of compact " + path + " >" + report + " 2>/dev/null";
  if (std::system(command.c_str()) == 0) {
    std::ifstream r(report);
    std::string line;
    while (std::getline(r, line)) {
      std::map<std::string, std::string> fields;
      std::istringstream parts(line);
      std::string part;
      while (std::getline(parts, part, '|')) {
        const size_t eq = part.find('=');
        if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
      }
      if (line.compare(0, 7, "stream|") != 0) continue;  // side data and the like
      const std::string prefix = fields["codec_type"] == "video" ? "v." : "a.";
      if (out.count(prefix + "codec_type")) continue;  // the first stream of each kind
      for (const auto& f : fields) out[prefix + f.first] = f.second;
    }
  }
  return out;
}

double Rate(const std::string& fraction) {
  const size_t slash = fraction.find('/');
  if (slash == std::string::npos) return 0;
  const double d = std::atof(fraction.c_str() + slash + 1);
  return d > 0 ? std::atof(fraction.c_str()) / d : 0;
}

bool HaveFfprobe() {
  static const bool have = testing_ffmpeg::ProbeInstalled();
  return have;
}

}  // namespace

// Each container with the codecs of the recorder's stand-ins, on a busy picture (fresh noise in
// every frame) at the rates given: the file holds video + audio at about those rates.
TEST(VidgrabFile, EachContainerShowsRegionRateFramesCodecsAndRates) {
  if (!HaveFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
  const struct {
    Container container;
    bool mpeg1;
    const char* extension;
    const char* vcodec;
    int codedRate;  // MPEG-1 codes 10 fps as 30, each picture followed by two repeats
  } cases[] = {{Container::kAvi, false, "avi", "mpeg4", 10},
               {Container::kAsf, false, "wmv", "mpeg4", 10},
               {Container::kMpeg, false, "mpg", "mpeg2video", 10},
               {Container::kMpeg, true, "mpg", "mpeg1video", 30}};
  constexpr int kSlots = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " " + c.vcodec);
    FileSpec spec;
    spec.container = c.container;
    spec.mpeg1 = c.mpeg1;
    spec.width = 96;
    spec.height = 64;
    spec.frameRate = 10;
    spec.videoBitrate = 500000;
    spec.audioBitrate = 96000;
    MemorySink sink;
    auto file = RecordingFile::Create(spec, &sink);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Begin());
    // Slots 0..39 with 12 and 13 skipped (a slow moment: the file repeats the picture before);
    // half a second of a tone.
    uint32_t seed = 1;
    for (int slot = 0; slot < kSlots; ++slot) {
      if (slot == 12 || slot == 13) continue;
      ASSERT_TRUE(file->AddFrame(slot, Noise(96, 64, &seed).data()));
    }
    EXPECT_FALSE(file->AddFrame(kSlots - 1, Noise(96, 64, &seed).data()));  // a slot again
    std::vector<int16_t> tone(22050 * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i / 2) % 100 * 200 - 10000);
    ASSERT_TRUE(file->AddAudio(tone.data(), tone.size() / 2));
    ASSERT_TRUE(file->Finish());
    // The audio was padded to the end of the video's four seconds.
    EXPECT_EQ(file->Figures().audioFrames, 176400u);

    auto p = Probe(sink.bytes, c.extension);
    ASSERT_FALSE(p.empty()) << "ffprobe cannot read the file";
    EXPECT_EQ(p["v.codec_name"], c.vcodec);
    EXPECT_EQ(p["v.width"], "96");
    EXPECT_EQ(p["v.height"], "64");
    const double rate = Rate(p["v.r_frame_rate"]) == c.codedRate ? c.codedRate : Rate(p["v.avg_frame_rate"]);
    EXPECT_NEAR(rate, c.codedRate, 0.5) << p["v.r_frame_rate"] << " " << p["v.avg_frame_rate"];
    EXPECT_EQ(p["v.nb_read_frames"], std::to_string(kSlots * c.codedRate / 10));
    EXPECT_EQ(p["a.codec_name"], "mp2");
    EXPECT_EQ(p["a.sample_rate"], "44100");
    EXPECT_EQ(p["a.channels"], "2");
    // ASF packets have one fixed size: the last one is padded, whatever the rate.
    const double padding = c.container == Container::kAsf ? kAsfPacketSize : 0;
    const double kbps = (sink.bytes.size() - padding) * 8.0 / (kSlots / 10.0) / 1000;
    EXPECT_NEAR(kbps, 596, 596 * 0.2) << "video 500 + audio 96 kbit/s";
  }
}

TEST(VidgrabFile, AudioOnly) {
  if (!HaveFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
  for (Container container : {Container::kAvi, Container::kAsf, Container::kMpeg}) {
    FileSpec spec;
    spec.container = container;
    spec.video = false;
    MemorySink sink;
    auto file = RecordingFile::Create(spec, &sink);
    ASSERT_TRUE(file && file->Begin());
    std::vector<int16_t> sound(44100 * 2, 1000);
    ASSERT_TRUE(file->AddAudio(sound.data(), 44100));
    ASSERT_TRUE(file->Finish());
    auto p = Probe(sink.bytes, container == Container::kAvi ? "avi" : container == Container::kAsf ? "wmv" : "mpg");
    EXPECT_EQ(p.count("v.width"), 0u);
    EXPECT_EQ(p["a.sample_rate"], "44100");
  }
}

TEST(VidgrabFile, RefusesWhatCannotBeRecordedAndReportsWriteErrors) {
  MemorySink sink;
  FileSpec spec;
  spec.width = 0;
  spec.height = 64;
  EXPECT_FALSE(RecordingFile::Create(spec, &sink));
  spec.width = 64;
  spec.frameRate = 0;
  EXPECT_FALSE(RecordingFile::Create(spec, &sink));
  spec.frameRate = 15;
  EXPECT_FALSE(RecordingFile::Create(spec, nullptr));

  for (Container container : {Container::kAvi, Container::kAsf, Container::kMpeg}) {
    MemorySink full;
    full.failAt = 20000;  // the disk fills during the first frames
    spec.container = container;
    auto file = RecordingFile::Create(spec, &full);
    ASSERT_TRUE(file);
    bool failed = !file->Begin();
    for (int slot = 0; slot < 20 && !failed; ++slot) failed = !file->AddFrame(slot, Frame(64, 64, slot).data());
    if (!failed) failed = !file->Finish();
    EXPECT_TRUE(failed) << int(container);
  }
}
