#include "peers/codec/layer2_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "peers/codec/bit_writer.h"

namespace mpeg {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBands = 32;

// Quantisation classes: levels, bits a sample (or a group of three), grouped, and the
// signal-to-noise ratio a full-scale sine keeps.
struct QuantClass {
  int levels;
  int bits;
  bool grouped;
  float snr_db;
};
constexpr QuantClass kClasses[17] = {
    {3, 5, true, 7.00f},       {5, 7, true, 11.00f},      {7, 3, false, 16.00f},
    {9, 10, true, 20.84f},     {15, 4, false, 25.28f},    {31, 5, false, 31.59f},
    {63, 6, false, 37.75f},    {127, 7, false, 43.84f},   {255, 8, false, 49.89f},
    {511, 9, false, 55.93f},   {1023, 10, false, 61.96f}, {2047, 11, false, 67.98f},
    {4095, 12, false, 74.01f}, {8191, 13, false, 80.03f}, {16383, 14, false, 86.05f},
    {32767, 15, false, 92.01f}, {65535, 16, false, 98.01f}};

// The classes a sub-band's allocation index 1..2^nbal-1 selects, by group of sub-bands.
struct BandGroup {
  int nbal;
  int classes[15];
};
constexpr BandGroup kLow4 = {4, {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
constexpr BandGroup kMid4 = {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}};
constexpr BandGroup kMid3 = {3, {0, 1, 2, 3, 4, 5, 16}};
constexpr BandGroup kHigh2 = {2, {0, 1, 16}};
constexpr BandGroup kLowRate4 = {4, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
constexpr BandGroup kLowRate3 = {3, {0, 1, 3, 4, 5, 6, 7}};

// Allocation tables a and b (higher rates: 27 and 30 sub-bands), c and d (32 and 48 kbit/s a
// channel: 8 and 12 sub-bands).
constexpr int kSbLimit[4] = {27, 30, 8, 12};
const BandGroup& Group(int table, int sb) {
  if (table >= 2) return sb < 2 ? kLowRate4 : kLowRate3;
  if (sb < 3) return kLow4;
  if (sb < 11) return kMid4;
  if (sb < 23) return kMid3;
  return kHigh2;
}

constexpr int kStereoRates[] = {64, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr int kMonoRates[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192};
constexpr int kRateIndexKbps[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

int SampleRateCode(int rate) { return rate == 44100 ? 0 : rate == 48000 ? 1 : rate == 32000 ? 2 : -1; }

struct Tables {
  float window[512];        // analysis window with the sign of each 64-sample block
  float matrix[kBands][64];
  float scalefactor[63];
  Tables() {
    // The prototype low-pass: a root-raised-cosine of half a sub-band's width (roll-off 0.4),
    // 511 taps around sample 256, under a Kaiser window. Roll-off and window were chosen by
    // the error of ffmpeg's decoding (about -34 dB with the standard's synthesis window). Its
    // gain at 0 Hz is about 2, so that a full-scale sine in the middle of a sub-band gives
    // sub-band samples of about 1 and decodes at its own level.
    const double T = 64, beta = 0.4, kaiser = 7.0, level = 2 * 1.0125;
    auto i0 = [](double x) {
      double sum = 1, term = 1;
      for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
      }
      return sum;
    };
    double proto[512] = {};
    double gain = 0;
    for (int n = 1; n < 512; ++n) {
      const double t = (n - 256) / T;
      double h;
      if (n == 256) {
        h = 1 + beta * (4 / kPi - 1);
      } else if (std::fabs(std::fabs(t) - 1 / (4 * beta)) < 1e-9) {
        h = beta / std::sqrt(2.0) *
            ((1 + 2 / kPi) * std::sin(kPi / (4 * beta)) + (1 - 2 / kPi) * std::cos(kPi / (4 * beta)));
      } else {
        h = (std::sin(kPi * t * (1 - beta)) + 4 * beta * t * std::cos(kPi * t * (1 + beta))) /
            (kPi * t * (1 - (4 * beta * t) * (4 * beta * t)));
      }
      const double r = (n - 256) / 256.0;
      h *= i0(kaiser * std::sqrt(std::max(0.0, 1 - r * r))) / i0(kaiser);
      proto[n] = h;
      gain += h;
    }
    for (int n = 0; n < 512; ++n)
      window[n] = static_cast<float>(level * proto[n] / gain * (((n / 64) & 1) ? -1 : 1));
    for (int k = 0; k < kBands; ++k)
      for (int i = 0; i < 64; ++i) matrix[k][i] = static_cast<float>(std::cos((2 * k + 1) * (i - 16) * kPi / 64));
    for (int i = 0; i < 63; ++i) scalefactor[i] = static_cast<float>(2.0 * std::pow(2.0, -i / 3.0));
  }
};
const Tables& T() {
  static const Tables tables;
  return tables;
}

// The threshold of hearing (dB SPL) at f Hz, with full scale taken as 96 dB.
double HearingThreshold(double f) {
  const double k = std::max(f, 20.0) / 1000;
  return 3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) + 1e-3 * k * k * k * k;
}

// The smallest scale factor index whose factor covers peak (62 for silence).
int ScalefactorIndex(float peak) {
  const float* sf = T().scalefactor;
  int i = 0;
  while (i < 62 && sf[i + 1] >= peak) ++i;
  return i;
}

}  // namespace

bool Layer2Supported(int sample_rate, int channels) {
  return SampleRateCode(sample_rate) >= 0 && (channels == 1 || channels == 2);
}

int Layer2BitRate(int requested_bps, int channels) {
  const int* rates = channels == 1 ? kMonoRates : kStereoRates;
  int best = rates[0];
  for (int i = 0; i < 10; ++i)
    if (std::abs(rates[i] * 1000 - requested_bps) < std::abs(best * 1000 - requested_bps)) best = rates[i];
  return best * 1000;
}

bool Layer2Encoder::Configure(int sample_rate, int channels, int bit_rate_bps) {
  if (!Layer2Supported(sample_rate, channels)) return false;
  sample_rate_ = sample_rate;
  channels_ = channels;
  bit_rate_ = Layer2BitRate(bit_rate_bps, channels);
  const int per_channel = bit_rate_ / 1000 / channels;
  if (per_channel <= 48)
    table_ = sample_rate == 32000 ? 3 : 2;
  else if (per_channel <= 80 || sample_rate == 48000)
    table_ = 0;
  else
    table_ = 1;
  pending_ = 0;
  pad_rest_ = 0;
  frames_written_ = 0;
  for (int ch = 0; ch < 2; ++ch) {
    input_[ch].assign(kLayer2FrameSamples, 0.0f);
    history_[ch].assign(512, 0.0f);
  }
  return true;
}

void Layer2Encoder::Encode(const int16_t* samples, size_t frames, std::vector<uint8_t>* out) {
  if (channels_ == 0) return;
  for (size_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < channels_; ++ch) input_[ch][pending_] = samples[i * channels_ + ch] / 32768.0f;
    if (++pending_ == kLayer2FrameSamples) {
      EncodeFrame(out);
      pending_ = 0;
    }
  }
}

void Layer2Encoder::Flush(std::vector<uint8_t>* out) {
  if (channels_ == 0 || pending_ == 0) return;
  for (int ch = 0; ch < channels_; ++ch)
    std::fill(input_[ch].begin() + pending_, input_[ch].end(), 0.0f);
  EncodeFrame(out);
  pending_ = 0;
}

void Layer2Encoder::Analyse(int ch) {
  const Tables& t = T();
  float* x = history_[ch].data();
  const float* in = input_[ch].data();
  for (int slot = 0; slot < 36; ++slot) {
    std::memmove(x + 32, x, 480 * sizeof(float));
    for (int i = 0; i < 32; ++i) x[31 - i] = in[slot * 32 + i];
    float y[64];
    for (int i = 0; i < 64; ++i) {
      float sum = 0;
      for (int j = 0; j < 8; ++j) sum += t.window[i + 64 * j] * x[i + 64 * j];
      y[i] = sum;
    }
    for (int k = 0; k < kBands; ++k) {
      float sum = 0;
      for (int i = 0; i < 64; ++i) sum += t.matrix[k][i] * y[i];
      subband_[ch][slot][k] = sum;
    }
  }
}

void Layer2Encoder::EncodeFrame(std::vector<uint8_t>* out) {
  const Tables& t = T();
  for (int ch = 0; ch < channels_; ++ch) Analyse(ch);

  // Frame length: 144 * rate / sampling rate bytes, a padding byte now and then.
  const int whole = 144 * bit_rate_ / sample_rate_;
  pad_rest_ += (144 * bit_rate_) % sample_rate_;
  const bool padding = pad_rest_ >= sample_rate_;
  if (padding) pad_rest_ -= sample_rate_;
  const int frame_bytes = whole + (padding ? 1 : 0);

  const int sblimit = kSbLimit[table_];
  int scf[2][kBands][3];
  int scfsi[2][kBands];
  int sent_scf[2][kBands];  // scale factors transmitted for the band
  float level_db[2][kBands];
  for (int ch = 0; ch < channels_; ++ch)
    for (int sb = 0; sb < sblimit; ++sb) {
      int idx[3];
      for (int part = 0; part < 3; ++part) {
        float peak = 0;
        for (int s = 0; s < 12; ++s) peak = std::max(peak, std::fabs(subband_[ch][part * 12 + s][sb]));
        idx[part] = ScalefactorIndex(peak);
      }
      // Neighbouring parts within two steps share the larger factor: fewer bits, the
      // same quantiser steps within 2 dB.
      const int lo = std::min({idx[0], idx[1], idx[2]}), hi = std::max({idx[0], idx[1], idx[2]});
      if (hi - lo <= 2) {
        scfsi[ch][sb] = 2;
        idx[0] = idx[1] = idx[2] = lo;
        sent_scf[ch][sb] = 1;
      } else if (std::abs(idx[0] - idx[1]) <= 2) {
        scfsi[ch][sb] = 1;
        idx[0] = idx[1] = std::min(idx[0], idx[1]);
        sent_scf[ch][sb] = 2;
      } else if (std::abs(idx[1] - idx[2]) <= 2) {
        scfsi[ch][sb] = 3;
        idx[1] = idx[2] = std::min(idx[1], idx[2]);
        sent_scf[ch][sb] = 2;
      } else {
        scfsi[ch][sb] = 0;
        sent_scf[ch][sb] = 3;
      }
      std::copy(idx, idx + 3, scf[ch][sb]);
      level_db[ch][sb] = 20 * std::log10(t.scalefactor[lo]) + 96;
    }

  // Bit allocation: header and allocation fields first, then the rest goes step by step to
  // the band whose noise stands highest above the threshold of hearing.
  int bits_left = frame_bytes * 8 - 32;
  for (int sb = 0; sb < sblimit; ++sb) bits_left -= Group(table_, sb).nbal * channels_;
  int alloc[2][kBands] = {};
  double threshold[kBands];
  for (int sb = 0; sb < sblimit; ++sb) threshold[sb] = HearingThreshold((sb + 0.5) * sample_rate_ / 64.0);
  auto sample_bits = [](int cls) {
    const QuantClass& c = kClasses[cls];
    return c.grouped ? 12 * c.bits : 36 * c.bits;
  };
  for (;;) {
    int best_ch = -1, best_sb = -1, best_cost = 0;
    double best_excess = -1e9;
    for (int ch = 0; ch < channels_; ++ch)
      for (int sb = 0; sb < sblimit; ++sb) {
        const BandGroup& g = Group(table_, sb);
        const int a = alloc[ch][sb];
        if (a >= (1 << g.nbal) - 1 || (scf[ch][sb][0] == 62 && scf[ch][sb][1] == 62 && scf[ch][sb][2] == 62))
          continue;
        const double snr = a == 0 ? 0 : kClasses[g.classes[a - 1]].snr_db;
        const double excess = level_db[ch][sb] - snr - threshold[sb];
        const int cost = sample_bits(g.classes[a]) - (a == 0 ? 0 : sample_bits(g.classes[a - 1])) +
                         (a == 0 ? 2 + 6 * sent_scf[ch][sb] : 0);
        if (cost <= bits_left && excess > best_excess) {
          best_excess = excess;
          best_ch = ch;
          best_sb = sb;
          best_cost = cost;
        }
      }
    if (best_ch < 0) break;
    ++alloc[best_ch][best_sb];
    bits_left -= best_cost;
  }

  // The frame.
  const size_t start = out->size();
  BitWriter b(out);
  b.Put(0xFFF, 12);  // sync
  b.Put(1, 1);       // MPEG-1
  b.Put(2, 2);       // Layer II
  b.Put(1, 1);       // no CRC
  int rate_index = 0;
  for (int i = 1; i < 15; ++i)
    if (kRateIndexKbps[i] * 1000 == bit_rate_) rate_index = i;
  b.Put(static_cast<uint32_t>(rate_index), 4);
  b.Put(static_cast<uint32_t>(SampleRateCode(sample_rate_)), 2);
  b.Put(padding ? 1 : 0, 1);
  b.Put(0, 1);                        // private
  b.Put(channels_ == 1 ? 3 : 0, 2);   // single channel or stereo
  b.Put(0, 2);                        // mode extension
  b.Put(0, 1);                        // copyright
  b.Put(1, 1);                        // original
  b.Put(0, 2);                        // no emphasis
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels_; ++ch) b.Put(static_cast<uint32_t>(alloc[ch][sb]), Group(table_, sb).nbal);
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels_; ++ch)
      if (alloc[ch][sb]) b.Put(static_cast<uint32_t>(scfsi[ch][sb]), 2);
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels_; ++ch) {
      if (!alloc[ch][sb]) continue;
      const int* s = scf[ch][sb];
      switch (scfsi[ch][sb]) {
        case 0: b.Put(s[0], 6); b.Put(s[1], 6); b.Put(s[2], 6); break;
        case 1: b.Put(s[0], 6); b.Put(s[2], 6); break;
        case 2: b.Put(s[0], 6); break;
        case 3: b.Put(s[0], 6); b.Put(s[1], 6); break;
      }
    }
  for (int gr = 0; gr < 12; ++gr)
    for (int sb = 0; sb < sblimit; ++sb)
      for (int ch = 0; ch < channels_; ++ch) {
        if (!alloc[ch][sb]) continue;
        const QuantClass& c = kClasses[Group(table_, sb).classes[alloc[ch][sb] - 1]];
        const float inv = 1.0f / t.scalefactor[scf[ch][sb][gr / 4]];
        uint32_t code[3];
        for (int i = 0; i < 3; ++i) {
          // Levels (2c - (n - 1)) / n of the scale factor; the nearest one.
          const float x = subband_[ch][gr * 3 + i][sb] * inv;
          int v = static_cast<int>(std::floor((x + 1.0f) * c.levels * 0.5f));
          code[i] = static_cast<uint32_t>(std::min(std::max(v, 0), c.levels - 1));
        }
        if (c.grouped) {
          b.Put(code[0] + c.levels * (code[1] + c.levels * code[2]), c.bits);
        } else {
          for (int i = 0; i < 3; ++i) b.Put(code[i], c.bits);
        }
      }
  b.AlignZero();
  // Ancillary data: zeros up to the frame's length.
  out->resize(start + static_cast<size_t>(frame_bytes), 0);
  ++frames_written_;
}

}  // namespace mpeg
