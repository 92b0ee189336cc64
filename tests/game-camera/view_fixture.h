// The camera over the real scene view: an engine arena with the scene's
// classes, the CameraView and point classes registered, and the entry lists
// set up as the game does, so the view entry is made and found for real.
#pragma once

#include "game/entries/entry_lists.h"
#include "game/render_device/camera_view.h"
#include "tests/game-camera/camera_fixture.h"
#include "tests/game-scene/scene_fixture.h"

GUEST_DECLARE(00027280);  // registers the point class

namespace camera_test {

class ViewTest : public CameraTestOn<scene_test::SceneTest, 0xA0000> {
 protected:
  void SetUp() override {
    CameraTestOn::SetUp();
    // The scene tree's group of release callbacks, which the entry lists'
    // set-up appends first.
    RegisterGuest(game::entries::kAppendBuiltinGroup,
                  [](X86Context& ctx, uint8_t*) { guest::Return(ctx); });
    WriteTable(game::entries::kDefaultConfig, {0x00070507u, 0});
    WriteTable(game::entries::kRelinkCases, {0x28100, 0x28140, 0x28180, 0x281C0});
    const uint32_t config = Take(64);
    CallCdecl(sub_00027AC0, {config});
    guest::Write8(config, 63);
    guest::Write8(config + 2, 3);
    CallCdecl(sub_00027AE0, {config});
    CallCdecl(sub_00027280);
    CallCdecl(sub_000145A0);
    guest::WriteF64(0x13FD08, 1e-6);
    WriteFloats(0x13FD2C, {1e-3f});
    WriteFloats(game::render_device::view::kReferenceUp, {0, 1, 0});
  }
};

}  // namespace camera_test
