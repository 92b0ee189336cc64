// The viewer's pages called as their menu records call them, with their
// texts written as short test formats.
#pragma once

#include <vector>

#include "tests/game-mode-nine/mode_nine_fixture.h"

namespace mode_nine_test {

class PageTest : public ModeNineTest {
 public:
  // Data words of the cached resources, and the records that hold them.
  static std::vector<uint32_t>& Resources() {
    static std::vector<uint32_t> s_data;
    return s_data;
  }
  static std::vector<uint32_t>& Records() {
    static std::vector<uint32_t> s_records;
    return s_records;
  }

 protected:
  void SetUp() override {
    ModeNineTest::SetUp();
    Resources().clear();
    Records().clear();
    b_ = NewState();
  }
  uint32_t Send(X86Function page, uint32_t message) { return CallCdecl(page, {b_, message}); }
  void AddResource(uint32_t data) {
    const uint32_t r = Alloc(64);
    guest::Write32(r + 56, data);
    Resources().push_back(data);
    Records().push_back(r);
  }
  // A model entry whose ViewerModel holds `player`.
  void GivePlayer(uint32_t inst, uint32_t player) {
    const uint32_t e = Create(kModelId, 30, 128);
    const uint32_t m = Alloc(model::kSize);
    guest::Write32(m + model::kPlayer, player);
    guest::Write32(e + kEntryData, m);
    guest::Write32(e + kEntryRelease, model::kRelease);
    guest::Write32(inst + game::model::kInstanceOwnerEntry, e);
  }
  int16_t Field(uint32_t offset) { return S16(b_ + offset); }
  void SetField(uint32_t offset, int16_t v) {
    guest::Write16(b_ + offset, static_cast<uint16_t>(v));
  }
  uint32_t b_ = 0;
};

}  // namespace mode_nine_test
