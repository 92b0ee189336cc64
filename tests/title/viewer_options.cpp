// The viewer with argument 0: each model it loads takes the motion file
// named after the model (its name up to the full stop, a full stop, and the
// suffix the image holds). The title's viewer model is "tma0000.dat", so its
// motion is "tma0000.mot": the same nod as the motion the option words name.
#include "tests/title/viewer_options.h"

namespace title {

namespace {

// Four bytes before the next image string (the sound banks' suffix).
constexpr uint32_t kMotionSuffix = 0x142C08;
constexpr char kSuffix[] = "mot";
static_assert(sizeof kSuffix <= 4, "the motion suffix runs into the next image string");
constexpr char kModelMotion[] = "tma0000.mot", kNamedMotion[] = "val00010000.mot";

}  // namespace

void AddViewerOptionsContent(DiscFiles& files) {
  PutString(kMotionSuffix, kSuffix);
  files[kModelMotion] = files.at(kNamedMotion);
}

}  // namespace title
