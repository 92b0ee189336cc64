#include "tests/title/wander_script.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace title {

namespace {

// splitmix64: a draw that is the same on every standard library (the
// library's distributions are not).
class Draw {
 public:
  explicit Draw(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n - 1
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  uint32_t Between(uint32_t low, uint32_t high) { return low + Below(high - low + 1); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

// The controls with how often each is drawn: the menus move on directions,
// A and Start, so those come most.
struct Weighted {
  const char* name;
  uint32_t weight;
};
constexpr Weighted kControls[] = {
    {"a", 8},         {"b", 4},           {"x", 3},
    {"y", 3},         {"start", 5},       {"back", 2},
    {"up", 4},        {"down", 4},        {"left", 4},
    {"right", 4},     {"stickup", 2},     {"stickdown", 2},
    {"stickleft", 2}, {"stickright", 2},  {"white", 1},
    {"black", 1},     {"lefttrigger", 1}, {"righttrigger", 1},
    {"leftstick", 1}, {"rightstick", 1},
};

const char* DrawControl(Draw& draw) {
  uint32_t total = 0;
  for (const Weighted& c : kControls) total += c.weight;
  uint32_t pick = draw.Below(total);
  for (const Weighted& c : kControls) {
    if (pick < c.weight) return c.name;
    pick -= c.weight;
  }
  return kControls[0].name;
}

// A length of hold or pause: mostly short, sometimes long.
uint32_t DrawLength(Draw& draw, uint32_t shortest, uint32_t usual, uint32_t longest) {
  if (draw.OneIn(8)) return draw.Between(usual, longest);
  return draw.Between(shortest, usual);
}

struct Line {
  uint32_t present;
  int port;
  std::string what;
};

// One pad's lines from power-on to `presents`.
void Wander(Draw& draw, int port, uint32_t start, uint32_t presents, std::vector<Line>& lines) {
  uint32_t at = start + draw.Between(0, 60);
  while (at < presents) {
    if (draw.OneIn(40)) {
      // Out for a while, then back in.
      lines.push_back({at, port, "unplug"});
      at += DrawLength(draw, 10, 120, 900);
      if (at >= presents) return;
      lines.push_back({at, port, "plug"});
      at += draw.Between(1, 30);
      continue;
    }
    std::string held;
    for (uint32_t n = draw.OneIn(4) ? draw.Between(2, 3) : 1; n > 0; --n)
      held += std::string(held.empty() ? "" : " ") + DrawControl(draw);
    lines.push_back({at, port, held});
    at += DrawLength(draw, 1, 12, 240);
    if (at >= presents) return;
    lines.push_back({at, port, "none"});
    at += DrawLength(draw, 0, 30, 400);
  }
}

}  // namespace

std::string WanderScript(uint64_t seed, uint32_t presents) {
  Draw draw(seed);
  std::vector<Line> lines;
  // One seed in three leaves the title screen alone long enough for its
  // attract demos to begin, so the presses also meet a demo.
  const uint32_t start = draw.OneIn(3) ? draw.Between(600, 2000) : 0;
  // Each pad draws from its own stream, so the second pad's presses do not
  // shift when the first's change.
  for (int port = 0; port < 2; ++port) {
    Draw own(draw.Next());
    Wander(own, port, start, presents, lines);
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.present < b.present; });
  std::ostringstream out;
  out << "# wandering pads, seed " << seed << ", " << presents << " presents\npads 2\n";
  for (const Line& line : lines)
    out << line.present << " " << line.port << " " << line.what << "\n";
  return out.str();
}

}  // namespace title

namespace title {

// Every switch of title_builder is in one set but those of kWanderLeftOut.
// --moving-parts goes with the switches that add nothing to the round's
// code: with those that do, or with a debug level set, the round's code no
// longer fits before its element data.
// --model-checks goes with the round's switches: its program runs in a
// round on the second stage alone and ends with that round or its demo,
// which the round set's seeds meet often.
const WanderSet kWanderSets[] = {
    {"plain", ""},
    {"rich", "--music-unlocked --setup-paths --continue-offer --run-to-the-end --match-panels"},
    {"menus", "--text-menus --debug-reports --actor-commands --moving-parts"},
    {"viewers",
     "--front-end-viewers --viewer-options --camera-checks --screen-flare --debug-level 1"},
    {"round",
     "--node-directions --stage-tracks --effect-extras --round-extras --buried-flare "
     "--scene-nodes --model-checks"},
};
const size_t kWanderSetCount = sizeof kWanderSets / sizeof kWanderSets[0];

// A title built to fault stops at the first pointer the game takes from
// the title's own section, in every run alike, so wandering on it finds
// nothing (the crash runs play it).
const char* const kWanderLeftOut[] = {"--faulting"};
const size_t kWanderLeftOutCount = sizeof kWanderLeftOut / sizeof kWanderLeftOut[0];

const WanderSet* FindWanderSet(const std::string& name) {
  for (const WanderSet& set : kWanderSets)
    if (name == set.name) return &set;
  return nullptr;
}

}  // namespace title
