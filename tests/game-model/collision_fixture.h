// Node shape sets on the real GameHeap and maths routines: the eight list
// records initialised, the image's floats at values the goldens assume, and
// writers for shapes and matrices.
#pragma once

#include <gmock/gmock.h>

#include <vector>

#include "game/heap/game_heap.h"
#include "game/model/collision/shape_records.h"
#include "runtime/kernel/memory.h"
#include "tests/game-core/maths_image.h"

namespace collision_test {

using namespace game::model::collision;
using game_core::kDoublePrecision;
using game_core::kSinglePrecision;

struct V3 {
  float x, y, z;
};

class CollisionTest : public game_core::MathsTest {
 protected:
  static constexpr uint32_t kHeapBytes = 0x40000;
  static constexpr float kFar = -1.0f;  // the deepest search's start; "nothing near"

  void SetUp() override {
    MathsTest::SetUp();
    WriteFloats(kFarDepth, {kFar});
    WriteFloats(kReach, {50.0f});
    WriteFloats(kFloorTolerance, {0.5f});
    WriteFloats(kNothingFound, {100000.0f});
    uint32_t base = 0, size = kHeapBytes;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    CallCdecl(sub_00079F50, {game::heap::kGameHeap, base, kHeapBytes});
    CallCdecl(sub_0006F570, {kListRecords, kListRecordCount});
  }

  // A set of n shapes at the tail of list, in category 1; its shapes are
  // written by the writers below, which leave them on and bound.
  uint32_t NewSet(int n, uint32_t list = ListRecord(0), uint32_t categories = 1) {
    const uint32_t set = CallCdecl(sub_0006F660, {static_cast<uint32_t>(n), list});
    guest::Write32(set + kSetCategories, categories);
    return set;
  }
  static uint32_t Shape(uint32_t set, int i) { return ShapeAt(set, i); }

  uint32_t Identity() { return Put({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}); }
  uint32_t Moved(V3 t) { return Put({1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z}); }
  // A quarter turn about z (x goes to y), scaled by s, then moved by t.
  uint32_t Turned(float s, V3 t) { return Put({0, -s, 0, t.x, s, 0, 0, t.y, 0, 0, s, t.z}); }

  static void Write(uint32_t shape, uint32_t flags, uint32_t matrix) {
    guest::Write32(shape + kShapeFlags, flags);
    guest::Write32(shape + kShapeMatrix, matrix);
    guest::Write32(shape + kShapeMatrix2, 0);
  }
  static void Point(uint32_t at, V3 p) { WriteFloats(at, {p.x, p.y, p.z}); }
  static void Sphere(uint32_t shape, uint32_t m, V3 c, float r, uint32_t extra = 0) {
    Write(shape, kSphere | extra, m);
    Point(shape + kShapeFirst, c);
    WriteFloats(shape + kShapeRadius, {r});
  }
  static void Capsule(uint32_t shape, uint32_t m, V3 p0, V3 p1, float r, uint32_t extra = 0) {
    Write(shape, kCapsule | extra, m);
    Point(shape + kShapeFirst, p0);
    Point(shape + kShapeSecond, p1);
    WriteFloats(shape + kShapeRadius, {r});
  }
  // kind: kSolidBox or kBoxInterior, with its face enables.
  static void Box(uint32_t shape, uint32_t m, V3 lo, V3 hi, uint32_t kind_and_faces) {
    Write(shape, kind_and_faces, m);
    Point(shape + kShapeFirst, lo);
    Point(shape + kShapeSecond, hi);
  }
  static constexpr uint32_t kAllFaces = kMinX | kMaxX | kMinY | kMaxY | kMinZ | kMaxZ;

  // The contact words: vector and depth.
  static std::vector<float> ContactOf(uint32_t shape) { return Get(shape + kShapeContact, 4); }
  static void SetContact(uint32_t shape, std::initializer_list<float> v) {
    WriteFloats(shape + kShapeContact, v);
  }
  static uint32_t Word(uint32_t at) { return guest::Read32(at); }
};

}  // namespace collision_test
