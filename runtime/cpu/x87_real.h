// A value held on the guest x87 unit, for host code that does the guest's
// float arithmetic. Every add, subtract, multiply, divide and square root is
// rounded as the precision control in force requires (x87::Round), so a
// routine written with Real computes what the guest's fld/fmul/fadd sequence
// computes, in single as in double precision. Loads are exact; f32() is the
// store to a 32-bit float. The transcendental instructions are not affected by
// the precision control, so Sin, Cos, Tan and Atan do not round.
#pragma once

#include <cmath>

#include "runtime/cpu/context.h"
#include "runtime/cpu/x87.h"

namespace x87 {

class Real {
 public:
  Real(const X86Context& ctx, double v) : ctx_(&ctx), v_(v) {}

  double value() const { return v_; }
  float f32() const { return static_cast<float>(v_); }
  // The value after a store to a 32-bit float and a load back.
  Real Stored() const { return Real(*ctx_, f32()); }

  Real operator-() const { return Real(*ctx_, -v_); }
  friend Real operator+(Real a, Real b) { return a.Rounded(a.v_ + b.v_); }
  friend Real operator-(Real a, Real b) { return a.Rounded(a.v_ - b.v_); }
  friend Real operator*(Real a, Real b) { return a.Rounded(a.v_ * b.v_); }
  friend Real operator/(Real a, Real b) { return a.Rounded(a.v_ / b.v_); }
  friend Real Sqrt(Real a) { return a.Rounded(std::sqrt(a.v_)); }
  friend Real Sin(Real a) { return Real(*a.ctx_, std::sin(a.v_)); }
  friend Real Cos(Real a) { return Real(*a.ctx_, std::cos(a.v_)); }
  friend Real Tan(Real a) { return Real(*a.ctx_, std::tan(a.v_)); }
  friend Real Atan(Real a) { return Real(*a.ctx_, std::atan(a.v_)); }

  friend bool operator==(Real a, Real b) { return a.v_ == b.v_; }
  friend bool operator<(Real a, Real b) { return a.v_ < b.v_; }
  friend bool operator>(Real a, Real b) { return a.v_ > b.v_; }
  friend bool operator<=(Real a, Real b) { return a.v_ <= b.v_; }
  friend bool operator>=(Real a, Real b) { return a.v_ >= b.v_; }

 private:
  Real Rounded(double v) const { return Real(*ctx_, Round(*ctx_, v)); }

  const X86Context* ctx_;
  double v_;
};

}  // namespace x87
