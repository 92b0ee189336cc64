#include "tests/title/scene_nodes.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "tests/title/choices.h"
#include "tests/title/model_entry.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using fixtures::Box;
using fixtures::ModelPart;
using fixtures::PartController;
using namespace scriptbuild;

constexpr char kNodesResource[] = "nodes01";

// Scene node flags: the hinge and offset transform kinds, and the second
// and fourth passes (which the view defers while its draw mode asks).
constexpr uint32_t kHinge = 0x400000, kOffset = 0x600000;
constexpr uint32_t kSecondPass = 0x80000, kFourthPass = 0x100000;
// A skinned mesh's bones are taken in the frame of the nearest node marked
// as a frame root; the skinned block's own node is one, so its bone stays
// where its node is.
constexpr uint32_t kFrameRoot = 0x2;
// Controller descriptions: the active bit and the kinds (node reference,
// limit, parameters). The hinge reads its limits by ids 5 (lower) and 6
// (upper), and the sign of its angle from bit 2 of its parameters' control
// word; the hand is the hinge's target by its reference of id 1.
constexpr uint32_t kActive = 0x80000000, kReference = 0x10000000, kLimit = 0x20000000,
                   kParameters = 0x40000000;
constexpr uint32_t kLowerLimit = 5, kUpperLimit = 6, kAngleKept = 0x4, kTargetReference = 1;

// The hinge stands at the post's top, a bone's length along the post's x
// axis; the arm is that long too, and the hand at its end aims at a point
// up and to the right, 60 degrees above the post's x axis, which the upper
// limit holds the arm at 30 degrees.
constexpr float kPostX = 0.0f, kPostHeight = 1.2f, kBone = 0.3f, kArm = 0.6f;
// The limits in degrees (the clone of a chain turns them into radians).
constexpr float kLimitDegrees = 30.0f;
constexpr uint32_t kPostColour = 0xFF806040, kArmColour = 0xFFE0E040, kHandColour = 0xFFE040E0,
                   kSkinColour = 0xFF40C0E0;

// The script-addressable block whose words +52 and +56 the scene's view
// entry hands to the deferred draws as their two modes (defer, sort).
constexpr uint32_t kDrawModeBlock = 0x9BFAA0;
constexpr int32_t kDeferWord = 0x34, kSortWord = 0x38;

// The program family's start by name, last in its priority.
constexpr uint32_t kStartByName = 0xC568B;
constexpr uint32_t kSharedDwords = 16, kStackDwords = 32, kProgramSize = 0x400;

uint32_t Word(float f) {
  return std::bit_cast<uint32_t>(f);
}

// The companion of a model whose two maps are empty: its instance has no
// model nodes, so nothing walks its tree to take the transform kinds off.
Bytes NoModelNodes() {
  Bytes b(24, 0);
  const auto put = [&](uint32_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  put(0, 8);    // the entry list: the one pair, then 0
  put(8, 16);   // the pair: the node map
  put(12, 20);  // and the item map, each a count of 0
  return b;
}

}  // namespace

void StartSceneNodes(ScriptImage& img, uint32_t priority) {
  if (!Chosen().scene_nodes) return;
  // Its model is in the second stage's scene file alone: on another stage
  // the program would ask the disc for a file it does not hold.
  OnStage(img, kSecondStageScene, [&] {
    img.Op(kProgramFamily, kStartByName, Imm(priority), Imm(0));
    img.String(kSceneNodesProgram);
  });
}

Bytes SceneNodesScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kSharedDwords, kStackDwords);
  ClearSharedArea(img);
  const Operand model = R(5), entry = R(6);
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kNodesResource);
  img.Op(kWordFamily, kAssign, model, R(kResultRegister));
  DrawModelEntry(img, model, entry);
  OnExit(img, [&] {
    img.Op(kWordFamily, kAssign, At(Block(kDrawModeBlock), kDeferWord), Imm(0));
    img.Op(kWordFamily, kAssign, At(Block(kDrawModeBlock), kSortWord), Imm(0));
    DestroyModelEntry(img, entry);
  });
  // Every frame, since the round's start may set the modes back.
  const Label frame = img.Here();
  img.Op(kWordFamily, kAssign, At(Block(kDrawModeBlock), kDeferWord), Imm(1));
  img.Op(kWordFamily, kAssign, At(Block(kDrawModeBlock), kSortWord), Imm(1));
  img.Imm16(kCoreFamily, kWait, 1);
  Jump(img, frame);
  img.Finish();
  return AssembledProgram(kProgramSize);
}

void AddSceneNodes(Banks& banks, const std::string& file) {
  if (!Chosen().scene_nodes) return;
  const uint32_t deferred = kSecondPass | kFourthPass;
  const PartController bone{.control = kActive | kParameters, .parameters = {Word(kBone), 0}};
  std::vector<ModelPart> parts = {
      // The post, its top at the root's place, at the floor's middle.
      {.parent = -1,
       .translation = {kPostX, kPostHeight, -1.2f},
       .flags = deferred,
       .mesh = Box({0.06f, kPostHeight / 2, 0.06f}, {0, -kPostHeight / 2, 0}, kPostColour),
       .colour = kPostColour,
       .controllers = {bone}},
      // The skinned block: its bone is two halves of its own node. The
      // title's vertex program reads no bone constants, so the block shows
      // with the constants of the draw before it, the post's: at the post's
      // top. It is drawn right after the post for that.
      {.parent = 0,
       .translation = {-0.3f, -0.9f, 0},
       .flags = kFrameRoot | deferred,
       .mesh = Box({0.1f, 0.1f, 0.1f}, {0, 0, 0}, kSkinColour),
       .colour = kSkinColour,
       .skin = {{0.5f, 0.5f}}},
      // The arm on its hinge.
      {.parent = 0,
       .flags = kHinge | deferred,
       .mesh = Box({kArm / 2, 0.04f, 0.04f}, {kArm / 2, 0, 0}, kArmColour),
       .colour = kArmColour,
       .controllers = {{.control = kActive | kLimit | kLowerLimit, .limit = -kLimitDegrees},
                       {.control = kActive | kLimit | kUpperLimit, .limit = kLimitDegrees},
                       {.control = kActive | kParameters | kAngleKept,
                        .parameters = {Word(kArm), 0}}}},
      // The hand: its translation is the point the arm aims at, in world
      // terms; the offset kind puts it at the arm's end.
      {.parent = 2,
       .translation = {kPostX + kBone + 0.7f, kPostHeight + 1.2f, -1.2f},
       .flags = kOffset | deferred,
       .mesh = Box({0.07f, 0.07f, 0.07f}, {0, 0, 0}, kHandColour),
       .colour = kHandColour,
       .controllers = {{.control = kActive | kReference | kTargetReference, .node = 0}}},
  };
  AddModel(banks, file, kNodesResource, std::move(parts));
  fixtures::BankMember& companion = banks[file].back();
  if (companion.name != std::string(kNodesResource) + ".lnk")
    throw std::logic_error("the model's companion is not its file's last member");
  companion.data = NoModelNodes();
}

void AddSceneNodesProgram(DiscFiles& files) {
  if (Chosen().scene_nodes) files[kSceneNodesProgram] = SceneNodesScript();
}

}  // namespace title
