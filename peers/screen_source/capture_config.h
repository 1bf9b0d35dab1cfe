// The capture source's configuration: the rectangle and frame rate in its registry key.
#pragma once
#include <string>

struct CaptureConfig {
  int left = 200, top = 200, right = 600, bottom = 600;
  int frame_rate = 30;

  // 64-bit: any two stored coordinates subtract without overflow.
  long long Width() const { return static_cast<long long>(right) - left; }
  long long Height() const { return static_cast<long long>(bottom) - top; }
  // A region that can be captured: positive and not absurdly large.
  bool Usable() const;
  bool SameFormat(const CaptureConfig& o) const {
    return Width() == o.Width() && Height() == o.Height() && frame_rate == o.frame_rate;
  }
};

constexpr int kMaxCaptureSide = 16384;
constexpr int kMinFrameRate = 1;
constexpr int kMaxFrameRate = 120;
constexpr int kDefaultFrameRate = 30;

// Reads Left, Right, Top, Bottom and FrameRate from HKEY_LOCAL_MACHINE (the machine key
// only). A missing key or value, or a value that is not a REG_DWORD, keeps the default
// (200, 200, 600, 600, 30); a frame rate out of 1..120 becomes 30 (<= 0) or 120. What was
// not taken as stored is described in *notes.
CaptureConfig ReadCaptureConfig(std::wstring* notes);
