// The viewer's content: the model its option words name with their
// defaults (the first name kind with the value 1, ".dat"), with its
// companion, as loose files of the disc; and its two motion files (the one
// the motion word names, and the image's fixed one), each a bank of one
// motion that nods the model's head.
#include "tests/fixtures/motion_bank_writer.h"
#include "tests/title/fighters.h"

namespace title {

namespace {

constexpr char kViewerModel[] = "tma0000";
constexpr char kNamedMotion[] = "val00010000.mot", kFixedMotion[] = "viewer.mot";

std::vector<fixtures::ModelPart> Totem() {
  constexpr uint32_t kBody = 0xFF40A040, kHead = 0xFFE0C020;
  return {{.parent = -1,
           .translation = {0, 0.5f, 0},
           .mesh = fixtures::Box({0.2f, 0.5f, 0.2f}, {0, 0, 0}, kBody),
           .colour = kBody},
          {.parent = 0,
           .translation = {0, 0.7f, 0},
           .mesh = fixtures::Box({0.15f, 0.15f, 0.15f}, {0, 0, 0}, kHead),
           .colour = kHead}};
}

std::vector<uint8_t> Nod() {
  fixtures::MotionSpec nod{
      .length = 1.0f,
      .curves = {{.flags = 0x2000001,
                  .channel = 1,
                  .times = {0.0f, 0.5f, 1.0f},
                  .values = {{0, 0.7f, 0, 0}, {0, 0.8f, 0, 0}, {0, 0.7f, 0, 0}}}}};
  return fixtures::WriteMotionBank(0, {nod});
}

}  // namespace

void AddViewerContent(DiscFiles& files) {
  Banks banks;
  AddModel(banks, "viewer", kViewerModel, Totem());
  for (const fixtures::BankMember& member : banks["viewer"]) files[member.name] = member.data;
  files[kNamedMotion] = Nod();
  files[kFixedMotion] = Nod();
}

}  // namespace title
