#include "peers/codec/mpeg4_rate_control.h"

#include <algorithm>
#include <cmath>

namespace mpeg4 {

void RateControl::Reset(uint32_t bit_rate, double frames_per_second, int pixels, int key_interval,
                        int min_q, int max_q) {
  frames_per_second_ = frames_per_second > 0 ? frames_per_second : 30;
  frame_bits_ = std::max(1.0, bit_rate / frames_per_second_);
  key_interval_ = std::max(1, key_interval);
  balance_ = 0;
  min_q_ = min_q;
  max_q_ = max_q;
  complexity_[0] = complexity_[1] = 0;
  last_inter_q_ = 0;
  // First guess from the bits a pixel gets over a key-frame interval.
  const double bpp = frame_bits_ / std::max(1, pixels);
  first_q_ = Clamp(bpp > 0.2 ? 2 : bpp > 0.1 ? 3 : bpp > 0.05 ? 5 : bpp > 0.02 ? 8 : 12);
}

int RateControl::Clamp(double q) const {
  return static_cast<int>(std::lround(std::min<double>(max_q_, std::max<double>(min_q_, q))));
}

double RateControl::Budget() const {
  return std::max(frame_bits_ * 0.2, frame_bits_ - balance_ / frames_per_second_);
}

double RateControl::IntraComplexity() const {
  return complexity_[1] > 0 ? complexity_[1] : frame_bits_ * 4 * first_q_;
}

// Until a P picture was coded, P pictures are taken as a sixth of an I picture.
double RateControl::InterComplexity() const {
  return complexity_[0] > 0 ? complexity_[0] : IntraComplexity() / 6;
}

double RateControl::TargetBits(bool intra) const {
  const double ci = IntraComplexity(), cp = InterComplexity();
  const double share = (intra ? ci : cp) / (ci + (key_interval_ - 1) * cp);
  return Budget() * key_interval_ * share;
}

int RateControl::Quantiser(bool intra) const {
  if (complexity_[1] <= 0) return first_q_;
  const double ci = IntraComplexity(), cp = InterComplexity();
  const double q = (ci + (key_interval_ - 1) * cp) / (key_interval_ * Budget());
  if (intra) return Clamp(q);
  const int qp = Clamp(q);
  if (last_inter_q_ == 0) return qp;
  // P pictures move gently, so that quality does not flicker from one picture to the next.
  return std::min(last_inter_q_ + 2, std::max(last_inter_q_ - 2, qp));
}

void RateControl::Update(bool intra, int q, uint64_t bits) {
  complexity_[intra ? 1 : 0] = std::max<double>(1.0, static_cast<double>(bits) * q);
  if (!intra) last_inter_q_ = q;
  balance_ += static_cast<double>(bits) - frame_bits_;
  // Saved bits are not hoarded beyond a second's worth (a still screen would otherwise
  // license a burst later); debt is bounded by a few seconds.
  const double second = frame_bits_ * frames_per_second_;
  balance_ = std::min(second * 4, std::max(-second, balance_));
}

int RateControl::Retry(bool intra, int q, uint64_t bits) const {
  const double target = TargetBits(intra);
  if (bits >= target * 2.5 && q < max_q_) {
    const int next = Clamp(q * std::min(4.0, std::sqrt(bits / target)) + 1);
    return next > q ? next : 0;
  }
  // A key frame far under its share wastes the pictures that predict from it: finer.
  if (intra && bits < target * 0.4 && q > min_q_) {
    const int next = Clamp(q * std::max(0.25, std::sqrt(bits / target)));
    return next < q ? next : 0;
  }
  return 0;
}

}  // namespace mpeg4
