// Value animators: pooled 72-byte records that change one value over a
// number of frames, linked newest first into their group's list (sentinel
// {1, previous, next} at group +88). The group's task steps them once per
// frame; the family 0x9A350 makes, cancels and clears them.
//
// Pool: one FreeListPool of 400 for all groups, its header's address in the
// word at 0x9BF9C4; a free element is its link word, the animator handed out
// is link + 4.
//
// ValueAnimator: +0 i16 kind, +4 list node {the animator, previous, next},
// then by kind (P the target, count the frames still to run):
//   0 VectorRamp    +16 step vector, +28 P, +32 count
//   1 IntegerRamp   +16 step, +20 P, +24 count
//   2 FloatRamp     +16 step, +20 P, +24 count
//   3 IntegerAccel  +16 step, +20 delta, +24 P, +28 count
//   4 FloatAccel    +16 step, +20 delta, +24 P, +28 count
//   5 VectorAccel   +16 velocity, +28 acceleration, +40 P, +44 count
//   6 ColourRamp    +16 four channels, +32 four steps, +48 P (4 bytes), +52 count
//   7 Orbit         +16 centre x, +20 y, +24 z, +28 radius, +32 angle, +36 angular
//                   speed, +40 angular acceleration, +44 matrix, +48 count
//   8 MatrixMotion  +16 velocity, +28 acceleration, +40 matrix, +44 count
//   9 Ballistic     +16 owning thread, +20 landing script or 0, +24 ground,
//                   +28 clearance, +32 gravity, +36 bounce factor, +40
//                   velocity, +52 acceleration, +64 matrix, +68 count
#pragma once

#include <cstdint>

#include "game/floatcmds/float_family.h"
#include "game/floatcmds/group_models.h"

namespace game::floatcmds {

namespace animator {
enum Kind : uint16_t {
  kVectorRamp,
  kIntegerRamp,
  kFloatRamp,
  kIntegerAccel,
  kFloatAccel,
  kVectorAccel,
  kColourRamp,
  kOrbit,
  kMatrixMotion,
  kBallistic
};
}  // namespace animator

inline constexpr uint32_t kAnimatorBodies[] = {0x9A37D, 0x9A448, 0x9A71B, 0x9AB93, 0x9AD0D, 0x9AE8F,
                                               0x9B1F6, 0x9B598, 0x9B61E, 0x9B69E, 0x9B71B, 0x9B799,
                                               0x9B8EF, 0x9B965, 0x9B9AB, 0x9BBD4, 0x9BE03, 0x9C032,
                                               0x9C212, 0x9C464, 0x9C692, 0x9C855};
inline constexpr guest::JumpTable kAnimatorCases{"value animators", 0x9C8F8, kAnimatorBodies};
inline constexpr Family kAnimatorFamily{"value animators", 0x9A350, 27, &kAnimatorCases};

// An animator from the pool, not linked yet; 0 when the pool is empty.
uint32_t TakeAnimator();
// Links x first in the group's list.
void LinkAnimator(uint32_t env, uint32_t x);
// Takes and links one with its kind stored; 0 when the pool is empty.
uint32_t NewAnimator(uint32_t env, animator::Kind kind);
void ReturnAnimator(uint32_t x);
// Unlinks x from its list and returns it to the pool.
void EndAnimator(uint32_t x);

// Where the animators a command makes go: the last one made becomes the
// thread's handle (register 23) unless the pool ran dry or none was made.
class AnimatorBatch {
 public:
  AnimatorBatch(Command& c, animator::Kind kind) : c_(c), kind_(kind) {}
  // The next animator, or 0 when the pool is empty (the command ends).
  uint32_t Next() {
    if (dry_) return 0;
    const uint32_t x = NewAnimator(c_.env, kind_);
    if (x == 0) dry_ = true;
    if (x != 0) last_ = x;
    return x;
  }
  bool dry() const { return dry_; }
  // f(member, animator) for each selected member with a new animator,
  // until the pool runs dry.
  template <class F>
  void PerMember(int32_t members, F f) {
    ForMembers(c_.env, members, [&](uint32_t m) {
      if (const uint32_t x = Next()) f(m, x);
    });
  }
  // The command's result, with the handle written.
  uint32_t End(uint32_t next) const {
    if (!dry_ && last_ != 0) SetRegister23(c_, last_);
    return next;
  }

 private:
  Command& c_;
  animator::Kind kind_;
  uint32_t last_ = 0;
  bool dry_ = false;
};

// The creating commands, one file each; kNoAnimatorCommand for a body that
// is not theirs.
constexpr uint32_t kNoAnimatorCommand = 0xFFFFFFFF;
uint32_t AddressRampCommand(Command& c, uint32_t body);
uint32_t ModelRampCommand(Command& c, uint32_t body);
uint32_t NodeMotionCommand(Command& c, uint32_t body);
uint32_t LaunchCommand(Command& c, uint32_t body);

}  // namespace game::floatcmds
