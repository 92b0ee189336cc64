// The further effects of the spark move, in a title built with
// --effect-extras: emitters at the right shoulder whose particles call the
// particle callbacks of the image's callback table and the hooks of an
// emitter's hook record, particles drawn as points, as stretched lines and
// attached to an attachment, an emitter whose particles go with it, and the
// program operations that deflect a particle's velocity and randomise its
// colour. Without the option the title holds none of this.
#include "tests/title/effect_extras.h"

#include <bit>
#include <initializer_list>

#include "game/actors/actor_record.h"
#include "game/actors/meters.h"
#include "game/effects/effect_particle.h"
#include "game/effects/effect_system.h"
#include "game/effects/particle_draw.h"
#include "tests/title/choices.h"
#include "tests/title/crate_effect_commands.h"
#include "tests/title/extra_script_families.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace pf = game::effects::particle;
namespace fl = game::effects::draw_flags;

constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kObjectScriptCall = 0xCF1D1;
constexpr uint32_t kRightArm = 4;

// The templates, past the moves' own and with room for more of theirs.
enum ExtraTemplate : uint32_t {
  kHeightTemplate = 20,  // callbacks 1 then 4: die below the emitter's height
  kFollowTemplate,       // callbacks 3 then 2: follow the emitter's node
  kBounceTemplate,       // callbacks 5 and 6: bounce on the fighters' floors
  kGoesWithTemplate,     // points that end with their emitter
  kStreakTemplate,       // stretched lines
  kAttachedTemplate,     // points on an attachment that start emitters
  kExtraTemplateEnd,
};
constexpr uint32_t kEmberTemplate = 7;  // the spark move's embers

// The particle programs' opcodes the extras use; the last three they add
// to the opcode table (kOperationBytes, indexed by opcode): the cone
// deflection, the random colour offsets and the jump to the mark.
constexpr uint32_t kOperationBytes = 0x321C4;
enum Opcode : uint8_t {
  kInstallCallback = 0xE1,   // byte: callback (0 none)
  kStartEmitterHere = 0xE5,  // word: template
  kDetach = 0xEB,            //
  kSetValue = 0xED,          // byte: slot, quad value
  kDeflect = 0xEE,           // quad: the cone's half-angle
  kColourOffsets = 0xEF,     // four signed bytes: colour A's offsets
  kJumpToMark = 0xF0,        // to the mark, the program's start when none is set
};
constexpr struct {
  uint8_t opcode, rank;
} kExtraOperations[] = {{kDeflect, 7}, {kColourOffsets, 22}, {kJumpToMark, 47}};
constexpr uint8_t kWaitForEver[] = {0x3F, 0xFF};

// The callback table, in the order the set-up callbacks name their
// followers: 1 keeps the emitter's height and makes the program install 4,
// 3 captures the emitter's node and makes it install 2.
constexpr uint32_t kCallbacks[] = {
    0xAB4A0,  // 1: the emitter's height, then callback 4
    0xAB7A0,  // 2: follow the captured node
    0xAB710,  // 3: capture the emitter's node, then callback 2
    0xAB8B0,  // 4: die below the kept height, sometimes with event 23
    0xAB4C0,  // 5: bounce on port 0's fighter's floor
    0xAB500,  // 6: the same for port 1's
};
// The emitter hook records the emitter command's value kinds pick by
// number: record 0 gives a particle's captured node back when it dies and
// takes the program's values. (A capture's emitter has no hooks: the kind
// that installs the capture's callback at every start gives it none.)
constexpr uint32_t kSparkHookRecords = 0x960E64;
constexpr uint32_t kReleaseCapture = 0xAB770, kValueHook = 0xAB480;
// The reset word's bit that makes every effect on a part the actor's
// program makes (the punch's attack shape) an impact too, whose event the
// part's byte picks (the fighter effects' part-event tables).
constexpr uint32_t kImpactOnEffects = 0x40000;

// The gauge two frames short of half: it fills by one a frame, and its
// crossing of the half posts the gauge event.
constexpr int32_t kGaugeShortOfHalf = game::actors::kGaugeHalf - 2;

// The node property whose setter case hands the value to the effect
// groups' node hook (the title's property ids take the setter's cases in
// order).
constexpr uint8_t kGroupProperty = 17;

// The emitter command's kinds the extras use: 3 an attachment without an
// event, 9 a spark whose template program starts with the callback install
// given in its ninth word, 12 a spark with the hook record its ninth word
// names.
constexpr uint32_t kAttachmentKind = 3, kProgramKind = 9, kHookKind = 12, kSparkKind = 0;
// Placement 0 at the part's place, 1 following its node, 2 an attachment
// that follows it.
struct ExtraCall {
  uint32_t kind, placement, templ, ninth;
};
constexpr ExtraCall kExtraCalls[] = {
    {kProgramKind, 0, kHeightTemplate, 1}, {kProgramKind, 1, kFollowTemplate, 3},
    {kHookKind, 0, kBounceTemplate, 0},    {kSparkKind, 0, kGoesWithTemplate, 0},
    {kSparkKind, 1, kStreakTemplate, 0},   {kAttachmentKind, 2, kAttachedTemplate, 0},
};

std::vector<uint8_t> Quad(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
          static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}
std::vector<uint8_t> Program(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  bytes.insert(bytes.end(), std::begin(kWaitForEver), std::end(kWaitForEver));
  return bytes;
}

constexpr uint32_t kAdditive = 1u << fl::kBlendShift;

}  // namespace

void AddExtraEffectTemplates(std::vector<fixtures::EmitterTemplateSpec>& t) {
  t.resize(kExtraTemplateEnd);
  // Thrown up and falling back: the first particle keeps the emitter's
  // height (callback 1, which the emitter command installs) and rewrites the
  // program's start to install callback 4, which its next run takes (a wait
  // of a frame, then the jump to the unset mark: the program's start); the
  // later ones install 4 at once. Each run deflects the velocity a little.
  t[kHeightTemplate] = {
      .emitter_life = 4,
      .particle_life = 40,
      .flags = pf::kGravityOn | kAdditive,
      .gravity = 0.004f,
      .velocity = {0, 0.05f, 0},
      .spawn_angle = 0.6f,
      .rate = 2.0f,
      .size = 0.06f,
      .program = {kInstallCallback, 0, kDeflect, 0x3D, 0xCC, 0xCC, 0xCD, 0x01, kJumpToMark}};
  // One particle (a fixed gain of one for one frame) that captures the
  // shoulder's node (callback 3, which the emitter command installs at every
  // start: the capture rewrites it to 2) and from its second run follows it
  // (callback 2).
  const std::vector<uint8_t> follow = {kInstallCallback, 0, 0x01, kInstallCallback, 2};
  t[kFollowTemplate] = {.emitter_life = 1,
                        .particle_life = 24,
                        .flags = pf::kDragOn | kAdditive,
                        .drag = 0.9f,
                        .velocity = {0.01f, 0.0f, 0},
                        .rate = -1.0f,
                        .size = 0.1f,
                        .program = Program({follow})};
  // Thrown out and down onto the floor: five frames of port 0's floor, then
  // port 1's; each particle's colour is offset at random, and its value goes
  // to the hook record's value hook (which, as the death hook, finds no
  // capture of the particle's to give back).
  std::vector<uint8_t> bounce = {kInstallCallback, 5, kColourOffsets, 0x20, 0xE0, 0x10, 0x00,
                                 kSetValue,        8};
  for (uint8_t b : Quad(0.0f)) bounce.push_back(b);
  bounce.insert(bounce.end(), {0x05, kInstallCallback, 6});
  t[kBounceTemplate] = {.emitter_life = 3,
                        .particle_life = 30,
                        .flags = pf::kGravityOn | kAdditive,
                        .gravity = 0.006f,
                        .velocity = {0.02f, 0.0f, 0},
                        .spawn_angle = 1.0f,
                        .rate = 2.0f,
                        .size = 0.06f,
                        .program = Program({bounce})};
  // Points that live long but end with their emitter, three frames on.
  t[kGoesWithTemplate] = {.control = 0x80,
                          .emitter_life = 3,
                          .particle_life = 60,
                          .flags = fl::kPointOrLine | pf::kDragOn | kAdditive,
                          .drag = 0.9f,
                          .velocity = {0, 0.03f, 0},
                          .spawn_angle = 1.0f,
                          .rate = 3.0f,
                          .size = 0.05f,
                          .program = Program({})};
  // Lines stretched along their velocity, from an emitter that follows
  // the shoulder.
  t[kStreakTemplate] = {.emitter_life = 4,
                        .particle_life = 10,
                        .flags = fl::kPointOrLine | fl::kStretched | kAdditive,
                        .velocity = {0, 0.04f, 0.02f},
                        .spawn_angle = 0.8f,
                        .rate = 2.0f,
                        .size = 0.05f,
                        .program = Program({})};
  // Points on an attachment at the shoulder: each starts an ember emitter
  // at once (which shares its attachment), and leaves the attachment four
  // frames later.
  t[kAttachedTemplate] = {
      .emitter_life = 4,
      .particle_life = 12,
      .flags = fl::kPointOrLine | pf::kDragOn | kAdditive,
      .drag = 0.8f,
      .velocity = {0, 0.02f, 0},
      .spawn_radius = 0.05f,
      .rate = 1.0f,
      .size = 0.05f,
      .program = Program({{kStartEmitterHere, 0, kEmberTemplate, 0x04, kDetach}})};
}

void AddExtraBeaconTracks(std::vector<fixtures::ModelTrack>& tracks) {
  // One linear segment (key command 1 for both ends) from 0 to 0 over 120
  // frames.
  std::vector<uint8_t> stream = {0x11};
  for (int b = 0; b < 8; ++b) stream.push_back(0);
  stream.push_back(120);
  tracks.push_back({.channel = kGroupProperty, .stream = std::move(stream)});
}

void ExtraSparkMoveEffects(ScriptImage& img, const Operand& actor) {
  for (const ExtraCall& call : kExtraCalls) {
    img.Op(kObjectScriptFamily, kObjectScriptCall, Imm(0), actor);
    img.Word(kEmitterCommandCall << 16);
    const uint32_t none = std::bit_cast<uint32_t>(0.0f);
    for (uint32_t w : {call.kind, kRightArm, call.placement, uint32_t{kHitEffectBank}, call.templ,
                       0u, none, none})
      img.Word(w);
    if (call.kind == kProgramKind || call.kind == kHookKind) img.Word(call.ninth);
  }
  ExtraScriptFamilies(img);
  img.Op(kInt32Family, kOr, At(actor, game::actors::kActorResetWord), Imm(kImpactOnEffects));
  img.Op(kWordFamily, kAssign, At(actor, game::actors::kActorGauge),
         Imm(static_cast<uint32_t>(kGaugeShortOfHalf)));
}

void WriteExtraEffectTables() {
  for (const auto& op : kExtraOperations) PutBytes(kOperationBytes + op.opcode, {op.rank});
  for (uint32_t i = 0; i < std::size(kCallbacks); ++i)
    Put32(game::effects::kDefaultCallbackTable + 4 * i, kCallbacks[i]);
  const uint32_t hooks = Room(12);
  Put32(hooks, 0);
  Put32(hooks + 4, kReleaseCapture);
  Put32(hooks + 8, kValueHook);
  Put32(kSparkHookRecords, hooks);
  WriteCrateEffectCommandTables();
}

}  // namespace title
