// Request bits as a port's button bits, mirrored to the character's side:
// the character's heading plus the camera's tells the side, and on the
// non-negative half the two direction bits (0 and 1) are exchanged.
#include "game/actors/actor_steps.h"
#include "game/camera/camera.h"
#include "game/script/character/input_recorder.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

namespace {

constexpr uint32_t kPortConfigurations = 0x9C28B4;
constexpr uint32_t kPortConfigurationSize = 16;
constexpr uint32_t kNoInputFlag = 0x10;  // byte 0 of the port object
constexpr uint32_t kPortNumber = 4;
constexpr uint32_t kActorHeading = 0x18C;

}  // namespace

GUEST_FUNCTION(000C0F10) {
  const uint32_t object = guest::Arg(ctx, 0), act = guest::Arg(ctx, 1), bits = guest::Arg(ctx, 2);
  uint32_t result = 0;
  if (!(guest::Read8(object) & kNoInputFlag)) {
    const uint32_t port = guest::Read32(object + kPortNumber);
    result = guest::Call(ctx, sub_00052FC0,
                         {kPortConfigurations + kPortConfigurationSize * port, bits}) &
             0xFFFF;
    const uint32_t camera = guest::Call(ctx, sub_0003E230, {0});
    const auto heading = static_cast<int16_t>(guest::Read16(act + kActorHeading) + camera);
    if (heading >= 0) result = (result & ~3u) | (result & 1) << 1 | (result >> 1 & 1);
  }
  ctx.eax = result;
  guest::Return(ctx);
}
