// Scripted failures at every step of every road a save can take: whatever
// fails, the flows create and delete only what they must, and give back
// everything they hold.
#include <cstdio>
#include <string>

#include "game/save_dialogs/save_dialogs.h"
#include "tests/game-save-dialogs/flow_fixture.h"

namespace save_dialogs_test {
namespace {

using namespace game::save_dialogs;

constexpr uint32_t kSaveExists = 0x9A41C8;

// One road to the unit.
struct Road {
  const char* name;
  bool task;
  uint32_t quick;
  std::vector<StorageFake::Failure> shape;  // what makes the road
  uint32_t error_flag = 0, save_exists = 0;
  bool creates = false;     // the road creates the save
  bool may_delete = false;  // a failure after the create deletes it again
};

const Road kRoads[] = {
    {"quick save over the save", false, 1, {}},
    {"save over the save", false, 0, {}},
    {"task save over the save", true, 0, {}},
    {"new save", false, 0, {{unit::kPrepare, 1, 16}}, 0, 0, true, true},
    {"new save while the save's folder is there", false, 0, {{unit::kPrepare, 1, 16}}, 0, 1, true},
    {"save made again after a unit error", false, 0, {}, 1, 0, true},
    {"fallback rebuilding the save", false, 0, {{unit::kWrite, 1, 5}}, 0, 1, true},
};

// The failing routine's name, for the trace.
std::string NameOf(X86Function routine) {
  const std::pair<X86Function, const char*> names[] = {
      {unit::kCheck, "check"},     {unit::kFreeSpace, "free space"},
      {unit::kPrepare, "prepare"}, {unit::kClose, "close"},
      {unit::kWrite, "write"},     {unit::kRefreshSpace, "refresh space"},
      {unit::kFinish, "finish"},   {unit::kCreateSave, "create save"}};
  for (const auto& [r, name] : names)
    if (r == routine) return name;
  return "another routine";
}

// On the new-save road, the failures after the create that delete what the
// new-save steps made: its close, the start of the write and the write.
bool DeletesTheNewSave(const StorageFake::Failure& f) {
  return (f.routine == unit::kClose && f.call == 1) || (f.routine == unit::kWrite && f.call <= 2);
}

class SaveSafetyTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    FreeBlocksRoutine() = [](X86Context& ctx, uint8_t*) {
      guest::Write32(guest::Arg(ctx, 1), 10);
      ctx.eax = 0;
      guest::Return(ctx);
    };
  }

  void Prepare(const Road& road) {
    ResetWorld();
    world().pad = kPadYes | kPadConfirm;
    unit().fails = road.shape;
    unit().error_flag = road.error_flag;
    guest::Write32(kSaveExists, road.save_exists);
  }

  void Drive(const Road& road) {
    if (road.task) {
      RunTask(CallCdecl(sub_000BEF90, {road.quick}));
    } else {
      EXPECT_EQ(CallCdecl(sub_000BE110, {road.quick}), 1u);
    }
  }

  void ExpectSafe(const Road& road, int deletes) {
    EXPECT_LE(unit().Calls(unit::kCreateSave), road.creates ? 1 : 0);
    EXPECT_EQ(unit().Calls(unit::kDeleteSave), deletes);
    ExpectSettled(heap_);
  }
};

TEST_F(SaveSafetyTest, EveryRoadEndsWellWithoutFailures) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    Prepare(road);
    Drive(road);
    EXPECT_TRUE(world().errors.empty());
    EXPECT_EQ(unit().Calls(unit::kCreateSave), road.creates ? 1 : 0);
    EXPECT_GE(unit().Calls(unit::kWrite), 2);
    EXPECT_EQ(Shown(31), road.quick ? 10 : 60);
    ExpectSafe(road, 0);
  }
}

TEST_F(SaveSafetyTest, AUnitLostAtAnyCheckCreatesOrDeletesNothingMore) {
  for (const Road& road : kRoads) {
    for (int check = 1;; ++check) {
      SCOPED_TRACE(std::string(road.name) + ", lost at check " + std::to_string(check));
      Prepare(road);
      unit().missing_from = check;
      Drive(road);
      ExpectSafe(road, 0);
      if (unit().Calls(unit::kMissing) < check) break;  // the road never got that far
      ASSERT_FALSE(world().errors.empty());
      EXPECT_EQ(world().errors[0].step, 0u);
      ASSERT_LT(check, 40);
    }
  }
}

TEST_F(SaveSafetyTest, AFailingStepDeletesOnlyAPartlyMadeNewSave) {
  const StorageFake::Failure failures[] = {
      {unit::kCheck, 1, 13}, {unit::kFreeSpace, 1, 1},     {unit::kPrepare, 1, 5},
      {unit::kClose, 1, 1},  {unit::kRefreshSpace, 1, 18}, {unit::kCreateSave, 1, 1},
      {unit::kWrite, 1, 3},  {unit::kWrite, 2, 3},         {unit::kWrite, 3, 3},
      {unit::kWrite, 4, 3},  {unit::kFinish, 1, 1},        {unit::kClose, 2, 1},
  };
  for (const Road& road : kRoads) {
    for (const StorageFake::Failure& f : failures) {
      SCOPED_TRACE(std::string(road.name) + ", routine " + NameOf(f.routine) + " call " +
                   std::to_string(f.call));
      Prepare(road);
      bool shaped = false;
      for (const auto& s : road.shape) shaped |= s.routine == f.routine && s.call == f.call;
      if (shaped) continue;
      unit().fails.push_back(f);
      unit().result = -200;  // a failing create answers no message id
      Drive(road);
      ExpectSafe(road, road.may_delete && DeletesTheNewSave(f) ? 1 : 0);
    }
  }
}

TEST_F(SaveSafetyTest, AFailedCreateBeforeTheWriteIsReported) {
  const Road& road = kRoads[5];
  Prepare(road);
  unit().fails = {{unit::kCreateSave, 1, 1}};
  unit().result = -200;
  Drive(road);
  ASSERT_EQ(world().errors.size(), 1u);
  EXPECT_EQ(world().errors[0].step, 1u);
  EXPECT_EQ(world().errors[0].message, 67u);
  EXPECT_EQ(unit().Calls(unit::kWrite), 0);
  ExpectSafe(road, 0);
}

}  // namespace
}  // namespace save_dialogs_test
