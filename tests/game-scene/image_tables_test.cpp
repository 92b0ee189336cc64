// The image tables the animation code switches on, checked against the
// player's game when it is in "assets" (skipped otherwise):
// every entry the routines read must name one of their case bodies.
#include <gtest/gtest.h>

#include "game/scene/animated_points.h"
#include "game/scene/float_evaluator.h"
#include "game/scene/fog_objects.h"
#include "game/scene/node_controllers.h"
#include "game/scene/value_track_steps.h"
#include "game/scene/viewer/inspector.h"
#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

namespace values = game::scene::values;

// Runs the case lookup of each jump table over entries read from the real game image. Most tables
// are indexed directly, while some are reached through a byte table that first turns an id into an
// entry number. An entry whose address matches no case body comes back as kUnknown and fails the
// test.
class AnimationImageTables : public harness::GameImageTest {
 protected:
  // Uses EXPECT rather than ASSERT, so a run reports each bad entry with its address in hex
  // instead of stopping at the first.
  static void ExpectKnown(const guest::JumpTable& table, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_NE(table.Case(i), guest::JumpTable::kUnknown)
          << table.name() << " entry " << i << ": " << std::hex << table.Entry(i);
    }
  }
};

TEST_F(AnimationImageTables, ValueTrackTablesNameTheirCases) {
  ExpectKnown(values::kSteps, 7);
  ExpectKnown(values::kCommands, 6);
  ExpectKnown(values::kShapes, 6);
  // The byte table is indexed by the type minus 0x20, so these offsets stand for types 0x20 to
  // 0x80; the message adds the 0x20 back.
  for (const uint32_t type : {0x00u, 0x20u, 0x40u, 0x60u}) {
    const uint32_t entry = guest::ByteTableEntry(values::kReaderOfType, type);
    EXPECT_NE(values::kReaders.Case(entry), guest::JumpTable::kUnknown) << "type " << type + 0x20;
  }
}

TEST_F(AnimationImageTables, EvaluatorTablesNameTheirCases) {
  namespace ev = game::scene::evaluator;
  // Opcodes count from 0 and the last one is included, hence the extra entry.
  ExpectKnown(ev::kStepCases, ev::kLastOpcode + 1);
  ExpectKnown(ev::kActionCases, 8);
}

TEST_F(AnimationImageTables, ControllerTablesNameTheirCases) {
  namespace ctl = game::scene::controllers;
  ExpectKnown(ctl::kLimitCases, ctl::kLimitIds);
  for (const uint32_t bit : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u}) {
    // The byte table is indexed by the bit's value minus one, so these bits read bytes 0, 1, 3, 7
    // and 15. The bytes between belong to combined values and are not checked.
    const uint32_t entry = guest::ByteTableEntry(ctl::kComponentBytes, bit - 1);
    EXPECT_NE(ctl::kComponentCases.Case(entry), guest::JumpTable::kUnknown) << "bit " << bit;
  }
}

TEST_F(AnimationImageTables, FogAndPointChannelsNameTheirCases) {
  namespace fog = game::scene::fog;
  namespace pts = game::scene::points;
  for (uint32_t channel = fog::kFirstChannel; channel <= fog::kLastChannel; ++channel) {
    // Channels do not start at index 0, so the first channel is subtracted before the byte is
    // read.
    const uint32_t entry = guest::ByteTableEntry(fog::kChannelBytes, channel - fog::kFirstChannel);
    EXPECT_NE(fog::kChannelCases.Case(entry), guest::JumpTable::kUnknown) << "channel " << channel;
  }
  ExpectKnown(pts::kChannelCases, pts::kLastChannel - pts::kFirstChannel + 1);
}

TEST_F(AnimationImageTables, ViewerInspectorTablesNameTheirCases) {
  namespace it = game::scene::viewer::inspector_tables;
  ExpectKnown(it::kTargets, it::kChannels);
  ExpectKnown(it::kKinds, it::kChannels);
  ExpectKnown(it::kValueFields, it::kValueFieldCount);
  ExpectKnown(it::kColourFields, it::kColourFieldCount);
}

}  // namespace
