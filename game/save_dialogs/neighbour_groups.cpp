// The step groups of the unit operations and of the error screens belong to
// the flows' neighbours; until they link here directly they are reached by
// guest address.
#include "game/save_dialogs/flows.h"
#include "runtime/cpu/guest_call.h"

namespace game::save_dialogs {

namespace {
constexpr uint32_t kUnitOperationSteps = 0xBB6A0, kLoadErrorSteps = 0xBCFE0,
                   kSaveErrorSteps = 0xBD180;

uint32_t Group(Steps& s, uint32_t address, uint32_t step) {
  return guest::CallAddress(s.ctx(), address, {s.record(), step, s.message_word()});
}
}  // namespace

uint32_t UnitOperationSteps(Steps& s, uint32_t step) {
  return Group(s, kUnitOperationSteps, step);
}
uint32_t LoadErrorSteps(Steps& s, uint32_t step) {
  return Group(s, kLoadErrorSteps, step);
}
uint32_t SaveErrorSteps(Steps& s, uint32_t step) {
  return Group(s, kSaveErrorSteps, step);
}

}  // namespace game::save_dialogs
