#include "peers/wave_capture/capture_format.h"

#include <gtest/gtest.h>

namespace {

using wavecap::Buffers;
using wavecap::PcmCheck;
using wavecap::PcmFormat;

TEST(WaveCaptureFormat, ConsistentPcmIsTakenAndEveryInconsistencyNamed) {
  struct Case {
    const char* what;
    PcmFormat f;
    PcmCheck want;
  };
  PcmFormat cd = wavecap::MakePcm(2, 44100, 16);
  EXPECT_EQ(4, cd.block_align);
  EXPECT_EQ(176400u, cd.avg_bytes);
  auto with = [&](auto change) {
    PcmFormat f = cd;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"44.1 kHz stereo", cd, PcmCheck::kOk},
      {"8 kHz mono 8-bit", wavecap::MakePcm(1, 8000, 8), PcmCheck::kOk},
      {"48 kHz", wavecap::MakePcm(2, 48000, 16), PcmCheck::kOk},
      // The request of the audio source setup: 128 bits, align 32, 1411200 bytes/s.
      {"128-bit request", with([](PcmFormat& f) { f.avg_bytes = 1411200; f.block_align = 32; f.bits = 128; }),
       PcmCheck::kBits},
      {"align 32 only", with([](PcmFormat& f) { f.block_align = 32; }), PcmCheck::kBlockAlign},
      {"avg bytes off", with([](PcmFormat& f) { f.avg_bytes = 1411200; }), PcmCheck::kAvgBytes},
      {"float tag", with([](PcmFormat& f) { f.tag = 3; }), PcmCheck::kNotPcm},
      {"no channels", with([](PcmFormat& f) { f.channels = 0; }), PcmCheck::kChannels},
      {"6 channels", wavecap::MakePcm(6, 44100, 16), PcmCheck::kChannels},
      {"24-bit", wavecap::MakePcm(2, 44100, 24), PcmCheck::kBits},
      {"96 kHz", wavecap::MakePcm(2, 96000, 16), PcmCheck::kRate},
      {"0 Hz", wavecap::MakePcm(2, 0, 16), PcmCheck::kRate},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, wavecap::CheckPcm(c.f)) << c.what;
  EXPECT_STRNE("", wavecap::Describe(PcmCheck::kAvgBytes));
}

TEST(WaveCaptureFormat, SuggestionsAreHonouredAndMinusOneIsTheFiltersChoice) {
  const PcmFormat cd = wavecap::MakePcm(2, 44100, 16);
  const Buffers none;  // downstream states nothing
  struct Case {
    const char* what;
    Buffers suggested, downstream, want;
  };
  const Case cases[] = {
      {"all filter's choice", {-1, -1, -1, -1}, none, {8, 17640, 1, 0}},
      {"recording graph's size only", {-1, 37500, -1, -1}, none, {8, 37500, 1, 0}},
      {"source setup's request", {6, 70560, 32, 0}, none, {6, 70560, 32, 0}},
      {"size rounded down to whole blocks", {2, 1001, -1, -1}, none, {2, 1000, 1, 0}},
      {"size below one block", {2, 3, -1, -1}, none, {2, 4, 1, 0}},
      {"downstream's alignment and prefix kept", {-1, -1, -1, -1}, {1, 0, 16, 8}, {8, 17640, 16, 8}},
      {"downstream's larger buffers kept", {-1, -1, -1, -1}, {12, 40000, 1, 0}, {12, 40000, 1, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(wavecap::SuggestionValid(c.suggested)) << c.what;
    Buffers b = wavecap::PlanBuffers(c.suggested, cd, c.downstream);
    EXPECT_EQ(c.want.count, b.count) << c.what;
    EXPECT_EQ(c.want.size, b.size) << c.what;
    EXPECT_EQ(c.want.align, b.align) << c.what;
    EXPECT_EQ(c.want.prefix, b.prefix) << c.what;
  }
}

TEST(WaveCaptureFormat, UnusableSuggestionsAreRefused) {
  const Buffers bad[] = {{0, -1, -1, -1}, {-2, -1, -1, -1}, {-1, 0, -1, -1},
                         {-1, 9 * 1024 * 1024, -1, -1}, {-1, -1, 3, -1}, {-1, -1, 0, -1},
                         {-1, -1, -1, -5}};
  for (const Buffers& b : bad)
    EXPECT_FALSE(wavecap::SuggestionValid(b)) << b.count << " " << b.size << " " << b.align << " " << b.prefix;
}

TEST(WaveCaptureFormat, DeviceBuffersCoverASecond) {
  const PcmFormat cd = wavecap::MakePcm(2, 44100, 16);
  EXPECT_EQ(10, wavecap::DeviceBufferCount(17640, cd));
  EXPECT_EQ(5, wavecap::DeviceBufferCount(37500, cd));
  EXPECT_EQ(4, wavecap::DeviceBufferCount(176400 * 3, cd));
  EXPECT_EQ(64, wavecap::DeviceBufferCount(4, cd));
  EXPECT_EQ(10000000, wavecap::Duration(176400, cd));
  EXPECT_EQ(2125850, wavecap::Duration(37500, cd));
}

TEST(WaveCaptureFormat, BuffersAreTimedByArrivalAndLaidEndToEnd) {
  const int64_t ms = 10000;
  wavecap::ArrivalTimeline t(200 * ms);
  // The device starts late (1.2 s), then delivers 100 ms buffers with jitter.
  auto a = t.Next(1300 * ms, 100 * ms);
  EXPECT_EQ(1200 * ms, a.start);
  EXPECT_EQ(1300 * ms, a.stop);
  EXPECT_TRUE(a.discontinuity);
  auto b = t.Next(1430 * ms, 100 * ms);  // late by 30 ms: still end to end
  EXPECT_EQ(1300 * ms, b.start);
  EXPECT_FALSE(b.discontinuity);
  auto c = t.Next(1450 * ms, 100 * ms);  // early: never overlaps the previous one
  EXPECT_EQ(1400 * ms, c.start);
  EXPECT_EQ(1499 * ms, c.stop);  // and 1 % is left out: it cannot have ended after 1450
  // Audio lost: the next buffer arrives a second later and restarts at its own time.
  auto d = t.Next(2600 * ms, 100 * ms);
  EXPECT_EQ(2500 * ms, d.start);
  EXPECT_TRUE(d.discontinuity);
  // A restart never goes back in time.
  t.Restart();
  auto e = t.Next(2550 * ms, 100 * ms);
  EXPECT_EQ(2600 * ms, e.start);
  EXPECT_TRUE(e.discontinuity);
}

TEST(WaveCaptureFormat, BuffersHandedOverTogetherKeepTheirTimesAndWhatPrecedesTheStartIsCut) {
  const int64_t ms = 10000;
  struct Case {
    const char* what;
    int64_t arrival, began;  // began: as the caller puts it (kUnknown: by arrival alone)
    int64_t start, stop, cut;
  } cases[] = {
      // The device started 50 ms before the graph ran: those 50 ms are left out.
      {"recorded partly before the start", 50 * ms, wavecap::ArrivalTimeline::kUnknown, 0, 50 * ms, 50 * ms},
      {"older than its arrival says", 400 * ms, -30 * ms, 0, 70 * ms, 30 * ms},
      // Handed over 300 ms late with newer buffers: it began before them, not at arrival - d.
      {"handed over late", 400 * ms, 0, 0, 100 * ms, 0},
      // A start later than the arrival allows is wrong: it cannot end after it arrived.
      {"said to begin too late", 400 * ms, 350 * ms, 300 * ms, 400 * ms, 0},
      {"all before the start", 300 * ms, -100 * ms, 0, 0, 100 * ms},
  };
  for (const Case& c : cases) {
    wavecap::ArrivalTimeline t(200 * ms);
    const auto span = t.Next(c.arrival, 100 * ms, c.began);
    EXPECT_EQ(c.start, span.start) << c.what;
    EXPECT_EQ(c.stop, span.stop) << c.what;
    EXPECT_EQ(c.cut, span.cut) << c.what;
  }
  // After a cut the next buffer follows on; after a buffer not delivered, the next one
  // keeps its own time, leaving the gap, even when handed over late.
  wavecap::ArrivalTimeline t(200 * ms);
  EXPECT_EQ(70 * ms, t.Next(100 * ms, 100 * ms, -30 * ms).stop);
  EXPECT_EQ(70 * ms, t.Next(190 * ms, 100 * ms, 70 * ms).start);
  t.Restart();
  const auto after_drop = t.Next(700 * ms, 100 * ms, 270 * ms);
  EXPECT_EQ(270 * ms, after_drop.start);
  EXPECT_TRUE(after_drop.discontinuity);

  // A device clock 1 % fast: laid end to end, the buffers would end ever later than they
  // arrive; a little of each is left out instead, so they stay with the clock.
  wavecap::ArrivalTimeline fast(200 * ms);
  int64_t cut = 0, last_stop = 0;
  for (int i = 1; i <= 600; ++i) {
    const auto span = fast.Next(i * 99 * ms, 100 * ms);
    EXPECT_LE(span.cut, 1 * ms);
    cut += span.cut;
    last_stop = span.stop;
  }
  EXPECT_LE(last_stop, 600 * 99 * ms + 10 * ms);
  EXPECT_GE(cut, 590 * ms);

  // 120 ppm fast for half an hour, cut in whole blocks of CD audio: the buffers still end
  // with the clock, and no more is left out than the clock asks for.
  const int64_t block = 226;  // 100-ns, one 4-byte block at 44100 Hz
  wavecap::ArrivalTimeline slightly(200 * ms, block);
  int64_t cut_blocks = 0, stop = 0, arrival = 0;
  for (int i = 1; i <= 18000; ++i) {
    arrival = i * (100 * ms - 120);
    const auto span = slightly.Next(arrival, 100 * ms);
    EXPECT_EQ(0, span.cut % block);
    cut_blocks += span.cut / block;
    stop = span.stop;
  }
  EXPECT_LE(stop - arrival, 5 * ms + block);
  EXPECT_NEAR(cut_blocks * block, 18000 * 120, 5 * ms + block);

  const PcmFormat cd = wavecap::MakePcm(2, 44100, 16);
  EXPECT_EQ(0u, wavecap::BytesCovering(0, cd));
  EXPECT_EQ(4u, wavecap::BytesCovering(1, cd));  // rounded up to a whole block
  EXPECT_EQ(176400u, wavecap::BytesCovering(1000 * ms, cd));
  EXPECT_EQ(8820u, wavecap::BytesCovering(50 * ms, cd));
}

}  // namespace
