/*
 * Reads wave format headers from packets and converts any accepted PCM or float stream to
 * interleaved 16-bit stereo at kAudioRate. ReadWaveFormat checks a header and turns it into a
 * WaveFormat. AudioConverter::Reset takes that format and must come before Convert. Convert reads
 * whole blocks through Frame, keeps a trailing partial block for the next call, and resamples by
 * linear interpolation, with position_ and the previous input frame kept across calls.
 * SilenceBefore stands apart from the converter: it counts the zero frames needed to keep late
 * audio on the recording clock.
 */
#include "peers/vidgrab/audio_convert.h"

#include <cmath>
#include <cstring>

namespace vidgrab {

namespace {

constexpr uint16_t kTagPcm = 1, kTagFloat = 3, kTagExtensible = 0xFFFE;
// 100-ns units per second, the unit of the arrival times SilenceBefore takes.
constexpr int64_t kSecond = 10000000;
// The tail that every KSDATAFORMAT_SUBTYPE_* GUID of a wave format tag shares.
constexpr uint8_t kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian reads byte by byte, independent of host byte order and alignment.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

float Clamp(float v) { return v > 1.f ? 1.f : (v < -1.f ? -1.f : v); }

}  // namespace

WaveFormat DefaultWaveFormat() {
  WaveFormat f;
  f.channels = 2;
  f.rate = 44100;
  f.blockAlign = 4;
  f.bits = 16;
  return f;
}

bool ReadWaveFormat(const uint8_t* data, size_t size, WaveFormat* out, const char** why) {
  const char* unused = nullptr;
  if (!why) why = &unused;
  // 16 bytes hold every field read next, up to bits at offset 14; cbSize at 16 is read only for
  // the extensible tag.
  if (!data || size < 16) {
    *why = "shorter than a wave format";
    return false;
  }
  uint16_t tag = U16(data);
  WaveFormat f;
  f.channels = U16(data + 2);
  f.rate = static_cast<int>(U32(data + 4));
  f.blockAlign = U16(data + 12);
  f.bits = U16(data + 14);
  if (tag == kTagExtensible) {
    // cbSize 22: valid bits, channel mask, then the sub-format GUID.
    if (size < 18 + 22 || U16(data + 16) < 22) {
      *why = "extensible format without its extension";
      return false;
    }
    // The extension starts at 18 with 2 bytes of valid bits and 4 of channel mask, so the GUID
    // starts at 24; its first two bytes hold the plain format tag used below.
    const uint8_t* sub = data + 18 + 6;
    if (std::memcmp(sub + 2, kSubtypeTail, sizeof kSubtypeTail) != 0) {
      *why = "unknown sub-format";
      return false;
    }
    tag = U16(sub);
  }
  if (tag == kTagPcm) {
    f.isFloat = false;
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) {
      *why = "PCM with an unsupported sample size";
      return false;
    }
  } else if (tag == kTagFloat) {
    f.isFloat = true;
    if (f.bits != 32 && f.bits != 64) {
      *why = "float samples of an unsupported size";
      return false;
    }
  } else {
    *why = "not PCM or float (compressed audio)";
    return false;
  }
  // Padded layouts are refused; 24-bit stereo, for example, must have blockAlign 6.
  if (f.channels < 1 || f.channels > 32 || f.rate < 1000 || f.rate > 768000 ||
      f.blockAlign != f.channels * (f.bits / 8)) {
    *why = "inconsistent channels, rate or block size";
    return false;
  }
  *out = f;
  return true;
}

void AudioConverter::Reset(const WaveFormat& format) {
  format_ = format;
  partial_.clear();
  primed_ = false;
  prevLeft_ = prevRight_ = 0;
  // 48000 Hz input gives a step of about 1.088, so fewer frames come out than go in.
  step_ = static_cast<double>(format.rate) / kAudioRate;
  position_ = 1;  // the first output frame is the first input frame
}

void AudioConverter::Frame(const uint8_t* p, float* left, float* right) const {
  const int bytes = format_.bits / 8;
  auto sample = [&](int channel) -> float {
    const uint8_t* s = p + channel * bytes;
    if (format_.isFloat) {
      if (bytes == 4) {
        uint32_t u = U32(s);
        float v;
        std::memcpy(&v, &u, 4);
        // NaN and infinities become silence rather than full-scale noise.
        return std::isfinite(v) ? Clamp(v) : 0.f;
      }
      uint64_t u = uint64_t(U32(s)) | uint64_t(U32(s + 4)) << 32;
      double v;
      std::memcpy(&v, &u, 8);
      return std::isfinite(v) ? Clamp(static_cast<float>(v)) : 0.f;
    }
    switch (bytes) {
      // 8-bit PCM is unsigned, with 128 as zero.
      case 1: return (int(s[0]) - 128) / 128.f;
      case 2: return int16_t(U16(s)) / 32768.f;
      // The three bytes are put in the top of an int32 so the sign extends, then scaled by 2^31
      // like 32-bit samples.
      case 3: return int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) / 2147483648.f;
      default: return int32_t(U32(s)) / 2147483648.f;
    }
  };
  *left = sample(0);
  *right = format_.channels > 1 ? sample(1) : *left;
}

void AudioConverter::Convert(const uint8_t* data, size_t size, std::vector<int16_t>* out) {
  const size_t block = static_cast<size_t>(format_.blockAlign);
  // A zero block (Reset never called) or null data with a size leaves both output and state
  // unchanged.
  if (block == 0 || (!data && size)) return;
  // Whole blocks: the one left over last time completed first.
  std::vector<uint8_t> joined;
  if (!partial_.empty()) {
    // The leftover is always shorter than one block, so joining it with the new bytes completes
    // that block first.
    joined = partial_;
    joined.insert(joined.end(), data, data + size);
    data = joined.data();
    size = joined.size();
  }
  const size_t frames = size / block;
  // Full scale is 32768, so 16-bit input comes out unchanged; +1.0 clips to 32767.
  auto toInt = [](float v) {
    // 1.0 gives 32768, clipped to 32767; -1.0 gives -32768, which fits.
    const long s = std::lround(Clamp(v) * 32768.f);
    return static_cast<int16_t>(s > 32767 ? 32767 : s);
  };
  for (size_t i = 0; i < frames; ++i) {
    float left, right;
    Frame(data + i * block, &left, &right);
    // The very first frame is paired with itself, so output starts at that sample rather than
    // rising from zero.
    if (!primed_) {
      prevLeft_ = left;
      prevRight_ = right;
      primed_ = true;
    }
    // Output frames fall after the previous input frame (0), up to and with this one (1).
    while (position_ <= 1.0) {
      const float t = static_cast<float>(position_);
      out->push_back(toInt(prevLeft_ + (left - prevLeft_) * t));
      out->push_back(toInt(prevRight_ + (right - prevRight_) * t));
      position_ += step_;
    }
    // Moves the position onto the interval that starts at this input frame.
    position_ -= 1.0;
    prevLeft_ = left;
    prevRight_ = right;
  }
  // Copied before joined, which data may point into, goes out of scope.
  std::vector<uint8_t> rest(data + frames * block, data + size);
  partial_.swap(rest);
}

uint64_t SilenceBefore(int64_t arrival, uint64_t written, int rate) {
  if (arrival <= 0 || rate <= 0) return 0;
  // Whole seconds and remainder are kept apart so arrival times rate cannot overflow; 2.5 s
  // (25,000,000) at 44100 gives 88200 + 22050 = 110250.
  const uint64_t due = uint64_t(arrival / kSecond) * uint64_t(rate) +
                       uint64_t(arrival % kSecond) * uint64_t(rate) / kSecond;
  // rate / 5 is the 200 ms tolerance, 8820 frames at 44100.
  if (due <= written || due - written <= uint64_t(rate) / 5) return 0;
  return due - written;
}

}  // namespace vidgrab
