// The pad script a whole-program test hands the program: whatever the text,
// reading it either fails with a reason or gives steps the program can hold
// on its virtual controllers without leaving their bounds.
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/app/scripted_run/pad_script.h"

std::vector<fuzz::Bytes> fuzz::Seeds() {
  std::vector<Bytes> seeds;
  for (const char* text : {
           "pads 2\n250 0 start\n253 0\n800 0 left\n803 0\n810 0 start # answer\n813 0\n",
           "pads 1\n0 0 a b x y back start leftstick rightstick white black up down left right "
           "lefttrigger righttrigger\n",
           "pads 4\n10 3 a\n10 2 b\n",
           "pads 5\n",
           "pads 1\n20 0 a\n10 0\n",
           "pads 1\n-1 0 a\n",
           "pads 1\n4294967296 0 a\n",
           "pads 1\n1 1 a\n",
           "pads 1\n1 0 jump\n",
           "1 0 a\n",
       }) {
    Bytes seed;
    PutText(seed, text);
    seeds.push_back(seed);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  app::PadScript script;
  std::string why;
  if (!app::ParsePadScript(in, script, why)) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  FUZZ_CHECK(script.steps.empty() || (script.pads >= 1 && script.pads <= app::kScriptedPadsMost));
  uint32_t last = 0;
  for (const app::PadStep& step : script.steps) {
    FUZZ_CHECK(step.present >= last);
    FUZZ_CHECK(step.port >= 0 && step.port < script.pads);
    FUZZ_CHECK((step.held >> app::kPadControlCount) == 0);
    last = step.present;
  }
  return 0;
}
