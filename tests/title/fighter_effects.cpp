// The spark move (the second attack button): the character program starts
// emitters at the right shoulder (the right arm's node) through the object
// scripts' emitter command (the object-script family's call of a routine of the
// call table): a burst whose particles spawn children and start emitters of
// their own, an emitter that follows the shoulder and leads a particle group
// the children home in on, embers at the shoulder's place and an orbit on an
// attachment at the shoulder. The last two post their object events, as a
// character's effects do.
#include "tests/title/fighter_effects.h"

#include <bit>
#include <initializer_list>

#include "game/effects/effect_particle.h"
#include "game/effects/particle_draw.h"
#include "game/object_scripts/object_scripts.h"
#include "tests/title/choices.h"
#include "tests/title/effect_extras.h"
#include "tests/title/round_extras.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace pf = game::effects::particle;

// The object-script family's call of a routine of the call table.
constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kObjectScriptCall = 0xCF1D1;

// The bank-5 templates the moves start, after the hit effects' three.
enum MoveTemplate : uint32_t {
  kBurstTemplate = 3,  // particles that spawn children and start emitters
  kChildTemplate,      // the children: they home in on group 0's node
  kOrbitTemplate,      // particles that orbit their emitter
  kLeaderTemplate,     // the particle that leads group 0
  kEmberTemplate,      // the emitters the burst's particles start
};

// The particle programs' operations, by the opcode the title gives them
// (class values 0xE0 and up stand alone): the operations that reach beyond
// the particle, ranks 48 to 61 of the dispatch's list, take 0xE0 to 0xED.
constexpr uint8_t kFirstSpawnOpcode = 0xE0;
constexpr uint32_t kFirstSpawnOperation = 48;
constexpr uint8_t kSetCallbackOperation = 60;
enum Opcode : uint8_t {
  kSpawnChild = 0xE0,        // word: template
  kSpawnChildMoving = 0xE2,  // word: template; the child takes the velocity
  kStartEmitterHere = 0xE5,  // word: template
  kLeadGroup = 0xE8,         // byte: group
  kHomeIn = 0xE9,            // byte: group
  kPullTowards = 0xEA,       // byte: group, quad strength, quad radius
  kDetach = 0xEB,            //
  kSetCallback = 0xEC,       // byte: callback (0 none)
  kSetValue = 0xED,          // byte: slot, quad value
};
// A wait of the longest count: the particle lives its life out.
constexpr uint8_t kWaitForEver[] = {0x3F, 0xFF};

constexpr uint32_t kOperationTable = 0x3214C, kOperationBytes = 0x321C4;
constexpr uint32_t kOperationBodies[62] = {
    0x30551, 0x30599, 0x30602, 0x3064A, 0x306ED, 0x30725, 0x30BD3, 0x30C44, 0x30D1A,
    0x31577, 0x314E6, 0x306B3, 0x30D4E, 0x30F28, 0x31F06, 0x30B76, 0x30BB1, 0x30FC3,
    0x31473, 0x306E1, 0x315E6, 0x316B9, 0x311F4, 0x31336, 0x3178C, 0x3198E, 0x30E7C,
    0x31DB8, 0x31E5F, 0x30D91, 0x30D9D, 0x30DA6, 0x30DB7, 0x30DC8, 0x30F10, 0x30F1C,
    0x31C8E, 0x31C97, 0x31CA3, 0x31CFD, 0x31D57, 0x31D63, 0x31D6F, 0x304B4, 0x31F78,
    0x31F8F, 0x31FA4, 0x31FB4, 0x30757, 0x307D3, 0x310BC, 0x31151, 0x30C66, 0x3085D,
    0x30999, 0x30A40, 0x315BF, 0x30F5F, 0x30F7B, 0x30DD1, 0x31C10, 0x31C39};

// The emitter command's tables. Its kinds (0 to 14) take their word counts
// (8, 12, 11 or 9 words: the four bodies in order), their path (a spark, or
// an attachment) and the object event they post (with the part and the
// placement, plus 8 or plus 4, or none) through byte tables. The title's
// kinds: 0 a spark (no event), 1 a spark aimed by a part's matrix (11
// words; the plain event, which only a spark at placement 2 posts), 2 an
// attachment (the plain event), 3 to 8 attachments without events, 9 to 14
// sparks with a program byte or a value (9 or 12 words) and no event. The
// events plus 8 and plus 4 hand the emitter over to the event's receiver
// (its life becomes endless until the receiver stops it): the title has no
// receiver, so it posts only the plain event.
constexpr uint32_t kWordBodies[4] = {0x91984, 0x91990, 0x91D70, 0x91D7C};
constexpr uint8_t kWordCase[15] = {0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 1, 3, 3, 1, 3};
constexpr uint32_t kPathBodies[2] = {0x919D5, 0x91BE1};
constexpr uint8_t kPath[15] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kEventBodies[4] = {0x91B84, 0x91BAD, 0x91BB2, 0x91D5E};
constexpr uint8_t kSparkEvent[14] = {3, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
constexpr uint32_t kAttachEventBodies[4] = {0x91CE4, 0x91D10, 0x91D17, 0x91D5E};
constexpr uint8_t kAttachEvent[15] = {3, 3, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
// Placements 0 and 2 make an attachment that follows its owner's node
// (flag 1), 1 and 3 one that keeps its place.
constexpr uint32_t kPlacementBodies[4] = {0x91C05, 0x91C18, 0x91C05, 0x91C18};

void WriteEmitterCommandTables() {
  for (uint32_t table : {0x91E10u, 0x91D88u})
    for (uint32_t i = 0; i < 4; ++i) Put32(table + 4 * i, kWordBodies[i]);
  for (uint32_t bytes : {0x91E20u, 0x91D98u})
    PutBytes(bytes, Bytes(std::begin(kWordCase), std::end(kWordCase)));
  for (uint32_t i = 0; i < 2; ++i) Put32(0x91DA8 + 4 * i, kPathBodies[i]);
  PutBytes(0x91DB0, Bytes(std::begin(kPath), std::end(kPath)));
  for (uint32_t i = 0; i < 4; ++i) {
    Put32(0x91DC0 + 4 * i, kEventBodies[i]);
    Put32(0x91DE0 + 4 * i, kPlacementBodies[i]);
    Put32(0x91DF0 + 4 * i, kAttachEventBodies[i]);
  }
  PutBytes(0x91DD0, Bytes(std::begin(kSparkEvent), std::end(kSparkEvent)));
  PutBytes(0x91DFE + 2, Bytes(std::begin(kAttachEvent) + 2, std::end(kAttachEvent)));
}

void WriteParticleOperations() {
  for (uint32_t k = 0; k < 62; ++k) Put32(kOperationTable + 4 * k, kOperationBodies[k]);
  Bytes spawn_ops(62 - kFirstSpawnOperation);
  for (uint32_t i = 0; i < spawn_ops.size(); ++i)
    spawn_ops[i] = static_cast<uint8_t>(kFirstSpawnOperation + i);
  // The callback install takes 0xE1 as well: the opcode the game's own
  // set-up callbacks and the emitter command's program kinds write.
  spawn_ops[1] = kSetCallbackOperation;
  PutBytes(kOperationBytes + kFirstSpawnOpcode, spawn_ops);
}

// The emitter command's words for kind 0 to 2 (a spark, an aimed spark, an
// attachment) at the right arm (part 4 of the figure).
constexpr uint32_t kRightArm = 4;
struct EmitterCall {
  uint32_t kind, placement, templ;
};
constexpr EmitterCall kSparkCalls[] = {
    {0, 0, kBurstTemplate},   // at the shoulder's place when the move starts
    {1, 1, kLeaderTemplate},  // an emitter that follows the shoulder, aimed by it
    {1, 2, kEmberTemplate},   // aimed, at the shoulder's place, with its event
    {2, 2, kOrbitTemplate},   // on an attachment that follows the shoulder, with its event
};

std::vector<uint8_t> Program(std::initializer_list<std::initializer_list<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  bytes.insert(bytes.end(), std::begin(kWaitForEver), std::end(kWaitForEver));
  return bytes;
}
std::vector<uint8_t> Quad(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
          static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

constexpr uint32_t kTextured = game::effects::draw_flags::kTextured;
constexpr uint32_t kAdditive = 1u << game::effects::draw_flags::kBlendShift;

}  // namespace

void AddMoveEffectTemplates(std::vector<fixtures::EmitterTemplateSpec>& t) {
  t.resize(kEmberTemplate + 1);
  // The burst: a few particles thrown up from the shoulder; each at once
  // spawns a child where it is and a moving child, two frames later starts
  // an ember emitter at its place, leaves its attachment, clears its
  // callback and sets its first value.
  std::vector<uint8_t> burst = {kSpawnChild,
                                0,
                                kChildTemplate,
                                kSpawnChildMoving,
                                0,
                                kChildTemplate,
                                0x02,
                                kStartEmitterHere,
                                0,
                                kEmberTemplate,
                                kDetach,
                                kSetCallback,
                                0,
                                kSetValue,
                                0};
  for (uint8_t b : Quad(1.0f)) burst.push_back(b);
  burst.insert(burst.end(), std::begin(kWaitForEver), std::end(kWaitForEver));
  t[kBurstTemplate] = {.emitter_life = 2,
                       .particle_life = 12,
                       .flags = pf::kGravityOn | pf::kDragOn | kTextured | kAdditive,
                       .gravity = 0.003f,
                       .drag = 0.85f,
                       .velocity = {0, 0.06f, 0},
                       .spawn_radius = 0.05f,
                       .spawn_angle = 1.0f,
                       .rate = 2.0f,
                       .size = 0.12f,
                       .program = burst};
  // The children home in on group 0's node, and are pulled towards it.
  std::vector<uint8_t> child = {kHomeIn, 0, kPullTowards, 0};
  for (float f : {0.002f, 0.05f})
    for (uint8_t b : Quad(f)) child.push_back(b);
  child.insert(child.end(), std::begin(kWaitForEver), std::end(kWaitForEver));
  t[kChildTemplate] = {.particle_life = 8,
                       .flags = pf::kDragOn | kTextured | kAdditive,
                       .drag = 0.7f,
                       .size = 0.07f,
                       .program = child};
  // The orbit: emission kind 2, particles circling their emitter.
  t[kOrbitTemplate] = {.control = 2,
                       .emitter_life = 8,
                       .particle_life = 8,
                       .flags = kTextured | kAdditive,
                       .spawn_radius = 0.15f,
                       .rate = 1.0f,
                       .size = 0.08f,
                       .kind = {0.2f, 0.0f, 0.0f},
                       .program = {std::begin(kWaitForEver), std::end(kWaitForEver)}};
  // The leader: one particle a frame for two frames that leads group 0.
  t[kLeaderTemplate] = {.emitter_life = 2,
                        .particle_life = 10,
                        .flags = pf::kDragOn | kTextured | kAdditive,
                        .drag = 0.8f,
                        .velocity = {0, 0.03f, 0},
                        .rate = 1.0f,
                        .size = 0.1f,
                        .program = Program({{kLeadGroup, 0}})};
  // The embers: a spark a frame for two frames, gone four frames later.
  t[kEmberTemplate] = {.emitter_life = 2,
                       .particle_life = 4,
                       .flags = pf::kDragOn | kTextured | kAdditive,
                       .drag = 0.5f,
                       .rate = 1.0f,
                       .size = 0.05f,
                       .program = {std::begin(kWaitForEver), std::end(kWaitForEver)}};
  if (Chosen().effect_extras) AddExtraEffectTemplates(t);
  if (Chosen().round_extras) AddRoundExtraTemplates(t);
}

void SparkMoveEffects(ScriptImage& img, const Operand& actor) {
  for (const EmitterCall& call : kSparkCalls) {
    // ObjectScriptCall: no target, the actor as the object; the event code
    // (0) and the call's number, then the routine's words.
    img.Op(kObjectScriptFamily, kObjectScriptCall, Imm(0), actor);
    img.Word(kEmitterCommandCall << 16);
    const float none = 0.0f;
    for (uint32_t w : {call.kind, kRightArm, call.placement, uint32_t{kHitEffectBank}, call.templ,
                       0u, std::bit_cast<uint32_t>(none), std::bit_cast<uint32_t>(none)})
      img.Word(w);
    // An aimed spark: the part whose matrix turns it, pitch and yaw.
    if (call.kind == 1)
      for (uint32_t w : {kRightArm, 0u, 0u}) img.Word(w);
  }
  if (Chosen().effect_extras) ExtraSparkMoveEffects(img, actor);
  if (Chosen().round_extras) RoundExtraSparkEffects(img, actor);
}

void WriteFighterEffectTables() {
  Put32(game::object_scripts::kCallTable + 4 * kEmitterCommandCall, kEmitterCommand);
  WriteEmitterCommandTables();
  WriteParticleOperations();
  WriteEffectObjectTables();
  WriteNodeProgramTables();
  WriteSecondaryMotionTables();
  if (Chosen().effect_extras) WriteExtraEffectTables();
  if (Chosen().round_extras) WriteRoundExtraTables();
}

}  // namespace title
