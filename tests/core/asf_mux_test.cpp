// The ASF layout the writer produces, read back byte by byte: header figures, fixed-size
// packets whose payloads put every sample back together with its time, and the index; and
// the RGB to I420 conversion of its video frames.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "peers/asf_writer/asf_mux.h"
#include "peers/asf_writer/video_frame.h"

namespace {

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
  return v;
}
uint64_t Le64(const std::vector<uint8_t>& b, size_t at) {
  return Le(b, at, 4) | uint64_t(Le(b, at + 4, 4)) << 32;
}

// The first four bytes of an object's GUID identify it well enough here.
constexpr uint32_t kHeader = 0x75B22630, kFileProps = 0x8CABDCA1, kStreamProps = 0xB7DC0791,
                   kExtension = 0x5FBF03B5, kData = 0x75B22636, kIndex = 0x33000890;

AsfStreamSpec Audio(uint8_t number) {
  AsfStreamSpec s;
  s.number = number;
  s.bitrate = 1411200;
  const uint8_t wave[18] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
  s.format.assign(wave, wave + 18);
  return s;
}

AsfStreamSpec Video(uint8_t number, int32_t width, int32_t height) {
  AsfStreamSpec s;
  s.number = number;
  s.video = true;
  s.avgTimePerFrame = 666666;
  s.format.assign(40, 0);
  std::memcpy(&s.format[0], "\x28\0\0\0", 4);
  for (int i = 0; i < 4; ++i) {
    s.format[4 + i] = static_cast<uint8_t>(width >> (8 * i));
    s.format[8 + i] = static_cast<uint8_t>(height >> (8 * i));
  }
  return s;
}

struct Object {
  int stream;
  std::vector<uint8_t> data;
  uint32_t timeMs;
  bool key;
};

// Reads a finished file the way a demuxer does and gives back its media objects.
struct ParsedFile {
  uint64_t fileSize = 0, packets = 0, playDuration = 0;
  uint32_t headerObjects = 0, streams = 0, widthOfVideo = 0;
  uint64_t indexEntries = 0, indexInterval = 0;
  std::vector<Object> objects;
};

ParsedFile ParseFile(const std::vector<uint8_t>& f) {
  ParsedFile p;
  EXPECT_EQ(Le(f, 0, 4), kHeader);
  const uint64_t headerSize = Le64(f, 16);
  p.headerObjects = Le(f, 24, 4);
  size_t at = 30;
  while (at < headerSize) {
    const uint32_t id = Le(f, at, 4);
    const uint64_t size = Le64(f, at + 16);
    if (id == kFileProps) {
      p.fileSize = Le64(f, at + 40);
      p.packets = Le64(f, at + 56);
      p.playDuration = Le64(f, at + 64);
      EXPECT_EQ(Le(f, at + 92, 4), kAsfPacketSize);  // minimum packet size
      EXPECT_EQ(Le(f, at + 96, 4), kAsfPacketSize);  // maximum
    } else if (id == kStreamProps) {
      ++p.streams;
      if (Le(f, at + 24, 4) == 0xBC19EFC0) p.widthOfVideo = Le(f, at + 78, 4);
    } else {
      EXPECT_EQ(id, kExtension);
    }
    at += size;
  }
  EXPECT_EQ(at, headerSize);
  EXPECT_EQ(Le(f, at, 4), kData);
  const uint64_t dataSize = Le64(f, at + 16);
  EXPECT_EQ(Le64(f, at + 40), p.packets);
  EXPECT_EQ(dataSize, 50 + p.packets * kAsfPacketSize);
  std::map<int, Object> open;  // per stream: the object being put together
  std::map<int, uint8_t> objectNumbers;
  size_t packet = at + 50;
  for (uint64_t n = 0; n < p.packets; ++n, packet += kAsfPacketSize) {
    EXPECT_EQ(f.at(packet), 0x82);
    EXPECT_EQ(f.at(packet + 3), 0x11);
    EXPECT_EQ(f.at(packet + 4), 0x5D);
    const uint32_t padding = Le(f, packet + 5, 2);
    const int payloads = f.at(packet + 13) & 0x3F;
    size_t q = packet + 14;
    for (int i = 0; i < payloads; ++i) {
      const int stream = f.at(q) & 0x7F;
      const bool key = f.at(q) & 0x80;
      const uint8_t number = f.at(q + 1);
      const uint32_t offset = Le(f, q + 2, 4);
      EXPECT_EQ(f.at(q + 6), 8);
      const uint32_t objectSize = Le(f, q + 7, 4);
      const uint32_t time = Le(f, q + 11, 4);
      const uint32_t length = Le(f, q + 15, 2);
      Object& o = open[stream];
      if (offset == 0) {
        if (objectNumbers.count(stream)) EXPECT_EQ(number, uint8_t(objectNumbers[stream] + 1));
        objectNumbers[stream] = number;
        o = {stream, {}, time, key};
      }
      EXPECT_EQ(offset, o.data.size());
      o.data.insert(o.data.end(), f.begin() + q + 17, f.begin() + q + 17 + length);
      if (o.data.size() == objectSize) p.objects.push_back(o);
      q += 17 + length;
    }
    EXPECT_EQ(q + padding, packet + kAsfPacketSize);
  }
  if (packet < f.size()) {
    EXPECT_EQ(Le(f, packet, 4), kIndex);
    p.indexInterval = Le64(f, packet + 40);
    p.indexEntries = Le(f, packet + 52, 4);
    EXPECT_EQ(packet + Le64(f, packet + 16), f.size());
  }
  return p;
}

class AsfMuxTest : public ::testing::Test {
 protected:
  AsfMux::Sink Sink() {
    return [this](const uint8_t* d, size_t n) {
      if (failAfter_ >= 0 && file_.size() + n > size_t(failAfter_)) return false;
      file_.insert(file_.end(), d, d + n);
      return true;
    };
  }
  // Writes the final header over the first bytes, as the writer does when it stops.
  void Finish(AsfMux& mux) {
    ASSERT_TRUE(mux.End());
    const std::vector<uint8_t> header = mux.Header();
    ASSERT_EQ(header.size(), headerSize_);
    std::copy(header.begin(), header.end(), file_.begin());
  }

  const uint8_t id_[16] = {1, 2, 3, 4};
  std::vector<uint8_t> file_;
  size_t headerSize_ = 0;
  long failAfter_ = -1;
};

TEST_F(AsfMuxTest, PacketsCarryEverySampleWithItsTime) {
  AsfMux mux;
  ASSERT_TRUE(mux.Begin({Audio(1), Video(2, 320, 240)}, id_, 0, true, Sink()));
  headerSize_ = file_.size();
  std::vector<Object> sent;
  // Frames larger than a packet between audio samples smaller than one: the sizes vary enough
  // to cross packet bounds in every way.
  for (int i = 0; i < 20; ++i) {
    std::vector<uint8_t> frame(320 * 240 * 3 / 2 + i * 7);
    for (size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<uint8_t>(k * 31 + i);
    const int64_t t = i * 666666LL;
    ASSERT_TRUE(mux.Add(1, frame.data(), uint32_t(frame.size()), t, 666666, true));
    sent.push_back({2, frame, uint32_t(t / 10000), true});
    std::vector<uint8_t> pcm(1000 + 3 * i, static_cast<uint8_t>(i));
    ASSERT_TRUE(mux.Add(0, pcm.data(), uint32_t(pcm.size()), t + 1000, 0, false));
    sent.push_back({1, pcm, uint32_t((t + 1000) / 10000), false});
  }
  ASSERT_TRUE(mux.Add(0, nullptr, 0, 0, 0, false));  // nothing to write is not an error
  Finish(mux);

  const ParsedFile p = ParseFile(file_);
  EXPECT_EQ(p.headerObjects, 4u);
  EXPECT_EQ(p.streams, 2u);
  EXPECT_EQ(p.widthOfVideo, 320u);
  EXPECT_EQ(p.fileSize, file_.size());
  EXPECT_EQ(p.packets, mux.Figures().packets);
  EXPECT_EQ(p.playDuration, 20 * 666666ull);
  EXPECT_EQ(p.indexEntries, 2u);  // 0 and 1 second of a 1.3-second file
  ASSERT_EQ(p.objects.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(p.objects[i].stream, sent[i].stream) << i;
    EXPECT_EQ(p.objects[i].timeMs, sent[i].timeMs) << i;
    EXPECT_EQ(p.objects[i].key, sent[i].key) << i;
    EXPECT_TRUE(p.objects[i].data == sent[i].data) << i;
  }
}

TEST_F(AsfMuxTest, AFileOfManyDaysGetsACoarserIndexNotMillionsOfEntries) {
  AsfMux mux;
  ASSERT_TRUE(mux.Begin({Video(5, 16, 16)}, id_, 0, true, Sink()));
  headerSize_ = file_.size();
  const std::vector<uint8_t> frame(384, 7);
  const int64_t day = 864000000000LL;
  ASSERT_TRUE(mux.Add(0, frame.data(), 384, 0, 1000000, true));
  ASSERT_TRUE(mux.Add(0, frame.data(), 384, 30 * day, 1000000, true));
  Finish(mux);
  const ParsedFile p = ParseFile(file_);
  EXPECT_LE(p.indexEntries, 86400u);
  EXPECT_EQ(p.indexInterval % 10000, 0u);
  EXPECT_GE(p.indexEntries * p.indexInterval, uint64_t(30 * day));  // the whole file is covered
}

TEST_F(AsfMuxTest, WithoutIndexTheFileEndsWithTheLastPacket) {
  AsfMux mux;
  ASSERT_TRUE(mux.Begin({Video(5, 16, 16)}, id_, 0, false, Sink()));
  headerSize_ = file_.size();
  const std::vector<uint8_t> frame(384, 7);
  ASSERT_TRUE(mux.Add(0, frame.data(), 384, -5, 1000000, true));  // a negative time counts as 0
  Finish(mux);
  const ParsedFile p = ParseFile(file_);
  EXPECT_EQ(p.packets, 1u);
  EXPECT_EQ(p.indexEntries, 0u);
  ASSERT_EQ(p.objects.size(), 1u);
  EXPECT_EQ(p.objects[0].timeMs, 0u);
  EXPECT_EQ(file_.size(), headerSize_ + kAsfPacketSize);
}

TEST_F(AsfMuxTest, RefusesBadStreamsAndStopsWhenWritingFails) {
  AsfStreamSpec shortFormat = Audio(1);
  shortFormat.format.resize(17);
  const std::vector<std::vector<AsfStreamSpec>> bad = {
      {}, {Audio(0)}, {Audio(128)}, {Audio(1), Video(1, 8, 8)}, {shortFormat}};
  for (const auto& streams : bad) {
    AsfMux mux;
    EXPECT_FALSE(mux.Begin(streams, id_, 0, true, Sink()));
  }

  AsfMux mux;
  failAfter_ = 2000;  // the header fits, the first packet does not
  ASSERT_TRUE(mux.Begin({Audio(1)}, id_, 0, true, Sink()));
  std::vector<uint8_t> pcm(100000, 1);
  EXPECT_FALSE(mux.Add(0, pcm.data(), uint32_t(pcm.size()), 0, 0, true));
  EXPECT_TRUE(mux.Failed());
  EXPECT_FALSE(mux.Add(0, pcm.data(), 10, 0, 0, true));
}

// ------------------------------------------------------------------------------- video frames

TEST(VideoFrame, ConvertsColoursWithBt601Coefficients) {
  const struct {
    uint8_t b, g, r;
    uint8_t y, u, v;
  } cases[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128},
               {0, 0, 255, 82, 90, 240},      {255, 0, 0, 41, 240, 110}};
  for (const auto& c : cases) {
    std::vector<uint8_t> rgb(DibStride(2, 24) * 2);
    for (int p = 0; p < 2; ++p)
      for (int x = 0; x < 2; ++x) {
        uint8_t* px = &rgb[p * DibStride(2, 24) + 3 * x];
        px[0] = c.b, px[1] = c.g, px[2] = c.r;
      }
    std::vector<uint8_t> yuv(I420Size(2, 2));
    ASSERT_TRUE(RgbToI420(rgb.data(), 2, 2, 24, yuv.data()));
    EXPECT_EQ(yuv, (std::vector<uint8_t>{c.y, c.y, c.y, c.y, c.u, c.v}));
  }
}

TEST(VideoFrame, WritesTheTopRowFirstWhateverTheDibOrder) {
  // 3 x 3 at 32 bits: the bottom-up DIB's first row is the picture's bottom row.
  const int w = 3, h = 3;
  std::vector<uint8_t> dib(DibStride(w, 32) * h, 0);
  for (int x = 0; x < w; ++x) dib[4 * x] = dib[4 * x + 1] = dib[4 * x + 2] = 255;  // bottom: white
  std::vector<uint8_t> yuv(I420Size(w, h));
  EXPECT_EQ(yuv.size(), 9u + 2 * 4);
  ASSERT_TRUE(RgbToI420(dib.data(), w, h, 32, yuv.data()));
  EXPECT_EQ(yuv[0], 16);       // top row black
  EXPECT_EQ(yuv[6], 235);      // bottom row white
  ASSERT_TRUE(RgbToI420(dib.data(), w, -h, 32, yuv.data()));  // a top-down DIB
  EXPECT_EQ(yuv[0], 235);
  EXPECT_EQ(yuv[6], 16);
  EXPECT_EQ(DibStride(3, 24), 12u);  // rows padded to four bytes
  EXPECT_FALSE(RgbToI420(dib.data(), w, h, 16, yuv.data()));
  EXPECT_FALSE(RgbToI420(dib.data(), 0, h, 24, yuv.data()));
}

}  // namespace
