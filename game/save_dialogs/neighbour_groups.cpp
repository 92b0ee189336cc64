// The step groups of the unit operations and of the error screens, run by the
// flows on their own record, step and message word.
#include "game/save_dialogs/flows.h"
#include "game/save_dialogs/save_dialogs.h"
#include "runtime/cpu/guest_call.h"

namespace game::save_dialogs {

namespace {
uint32_t Group(Steps& s, X86Function group, uint32_t step) {
  return guest::Call(s.ctx(), group, {s.record(), step, s.message_word()});
}
}  // namespace

uint32_t UnitOperationSteps(Steps& s, uint32_t step) {
  return Group(s, sub_000BB6A0, step);
}
uint32_t LoadErrorSteps(Steps& s, uint32_t step) {
  return Group(s, sub_000BCFE0, step);
}
uint32_t SaveErrorSteps(Steps& s, uint32_t step) {
  return Group(s, sub_000BD180, step);
}

}  // namespace game::save_dialogs
