// Steering a video encoder towards a bit rate, for both encoders (pure core). A key-frame
// interval (one I picture, n - 1 P pictures) gets n pictures' worth of bits; one quantiser for
// what is left of the interval is chosen so that the pictures' predicted sizes fill what is
// left of its budget. A picture type's size at quantiser q is modelled as complexity / q^0.6
// (screen content does not shrink like 1/q: text keeps most of its levels at any q), its
// complexity learnt from the pictures coded. Bits spent beyond the budget are paid back over
// the interval; where even the finest quantiser leaves the stream short, the encoder stuffs,
// so a constant-rate stream keeps its rate. The P pictures right after a key picture start at
// its quantiser.
#pragma once
#include <cstdint>

namespace mpeg {

class GopRateControl {
 public:
  // bit_rate in bit/s; frames_per_second > 0; pixels of a picture (for the first guess);
  // key_interval: pictures from one I picture to the next; the quantiser's range; the largest
  // picture the decoder's buffer takes (bits, 0: no limit). steady: the P pictures' quantiser
  // holds steady through the phases of screen content (a page scrolls, then rests) instead of
  // meeting each interval's budget by its end: it follows their cost of the last seconds,
  // and what they spend beyond their share is settled over a few seconds (a quantiser that
  // swings with each phase costs far more quality than the budget's slack); a key picture
  // that takes a good share of its interval is coded coarse and the next P picture refines it.
  void Reset(uint32_t bit_rate, double frames_per_second, int pixels, int key_interval, double min_q,
             double max_q, double max_picture_bits, bool steady = false);
  // The quantiser for the next picture (fractional; an encoder with whole quantisers rounds).
  double Quantiser(bool intra) const;
  // The bits the next picture is expected to take at quantiser q.
  double Predict(bool intra, double q) const;
  // Whether a picture that took bits at q should be coded again, and at what quantiser (0:
  // keep it): a picture far over its share, a key picture far from it.
  double Retry(bool intra, double q, uint64_t bits) const;
  // After a picture was coded at q in bits: the bits of stuffing to append (a multiple of 8)
  // when the finest quantiser still leaves the stream short of its rate.
  uint64_t Stuffing(double q, uint64_t bits) const;
  // After a picture was coded at q in bits, with stuffing bits after it (q 0: a repeated
  // picture that says nothing of the content's complexity).
  void Update(bool intra, double q, uint64_t bits, uint64_t stuffing = 0);

 private:
  double Clamp(double q) const;
  double FineQuantiser(bool intra) const;  // Quantiser but for steady key pictures' coarsening
  bool RefineKey() const;                  // whether the next key picture is coded coarse and refined
  double Remaining(bool intra) const;  // the budget of what is left of the interval
  int Left(bool intra) const;          // pictures left in the interval, this one included
  double Complexity(bool intra) const;
  double Coded(int pictures) const;    // how many of these pictures will be coded, not repeated

  double frame_bits_ = 0;  // bits per picture at the bit rate
  double fps_ = 30;
  double balance_ = 0;     // bits spent beyond the budget so far (negative: saved)
  double complexity_[2] = {0, 0};  // P, I: bits * q^kAlpha
  double first_q_ = 8;
  double last_inter_q_ = 0, last_intra_q_ = 0;
  // Running share of pictures coded rather than repeated (a slow source coded at a multiple of
  // its rate, or frames the source skipped): repeats cost next to nothing, so the budget of
  // what is left goes to the coded pictures among them.
  double coded_share_ = 1;
  // Steady mode only:
  bool steady_ = false;
  double plan_ = 0;       // bits a P picture of this interval is planned to take (0: no plan yet)
  double deviation_ = 0;  // bits this interval's P pictures spent beyond the plan
  double typical_ = 0;    // mean of the P pictures' complexity^(1 - kAlpha kBeta), last seconds
  int typical_count_ = 0;
  bool refining_ = false;  // the next coded P picture refines the key picture
  double key_q_ = 0;       // the refinement's quantiser
  double key_bits_ = 0, key_carried_ = 0;  // the key picture's bits, the debt its interval settles
  double key_share_ = 0;   // of the last key picture (with its refinement) in its interval
  int key_interval_ = 60;
  int position_ = 0;  // pictures since the last I picture
  double min_q_ = 1, max_q_ = 31;
  double max_picture_bits_ = 0;
};

}  // namespace mpeg
