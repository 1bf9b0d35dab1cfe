#include "peers/codec/rate_control.h"

#include <algorithm>
#include <cmath>

namespace mpeg {
namespace {

// Size ~ complexity / q^kAlpha (measured on screen content: text 0.55, a desktop's P
// pictures less; natural pictures nearer 1). Re-coding and the balance correct the rest.
constexpr double kAlpha = 0.6;
// An I picture is coded a little finer than the P pictures after it: what stays on the
// screen keeps its quality for the whole interval.
constexpr double kIntraFactor = 0.8;
constexpr double kIntraShare = 0.6;
constexpr double kFirstIntraShare = 0.5;
// Steady P pictures (see Reset): the seconds over which their spending beyond the plan is
// settled and their typical cost learnt, and how their quantiser follows their own cost
// (q ~ complexity^kBeta spends the bits where they lower the squared error most).
constexpr double kSettleSeconds = 2;
constexpr double kBeta = 0.4;
constexpr double kSteadyFirstIntraShare = 0.4;
// Steady: a key picture that takes a good share of its interval (a page of text) is coded
// this much coarser than planned, and the P picture after it refines it at the planned
// quantiser. MPEG's codes are short for small levels only: sharp text in a fine intra
// picture is mostly escape codes, while a coarse picture and its residual both take short
// ones (on a page of text the pair costs two thirds of the fine key picture at the same
// error). Where the P pictures already sit at the finest quantiser, the plain key picture
// is finer than a refinement's dead zone leaves it.
constexpr double kCoarseKey = 4;
constexpr double kRefineShare = 0.15;
constexpr double kRefineAbove = 1.5;  // the P pictures' quantiser
// Key intervals shorter than this (seconds) are not refined: the pair pays off over what
// stays in view, and the coarse picture shows for a frame once an interval.
constexpr double kRefineInterval = 1;
// A refined key picture's quantiser against the P pictures': what it codes stays in view,
// and the pair costs less than a key picture as fine.
constexpr double kRefinedIntraFactor = 0.5;

// The quantiser at which a picture of this complexity takes these bits (the size model
// complexity / q^kAlpha solved for q).
double QuantiserFor(double complexity, double bits) { return std::pow(complexity / bits, 1 / kAlpha); }

}  // namespace

void GopRateControl::Reset(uint32_t bit_rate, double frames_per_second, int pixels, int key_interval,
                           double min_q, double max_q, double max_picture_bits, bool steady) {
  fps_ = frames_per_second > 0 ? frames_per_second : 30;
  frame_bits_ = std::max(1.0, bit_rate / fps_);
  key_interval_ = std::max(1, key_interval);
  balance_ = 0;
  min_q_ = min_q;
  max_q_ = max_q;
  max_picture_bits_ = max_picture_bits;
  complexity_[0] = complexity_[1] = 0;
  last_inter_q_ = last_intra_q_ = 0;
  coded_share_ = 1;
  steady_ = steady;
  plan_ = deviation_ = typical_ = 0;
  key_q_ = key_bits_ = key_carried_ = key_share_ = 0;
  refining_ = false;
  typical_count_ = 0;
  position_ = 0;
  // The first key picture's guess, from the bits a sample gets; it is coded again if far off.
  const double bpp = frame_bits_ / std::max(1, pixels);
  first_q_ = Clamp(bpp > 0.2 ? 2 : bpp > 0.1 ? 4 : bpp > 0.05 ? 6 : bpp > 0.02 ? 10 : 16);
}

double GopRateControl::Clamp(double q) const { return std::min(max_q_, std::max(min_q_, q)); }

int GopRateControl::Left(bool intra) const { return intra ? key_interval_ : std::max(1, key_interval_ - position_); }

double GopRateControl::Remaining(bool intra) const {
  const int n = Left(intra);
  const double due = n * frame_bits_;
  if (intra || plan_ <= 0) {
    // The balance is settled over the interval, but never over less than a second: a debt
    // left near the interval's end passes on rather than crushing its last pictures.
    return std::max(due * 0.3, due - balance_ * std::min(1.0, n / std::max(fps_, 1.0)));
  }
  // Steady: P pictures keep to the share the key picture left them; what they spent beyond
  // it is paid back over a few seconds rather than by the interval's end.
  const double spread = std::max(static_cast<double>(n), fps_ * kSettleSeconds);
  return n * std::max(frame_bits_ * 0.3, plan_ - deviation_ / spread);
}

double GopRateControl::Coded(int pictures) const { return std::max(1.0, pictures * coded_share_); }

double GopRateControl::Complexity(bool intra) const {
  if (intra) return complexity_[1];
  // Until a P picture was coded: a sixth of the I picture (on the safe side: P pictures of
  // moving content cost about that, those of a still screen far less).
  return complexity_[0] > 0 ? complexity_[0] : complexity_[1] / 6;
}

double GopRateControl::Predict(bool intra, double q) const {
  return Complexity(intra) / std::pow(std::max(q, 0.5), kAlpha);
}

double GopRateControl::Quantiser(bool intra) const {
  if (steady_ && !intra && refining_) return key_q_;
  if (steady_ && intra && RefineKey()) return Clamp(kCoarseKey * FineQuantiser(true));
  return FineQuantiser(intra);
}

bool GopRateControl::RefineKey() const {
  return complexity_[1] > 0 && key_share_ > kRefineShare && last_inter_q_ > kRefineAbove &&
         key_interval_ >= fps_ * kRefineInterval;
}

double GopRateControl::FineQuantiser(bool intra) const {
  if (complexity_[1] <= 0) return first_q_;
  const int n = Left(intra);
  // Steady: the key picture is planned on the P pictures' cost over the last seconds, not on
  // the last few pictures'.
  const double typical = typical_ > 0 ? std::pow(typical_, 1 / (1 - kAlpha * kBeta)) : Complexity(false);
  // (Steady: a key picture's complexity is that of the pair where it was refined.)
  double sum = (intra ? Coded(n - (steady_ ? 2 : 1)) * typical : Coded(n) * Complexity(false));
  const double factor = steady_ && RefineKey() ? kRefinedIntraFactor : kIntraFactor;
  if (intra) sum += Complexity(true) / std::pow(factor, kAlpha);
  double q = QuantiserFor(sum, Remaining(intra));
  if (!intra && typical_ > 0) {
    // Steady: a P picture's quantiser follows its content's cost only weakly; its level is
    // set by what the P pictures of the last seconds cost against their share.
    const double level = QuantiserFor(typical_ * coded_share_, Remaining(false) / n);
    q = level * std::pow(Complexity(false), kBeta);
  }
  if (intra && complexity_[0] <= 0) {
    // No P picture yet to say what the interval's others cost: the key picture takes a
    // fixed share (screen content: the P pictures after it mostly move or keep it).
    q = QuantiserFor(Complexity(true), Remaining(true) * (steady_ ? kSteadyFirstIntraShare : kFirstIntraShare));
  } else if (intra) {
    q *= factor;
    // However cheap the P pictures look, they keep a good part of the interval: a new window
    // or a scroll needs room.
    const double cap = Remaining(true) * kIntraShare;
    if (Predict(true, q) > cap) q = QuantiserFor(Complexity(true), cap);
  }
  // The first P pictures after the key picture: as fine as it was, until their own cost is
  // known (screen content's P pictures mostly keep what the key picture coded; what they
  // add scrolls or stays in view for the rest of the interval, at their quantiser).
  if (!intra && complexity_[0] <= 0 && last_intra_q_ > 0) q = last_intra_q_ / kIntraFactor;
  // P pictures move by at most half their quantiser, so quality does not flicker.
  if (!intra && last_inter_q_ > 0) q = std::min(last_inter_q_ * 1.5, std::max(last_inter_q_ / 1.5, q));
  q = Clamp(q);
  // Never a picture the decoder's buffer cannot hold.
  if (max_picture_bits_ > 0) {
    const double limit = max_picture_bits_ * (intra ? 0.5 : 0.25);
    if (Predict(intra, q) > limit) q = Clamp(QuantiserFor(Complexity(intra), limit));
  }
  return q;
}

double GopRateControl::Retry(bool intra, double q, uint64_t bits) const {
  const double b = static_cast<double>(bits);
  GopRateControl learnt = *this;
  learnt.complexity_[intra ? 1 : 0] = std::max(1.0, b * std::pow(q, kAlpha));
  double next = 0;
  if (intra && (!steady_ || complexity_[1] <= 0)) {
    // A key picture off its share by more than a third: every P picture after it pays.
    // (Steady: only the first, whose quantiser is a guess.)
    const double share = Predict(true, q);
    if (complexity_[1] <= 0 || b > share * 1.4 || b < share * 0.7) next = learnt.Quantiser(true);
  } else if (!intra && !(steady_ && refining_)) {  // (a refinement is large by design)
    // A P picture far over its share (a new window): coarser, the rest of the interval
    // would otherwise pay for it. The first P picture's quantiser came from the key picture,
    // not from what P pictures cost (noise costs as much in either): no bound on the step.
    const double share = Remaining(false) / Coded(Left(false));
    const double step = complexity_[0] > 0 ? 2.5 : max_q_;
    if (b > 2.5 * share && b > 2 * Predict(false, q))
      next = Clamp(std::min(q * step, q * QuantiserFor(b, 1.5 * share)));
  }
  if (max_picture_bits_ > 0 && b > max_picture_bits_ * (intra ? 0.5 : 0.25))
    next = std::max(next, Clamp(q * 1.5));
  return next > 0 && std::fabs(next - q) >= std::max(0.25, q * 0.1) ? next : 0;
}

uint64_t GopRateControl::Stuffing(double q, uint64_t bits) const {
  if (q > min_q_ + 0.01) return 0;
  // Saved bits up to a quarter of a second are kept for the next busy moment; beyond that
  // the stream is filled, at most a few pictures' worth at a time.
  const double after = balance_ + static_cast<double>(bits) - frame_bits_;
  const double keep = frame_bits_ * fps_ * 0.25;
  if (after >= -keep) return 0;
  double stuff = std::min(-keep - after, 4 * frame_bits_);
  if (max_picture_bits_ > 0) stuff = std::min(stuff, std::max(0.0, max_picture_bits_ * 0.25 - bits));
  return static_cast<uint64_t>(stuff / 8) * 8;
}

void GopRateControl::Update(bool intra, double q, uint64_t bits, uint64_t stuffing) {
  const double b = static_cast<double>(bits);
  const double spent = b + static_cast<double>(stuffing);
  const int n = key_interval_;
  // Steady: the P pictures' share, what is left of the interval after the key picture (and
  // its refinement) and the part of the debt carried in that this interval settles.
  auto plan = [&](double key_bits, int pictures) {
    plan_ = n > pictures ? std::max(frame_bits_ * 0.3, (n * frame_bits_ - key_carried_ - key_bits) / (n - pictures))
                         : frame_bits_;
    deviation_ = 0;
    key_share_ = key_bits / (n * frame_bits_);
  };
  if (steady_ && intra) {
    key_carried_ = balance_ * std::min(1.0, n / std::max(fps_, 1.0));
    refining_ = RefineKey();
    if (refining_) {
      key_q_ = FineQuantiser(true);  // before this picture changes what it plans on
      key_bits_ = spent;
    } else {
      complexity_[1] = std::max(1.0, b * std::pow(q, kAlpha));
      last_intra_q_ = q;
    }
    plan(spent, 1);
  } else if (steady_ && refining_ && q > 0) {
    // The refinement: the key picture's cost is that of the pair, at this quantiser.
    const double pair = key_bits_ + spent;
    complexity_[1] = std::max(1.0, pair * std::pow(q, kAlpha));
    last_intra_q_ = q;
    refining_ = false;
    plan(pair, 2);
  } else if (q > 0) {
    const double c = std::max(1.0, b * std::pow(q, kAlpha));
    // P pictures of a screen come and go (a still second, then a new window): their
    // complexity is a running mean.
    complexity_[intra ? 1 : 0] = intra || complexity_[0] <= 0 ? c : 0.7 * complexity_[0] + 0.3 * c;
    if (!intra) last_inter_q_ = q;
    if (!intra && steady_) {
      // Mean of complexity^(1 - kAlpha kBeta) over the P pictures of the last seconds.
      const double w = std::max(1.0 / ++typical_count_, 1 / (fps_ * kSettleSeconds));
      typical_ = (1 - w) * typical_ + w * std::pow(c, 1 - kAlpha * kBeta);
    }
    if (intra) last_intra_q_ = q;
  }
  if (steady_ && !intra && !refining_) deviation_ += spent - plan_;
  coded_share_ = 0.9 * coded_share_ + 0.1 * (q > 0 ? 1.0 : 0.0);
  position_ = intra ? 1 : position_ + 1;
  balance_ += spent - frame_bits_;
  // Saved bits are not hoarded beyond a second's worth (a still screen would otherwise
  // license a burst later); debt is bounded by a few seconds.
  const double second = frame_bits_ * fps_;
  balance_ = std::min(second * 4, std::max(-second, balance_));
}

}  // namespace mpeg
