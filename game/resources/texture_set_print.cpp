// TextureSetPrint: the figures of one texture set of a texture group, as
// lines of the text list, for the debug viewer's resource page. Word indexes
// k and j pick words after the set's fixed fields for the viewer to step
// through; nothing is checked against the set's counts.
//
// The lines' format texts are the program's own, held here; each is put on
// the guest stack for the call, since the text list reads its format from
// guest memory. Format and kind codes are printed as numbers.
#include <cstring>

#include "game/resources/resource_cache.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

namespace ts = game::resources::texture_set;

namespace {

constexpr uint32_t kKind = 8;          // of a texture set
constexpr uint32_t kSecondCount = 22;  // u16 shown beside the palette count
constexpr uint32_t kKilobyteShift = 10;

// Host text copied onto the guest stack for as long as the object lives.
class StackText {
 public:
  StackText(X86Context& ctx, const char* text) : ctx_(ctx), saved_esp_(ctx.esp) {
    const uint32_t bytes = static_cast<uint32_t>(std::strlen(text)) + 1;
    ctx_.esp -= (bytes + 3) & ~3u;
    guest::WriteBytes(ctx_.esp, text, bytes);
    address_ = ctx_.esp;
  }
  ~StackText() { ctx_.esp = saved_esp_; }
  StackText(const StackText&) = delete;
  StackText& operator=(const StackText&) = delete;
  uint32_t address() const { return address_; }

 private:
  X86Context& ctx_;
  uint32_t saved_esp_;
  uint32_t address_ = 0;
};

template <class... Values>
void Print(X86Context& ctx, const char* format, Values... values) {
  const StackText text(ctx, format);
  guest::Call(ctx, sub_00075ED0, {text.address(), static_cast<uint32_t>(values)...});
}

}  // namespace

GUEST_FUNCTION(00075A80) {
  const uint32_t group = guest::Arg(ctx, 0), index = guest::Arg(ctx, 1);
  const uint32_t k = guest::Arg(ctx, 2), j = guest::Arg(ctx, 3);
  const uint32_t set = guest::Read32(group + 4 + 4 * index);
  const uint32_t textures = guest::Read32(set + ts::kHeaderCount);
  const uint32_t format = guest::Read32(set + ts::kFormat);
  const uint32_t width = guest::Read32(set + ts::kWidth);
  const uint32_t height = guest::Read32(set + ts::kHeight);
  const uint32_t one = guest::Call(ctx, sub_000759D0, {format, width, height});
  const uint32_t total = one * textures;

  Print(ctx, "GROUP %08X SETS %d", group, guest::Read32(group));
  Print(ctx, "SET %d AT %08X", index, set);
  Print(ctx, "SIZE %dK (%d)", (total + 1) >> kKilobyteShift, total);
  Print(ctx, "TEXTURES %d", textures);
  Print(ctx, "FORMAT");
  Print(ctx, "%d", format);
  Print(ctx, "KIND");
  Print(ctx, "%d", guest::Read32(set + kKind));
  Print(ctx, "%dX%d PALETTES %d %d", width, height, guest::Read16(set + ts::kPaletteCount),
        guest::Read16(set + kSecondCount));
  Print(ctx, "WORD %d: %08X", k, guest::Read32(set + ts::kHeaders + 4 * k));
  Print(ctx, "TEXTURE %dK (%d)", (one + 1) / 1024, one);
  Print(ctx, "WORD %d: %08X", j, guest::Read32(set + ts::kHeaders + 4 * (j + textures)));
  guest::Return(ctx);
}
