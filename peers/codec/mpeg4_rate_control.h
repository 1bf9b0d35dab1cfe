// Steering a video encoder's quantiser towards a bit rate (pure core). One quantiser per
// picture. The bits a picture type took at a quantiser give its complexity (bits ~ complexity
// / quantiser); a key-frame interval of one I picture and n - 1 P pictures then has to fit n
// pictures' worth of bits, which gives the quantiser. A bounded account of bits spent beyond
// the budget, settled over about a second, moves the budget.
#pragma once
#include <cstdint>

namespace mpeg4 {

class RateControl {
 public:
  // bit_rate in bit/s; frames_per_second > 0; pixels of a picture (for the first guess);
  // key_interval: pictures from one I picture to the next.
  void Reset(uint32_t bit_rate, double frames_per_second, int pixels, int key_interval, int min_q,
             int max_q);
  // The quantiser for the next picture.
  int Quantiser(bool intra) const;
  // The bits the next picture should take.
  double TargetBits(bool intra) const;
  // After a picture was coded at quantiser q in bits.
  void Update(bool intra, int q, uint64_t bits);
  // Whether a picture that took bits at q is far enough off its target to be coded again,
  // and at what quantiser (0: keep it): any picture far over, a key frame far under.
  int Retry(bool intra, int q, uint64_t bits) const;

 private:
  int Clamp(double q) const;
  double Budget() const;  // bits per picture after settling the balance
  double IntraComplexity() const;
  double InterComplexity() const;
  double frame_bits_ = 0;    // bits per picture at the bit rate
  double balance_ = 0;       // bits spent beyond the budget so far (negative: saved)
  double complexity_[2] = {0, 0};  // P, I: bits * quantiser of the latest picture
  int first_q_ = 8;
  int last_inter_q_ = 0;
  int key_interval_ = 60;
  int min_q_ = 2, max_q_ = 31;
  double frames_per_second_ = 30;
};

}  // namespace mpeg4
