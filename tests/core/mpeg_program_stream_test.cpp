// Program streams of the MPEG stand-ins: packing, time stamps, shifting a stream's timeline
// for an appended segment, finding where an existing file's stream ends; and ffprobe's view
// of a muxed stream when ffprobe is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "peers/codec/mpeg2_video.h"
#include "peers/mpeg/program_stream.h"
#include "peers/mpeg/ps_retimer.h"
#include "tests/core/ffmpeg_run.h"

using namespace mpeg;

namespace {

// One pack, system header or PES packet found in a muxed stream: the byte after its 00 00 01
// prefix, where it starts and how long it is. scr90 and pts90 stay -1 when the unit carries no
// such clock, so later loops test them with >= 0.
struct Unit {
  uint8_t id;
  size_t offset, size;
  int64_t scr90 = -1;  // packs
  int64_t pts90 = -1;  // PES packets with a PTS
  uint8_t substream = 0;
};

// Splits a whole program stream into units; fails the test on anything else.
std::vector<Unit> Units(const std::vector<uint8_t>& s) {
  std::vector<Unit> units;
  size_t pos = 0;
  while (pos < s.size()) {
    // A length that is not positive, or one that runs past the end, means no whole unit starts
    // here; the loop reports it and stops, and the caller still gets the units found before it.
    const long long length = ProgramStreamUnitLength(&s[pos], s.size() - pos);
    if (length <= 0 || pos + static_cast<size_t>(length) > s.size()) {
      ADD_FAILURE() << "no unit at " << pos;
      break;
    }
    Unit u{s[pos + 3], pos, static_cast<size_t>(length)};
    uint64_t scr27;
    // ReadPackScr gives the 27 MHz clock, and dividing by 300 brings it to the 90 kHz base of a
    // PTS so the two can be compared; one hour, 27000000 * 3600, becomes 324000000.
    if (u.id == kPackStartCode && ReadPackScr(&s[pos], u.size, &scr27)) u.scr90 = static_cast<int64_t>(scr27 / 300);
    // Byte 7 of a PES header flags a PTS in its top bit. The PTS field starts at byte 9, after the
    // start code, the two length bytes, the two flag bytes and the header-length byte.
    if ((u.id == kVideoStreamId || u.id == kPrivateStream1) && (s[pos + 7] & 0x80))
      u.pts90 = static_cast<int64_t>(GetTimeStamp(&s[pos + 9]));
    // The LPCM sub-stream id is the first payload byte, which follows the s[pos + 8] optional
    // header bytes that begin at byte 9.
    if (u.id == kPrivateStream1) u.substream = s[pos + 9 + s[pos + 8]];
    units.push_back(u);
    pos += static_cast<size_t>(length);
  }
  return units;
}

// A stream of frames video pictures (sizes vary) at rate and audio at 44.1 kHz stereo.
std::vector<uint8_t> Mux(int frames, int rate, int64_t start_100ns = 0) {
  ProgramStreamMuxer mux;
  AudioFormat audio{44100, 2};
  mux.Reset(true, &audio);
  std::vector<uint8_t> out;
  std::mt19937 rng(5);
  // Frame time in 100 ns units: a rate of 15 gives 666666.
  const int64_t frame_time = 10000000 / rate;
  for (int f = 0; f < frames; ++f) {
    // Sizes range from 500 to 9499 bytes, drawn from a fixed seed so every run muxes the same
    // stream. Each picture is filled with its frame index.
    std::vector<uint8_t> picture(500 + rng() % 9000, static_cast<uint8_t>(f));
    mux.AddVideo(picture.data(), picture.size(), start_100ns + f * frame_time, &out);
    // One frame's worth of 16-bit stereo samples, at 4 bytes a sample frame: at 15 frames a second
    // this is 11760 bytes, or 2940 sample frames.
    std::vector<uint8_t> samples(44100 * 4 / rate, 0x11);
    mux.AddAudio(samples.data(), samples.size(), start_100ns + f * frame_time, &out);
  }
  return out;
}

}  // namespace

TEST(ProgramStream, PackHeaderCarriesTheClockOver33Bits) {
  // The values include the ends of the range and a carry out of the part below 300. The last value
  // is the largest clock the field can hold: the 33-bit maximum times 300, plus 299.
  const uint64_t values[] = {0, 1, 299, 300, 27000000ull * 3600, ((uint64_t{1} << 33) - 1) * 300 + 299};
  for (uint64_t scr : values) {
    std::vector<uint8_t> out;
    WritePackHeader(scr, kMuxRate, &out);
    ASSERT_EQ(14u, out.size());
    EXPECT_TRUE(StartsWithPack(out.data(), out.size()));
    uint64_t back = 0;
    ASSERT_TRUE(ReadPackScr(out.data(), out.size(), &back));
    EXPECT_EQ(scr, back);
    // A bare pack header is a whole unit of 14 bytes, with no stuffing.
    EXPECT_EQ(14, ProgramStreamUnitLength(out.data(), out.size()));
  }
  // A pack as in the standard's example: SCR 0, mux rate 1.
  std::vector<uint8_t> zero;
  WritePackHeader(0, 1, &zero);
  const std::vector<uint8_t> expected = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 7, 0xF8};
  EXPECT_EQ(expected, zero);
}

TEST(ProgramStream, TimeStampFieldRoundTrips) {
  for (uint64_t ts : {uint64_t{0}, uint64_t{1}, uint64_t{90000}, (uint64_t{1} << 32) + 12345,
                      (uint64_t{1} << 33) - 1}) {
    uint8_t f[5];
    // With a prefix of 2, the masked first byte holds 0010 in its top nibble and the marker in its
    // lowest bit.
    PutTimeStamp(2, ts, f);
    EXPECT_EQ(0x21, f[0] & 0xF1);  // prefix 0010 and the marker
    // The second and third parts of the 33-bit value each end in a marker bit as well.
    EXPECT_EQ(1, f[2] & 1);
    EXPECT_EQ(1, f[4] & 1);
    EXPECT_EQ(ts, GetTimeStamp(f));
  }
}

TEST(ProgramStream, MuxerWritesPacksOfOnePesPacketWithTimeStamps) {
  const std::vector<uint8_t> s = Mux(10, 15);
  const std::vector<Unit> units = Units(s);
  // Ten pictures plus their audio must give more than 20 units, counting packs, PES packets and
  // the system header.
  ASSERT_GT(units.size(), 20u);
  EXPECT_EQ(kPackStartCode, units[0].id);
  EXPECT_EQ(kSystemHeaderCode, units[1].id);
  int64_t last_scr = -1;
  int video_pts = 0, audio_packets = 0;
  size_t pack_bytes = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    const Unit& u = units[i];
    if (u.id == kPackStartCode) {
      EXPECT_GE(u.scr90, last_scr);  // the clock never goes back
      last_scr = u.scr90;
      // pack_bytes adds up a pack and the units that follow it, and is checked only when the next
      // pack begins, so the final pack goes unchecked.
      if (pack_bytes) EXPECT_LE(pack_bytes, ProgramStreamMuxer::kPackSize);
      pack_bytes = u.size;
      continue;
    }
    pack_bytes += u.size;
    if (u.id == kVideoStreamId && u.pts90 >= 0) {
      // Frame n at n / 15 s, behind the fixed presentation delay.
      EXPECT_EQ(kPresentationDelay90k + video_pts * 6000, u.pts90);
      // A PES unit has scr90 -1, so its PTS is compared with the clock of the pack it sits in.
      EXPECT_LE(u.scr90 < 0 ? last_scr : u.scr90, u.pts90);
      ++video_pts;
    }
    if (u.id == kPrivateStream1) {
      EXPECT_EQ(kLpcmSubstream, u.substream);
      // Whole sample frames after the 7 bytes of LPCM sub-stream header.
      const size_t payload = u.size - 9 - s[u.offset + 8] - 7;
      // A 16-bit stereo sample frame is 4 bytes, so no sample frame may be split across packets.
      EXPECT_EQ(0u, payload % 4);
      // 44.1 kHz (index 2), two channels, dynamic range control off.
      EXPECT_EQ(0x21, s[u.offset + 9 + 5 + 5]);
      EXPECT_EQ(0x80, s[u.offset + 9 + 5 + 6]);
      EXPECT_GE(u.pts90, kPresentationDelay90k);
      ++audio_packets;
    }
  }
  EXPECT_EQ(10, video_pts);
  // More than one audio packet can come from a single frame's samples, so the count only has a
  // lower bound.
  EXPECT_GT(audio_packets, 10);
}

TEST(ProgramStream, AudioOfAnUnsupportedRateIsLeftOut) {
  ProgramStreamMuxer mux;
  AudioFormat odd{22050, 2};
  mux.Reset(true, &odd);
  std::vector<uint8_t> out;
  const std::vector<uint8_t> samples(4000, 1);
  mux.AddAudio(samples.data(), samples.size(), 0, &out);
  // Nothing at all is written, not even a pack header.
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(-1, LpcmRateIndex(22050));
  EXPECT_EQ(2, LpcmRateIndex(44100));
  uint8_t swapped[4];
  const uint8_t le[4] = {0x34, 0x12, 0xCD, 0xAB};
  // Each 16-bit pair is swapped: 34 12 becomes 12 34. The count is in bytes.
  SwapBytes16(le, swapped, 4);
  EXPECT_EQ(0x12, swapped[0]);
  EXPECT_EQ(0xAB, swapped[2]);
}

TEST(ProgramStream, RetimerShiftsEveryClockInPiecesOfAnySize) {
  const std::vector<uint8_t> s = Mux(8, 10);
  // The offset is in 90 kHz ticks, since it is added directly to scr90 and pts90.
  const int64_t offset = 12345678;
  // Pieces of 1 and 7 bytes split headers and time stamp fields across Feed calls, while s.size()
  // feeds the whole stream in a single call.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{2048}, s.size()}) {
    SCOPED_TRACE(piece);
    ProgramStreamRetimer retimer(offset);
    std::vector<uint8_t> out;
    for (size_t pos = 0; pos < s.size(); pos += piece)
      retimer.Feed(&s[pos], std::min(piece, s.size() - pos), &out);
    // Finish writes out whatever the retimer still holds from an unfinished unit.
    retimer.Finish(&out);
    // Fields are rewritten in place, so every unit keeps its size and the output keeps the input's
    // length.
    ASSERT_EQ(s.size(), out.size());
    const std::vector<Unit> a = Units(s), b = Units(out);
    ASSERT_EQ(a.size(), b.size());
    int64_t max_scr = -1;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].size, b[i].size);
      if (a[i].scr90 >= 0) EXPECT_EQ(a[i].scr90 + offset, b[i].scr90);
      if (a[i].pts90 >= 0) EXPECT_EQ(a[i].pts90 + offset, b[i].pts90);
      max_scr = std::max(max_scr, b[i].scr90);
      // Payloads are untouched.
      if (a[i].id == kVideoStreamId || a[i].id == kPrivateStream1)
        EXPECT_TRUE(std::equal(s.begin() + a[i].offset + 9 + s[a[i].offset + 8],
                               s.begin() + a[i].offset + a[i].size,
                               out.begin() + b[i].offset + 9 + out[b[i].offset + 8]));
    }
    // LastScr90 reports the largest shifted pack clock.
    EXPECT_EQ(max_scr, retimer.LastScr90());
  }
  // Without an offset the bytes pass unchanged; stray bytes pass too.
  std::vector<uint8_t> odd = {9, 9, 0, 0};
  odd.insert(odd.end(), s.begin(), s.end());
  ProgramStreamRetimer same;
  std::vector<uint8_t> out;
  same.Feed(odd.data(), odd.size(), &out);
  same.Finish(&out);
  EXPECT_EQ(odd, out);
}

TEST(ProgramStream, TailScanFindsTheEndOfTheStream) {
  std::vector<uint8_t> s = Mux(6, 10);
  // body marks where the muxed units end and the end pack, 14 bytes, begins.
  const size_t body = s.size();
  // 90000 * 300 * 7 on the 27 MHz clock is 7 s, read back as 630000 on the 90 kHz clock.
  WritePackHeader(uint64_t{90000} * 300 * 7, kMuxRate, &s);  // end pack at 7 s
  WriteProgramEnd(&s);

  struct Case {
    const char* name;
    size_t from;  // the tail starts here
    size_t cut;   // bytes cut off the end
    bool found;
    // For a complete stream, this is the offset of the 4-byte end code after the end pack, where
    // an appended segment would start.
    size_t append_at;  // counted from the file's start
    // When this is -1, the end time is not checked for the case.
    int64_t end90;
  } cases[] = {
      {"whole file, end code", 0, 0, true, body + 14, 90000 * 7},
      {"tail starting inside a packet", 1000, 0, true, body + 14, 90000 * 7},
      {"no end code", 0, 4, true, body + 14, 90000 * 7},
      {"cut inside the end pack", 0, 10, true, body, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tail starts c.from bytes in and ends c.cut bytes early. A cut of 10 leaves only the
    // first 4 bytes of the end pack, so the scan falls back to the last whole unit and appends at
    // body.
    const StreamTail t = ScanProgramStreamTail(s.data() + c.from, s.size() - c.from - c.cut);
    EXPECT_EQ(c.found, t.found);
    // append_at is counted from the start of the tail, so from is added back to compare it with a
    // file offset.
    EXPECT_EQ(c.append_at, t.append_at + c.from);
    if (c.end90 >= 0) EXPECT_EQ(c.end90, t.end90);
  }
  // The last full pack's clock when the end pack is cut off.
  const std::vector<Unit> units = Units(std::vector<uint8_t>(s.begin(), s.begin() + body));
  int64_t last = -1;
  for (const Unit& u : units) last = std::max(last, u.scr90);
  // With the end pack cut short, end90 is the largest clock of the packs in body.
  EXPECT_EQ(last, ScanProgramStreamTail(s.data(), s.size() - 10).end90);

  const std::vector<uint8_t> text(5000, 'x');
  EXPECT_FALSE(ScanProgramStreamTail(text.data(), text.size()).found);
  EXPECT_FALSE(StartsWithPack(text.data(), text.size()));
  // An empty or null buffer gives a tail with nothing found.
  EXPECT_FALSE(ScanProgramStreamTail(nullptr, 0).found);
}

// A video stream and LPCM audio muxed into a file as the multiplexer and sink write it:
// ffprobe sees both streams, the size, the rate and the frame count.
TEST(ProgramStreamFfprobe, SeesVideoAndLpcmAudio) {
  if (!testing_ffmpeg::ProbeInstalled()) GTEST_SKIP() << "ffprobe is not installed";
  const int w = 160, h = 96, frames = 30;
  SequenceInfo info;
  info.width = w;
  info.height = h;
  // 10000000 / 15 is 666666 in 100 ns units, the 15 frames a second that ffprobe must report as
  // 15/1.
  info.rate = ChooseFrameRate(10000000 / 15);
  info.bit_rate = 1000000;
  YuvPicture picture;
  ASSERT_TRUE(picture.Allocate(w, h));
  ProgramStreamMuxer mux;
  AudioFormat audio{44100, 2};
  mux.Reset(true, &audio);
  std::vector<uint8_t> file;
  // 11760 bytes of 16-bit stereo silence per picture, one picture's length at 44.1 kHz.
  const std::vector<uint8_t> samples(44100 * 4 / 15, 0);
  for (int f = 0; f < frames; ++f) {
    std::fill(picture.y.begin(), picture.y.end(), static_cast<uint8_t>(16 + f * 5));
    std::vector<uint8_t> coded;
    // A sequence header and GOP go before each picture, so each picture can be decoded on its own.
    WriteSequenceAndGop(info, f, &coded);
    WriteIntraPicture(picture, 4, &coded);
    // 666666 in 100 ns units is 1/15 s per frame.
    mux.AddVideo(coded.data(), coded.size(), f * 666666, &file);
    mux.AddAudio(samples.data(), samples.size(), f * 666666, &file);
  }
  // 2 * 27000000 on the 27 MHz clock is 2 s, the end of 30 frames at 15 frames a second.
  WritePackHeader(uint64_t{2} * 27000000, kMuxRate, &file);
  WriteProgramEnd(&file);

  testing_ffmpeg::ScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/a.mpg", report = dir.path() + "/r.txt";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // ffprobe reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                               static_cast<std::streamsize>(file.size()));
  const std::string command =
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels "
      "-of default=nw=1 " + path + " >" + report + " 2>&1";
  // Both ffprobe's output and its errors go to the report file, so the report is shown if the run
  // fails.
  const int rc = std::system(command.c_str());
  std::ifstream r(report);
  const std::string text((std::istreambuf_iterator<char>(r)), std::istreambuf_iterator<char>());
  ASSERT_EQ(0, rc) << text;
  for (const char* line : {"codec_name=mpeg2video", "width=160", "height=96", "r_frame_rate=15/1",
                           "nb_read_frames=30", "codec_name=pcm_dvd", "sample_rate=44100", "channels=2"})
    EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
  // "rror" matches both "Error" and "error".
  EXPECT_EQ(std::string::npos, text.find("rror")) << text;
}
