// Initialised data of the game image that the start-up path reads: seeds
// and their selector, and the constants the game's arithmetic scales by.
#include <string>

#include "tests/title/title.h"

namespace title {

namespace {

// The random generators: two seeds and the selector naming the one in use
// (the gameplay seed until the first frame), and the float variant's scale.
constexpr uint32_t kGameplaySeed = 0x14C1EC, kSeedSelector = 0x14C1F4;
constexpr uint32_t kRandomScale = 0x140B78;

// The disc error screen's two short and six long message lines. The screen
// places only the first line and draws each line as a string of its own,
// every one centred, so each ends with a line feed: the next line then
// starts one line lower instead of over it.
constexpr uint32_t kShortMessage = 0x14E3A0, kLongMessage = 0x14E460;
constexpr const char* kShortLines[2] = {"The disc cannot be read.\n", "Please wait.\n"};
constexpr const char* kLongLines[6] = {"The disc cannot be read.\n",
                                       "Please check the disc\n",
                                       "for dirt or damage,\n",
                                       "then put it back in.\n",
                                       "\n",
                                       "\n"};

uint32_t Text(const char* text) {
  const std::string s(text);
  const uint32_t at = Room(static_cast<uint32_t>(s.size()) + 1);
  PutString(at, s);
  return at;
}

}  // namespace

// The save image's reference constant (16 bytes, through a pointer): the
// header of a saved image is its bitwise NOT.
constexpr uint32_t kSaveReferencePointer = 0x14D378;

// The arithmetic constants of the image that the game's code names by
// address. The title gives them the values their uses call for: the zero
// and one every test compares with, halves, the colour byte scales, the
// angle units (degrees for the float angles, 65536 units a turn for the
// 16-bit ones) and the small tolerances of normalisations.
struct FloatConstant {
  uint32_t address;
  float value;
};
constexpr float kPi = 3.14159265358979f;
constexpr FloatConstant kFloats[] = {
    {0x13FC68, 0.0f},           // zero
    {0x13FD18, 1.0f},           // one
    {0x13FD00, 0.5f},           // a half (and half a pixel span)
    {0x13FD28, 4294967296.0f},  // 2^32, for unsigned conversions
    {0x140AA8, -1.0f},          // minus one (the viewport's y flip)
    {0x14A38C, 0.5f},           // the pixel centre
    {0x13FD04, kPi / 180.0f},   // degrees to radians
    {0x13FC6C, 180.0f / kPi},   // radians to degrees
    {0x13FC60, -kPi / 2},       // arc sine below -1
    {0x13FC64, kPi / 2},        // arc sine above 1
    // Half and full turns in radians: the arc cosine below -1, and the
    // emitters' cone and azimuth spans (a sphere's whole cone, a random
    // azimuth over the circle).
    {0x140AA4, kPi},
    {0x140DC0, 2 * kPi},
    {0x13FD2C, 1.0e-5f},        // "nearly parallel"
    {0x13FDA8, 1.0e-6f},        // smallest divisor
    {0x140ACC, 1.0f / 255.0f},  // colour byte to float
    {0x1409C4, 255.0f},         // float to colour byte
    // The curves' constants, which the other routines reading the same
    // words share. The cubic bases are made of two, three, four, six and a
    // sixth (the B-spline's weights are (1 - u)^3 / 6, (3u^3 - 6u^2 + 4) / 6,
    // ...). The arc length is Simpson's rule over eight intervals: a step of
    // an eighth of the range, odd points weighed four, the sum times a third
    // of the step.
    {0x140BE0, 2.0f},
    {0x140BDC, 3.0f},
    {0x140BE4, 4.0f},
    {0x140BE8, 6.0f},
    {0x140BEC, 1.0f / 6.0f},
    {0x140BF8, 1.0f / 8.0f},
    {0x140BF4, 1.0f / 3.0f},
    // The title's choices, where only the role is fixed: how far below zero
    // a square of a speed may round and still count as zero, and the
    // arc-length search's tolerance.
    {0x140BF0, -1.0e-4f},
    {0x140BFC, 1.0e-4f},
    {0x1419DC, 0.1f},               // smallest distance
    {0x141254, 1000.0f},            // largest distance
    {0x1419E0, 65536.0f / 360.0f},  // degrees to 16-bit angle
    {0x143098, 65536.0f / 360.0f},  // degrees to turn units
    {0x1419E8, 360.0f / 65536.0f},  // turn units to degrees
    {0x144734, 360.0f},             // a full turn
    // The angle tables: a sine entry is 360 / 16384 degrees (times the
    // degrees-to-radians factor above); the arctangent table takes ratios
    // in steps of 1 / 2048 and gives radians as 16-bit angles.
    {0x144FD8, 360.0f / 16384.0f},
    {0x144FD4, 1.0f / 2048.0f},
    {0x144FD0, 32768.0f / kPi},
    {0x144FDC, 2048.0f},
    {0x141A9C, 2 * kPi / 65536.0f},  // 16-bit angle to radians (node angles)
    {0x140EBC, -2.0f},               // reflection: twice the normal part, turned back
    // Percentages and hundredths: the game keeps ratios in percent and
    // many small measures (sizes, speeds, thresholds) in hundredths.
    {0x140EB8, 100.0f},
    {0x141AA0, 0.01f},
    // The match's health bars: 240 pixels for an untouched fighter, shorter
    // by 2.4 for every percent of its damage limit taken.
    {0x1429F4, 240.0f},
    {0x1429F8, 2.4f},
    // A sprite of the screen itself addresses the front buffer in texels
    // (the width is the page font's screen width).
    {0x148F4C, 480.0f},
};
struct DoubleConstant {
  uint32_t address;
  double value;
};
constexpr DoubleConstant kDoubles[] = {
    {0x13FC70, 3.14159265358979 / 180.0},  // degrees to radians
    {0x140960, 0.0},                       // zero
    {0x13FD38, 1.0},                       // one
    {0x13FD30, 1.0e-6},                    // nearly vertical
    {0x13FD08, 1.0e-6},                    // smallest length (view directions)
    {0x13FD20, 3.14159265358979 / 180.0},  // degrees to radians (the banded views)
    {0x140AC0, 255.0},                     // value to colour byte
    {0x140B18, -1.0},                      // a mirrored matrix's scales turn negative
    {0x140B80, 1.0e-6},                    // an up vector this close to the y axis is y
    {0x148A28, 0.9},                       // a direction this steep takes the x axis as its helper
};

// Camera views: the viewport units' reference size, and the reference and
// default up vectors (y up).
constexpr uint32_t kReferenceWidth = 0x14B634, kReferenceHeight = 0x14B638;
constexpr uint32_t kReferenceUp = 0x14B63C, kDefaultUp = 0x14B648;

// The node billboards' reference vectors in view space, used when a node does
// not turn toward its own line of sight: a full billboard and one turning
// about its y axis face the viewer (+z); one turning about its x axis keeps
// y up.
struct Vector {
  uint32_t address;
  float x, y, z;
};
constexpr Vector kBillboardReferences[] = {
    {0x14B700, 0.0f, 0.0f, 1.0f},  // full billboard
    {0x14B6E0, 0.0f, 0.0f, 1.0f},  // about y
    {0x14B6F0, 0.0f, 1.0f, 0.0f},  // about x
};

void WriteImageData() {
  Put32(kReferenceWidth, 640);
  Put32(kReferenceHeight, 480);
  for (uint32_t up : {kReferenceUp, kDefaultUp}) {
    PutFloat(up, 0.0f);
    PutFloat(up + 4, 1.0f);
    PutFloat(up + 8, 0.0f);
  }
  for (const Vector& v : kBillboardReferences) {
    PutFloat(v.address, v.x);
    PutFloat(v.address + 4, v.y);
    PutFloat(v.address + 8, v.z);
  }
  for (const FloatConstant& c : kFloats) PutFloat(c.address, c.value);
  for (const DoubleConstant& c : kDoubles) PutDouble(c.address, c.value);
  const uint32_t reference = Room(16);
  PutBytes(reference,
           Bytes{'T', 'A', 'R', 'N', 'W', 'I', 'C', 'K', '-', 'S', 'A', 'V', 'E', '0', '0', '1'});
  Put32(kSaveReferencePointer, reference);
  for (uint32_t i = 0; i < 2; ++i) Put32(kShortMessage + 4 * i, Text(kShortLines[i]));
  for (uint32_t i = 0; i < 6; ++i) Put32(kLongMessage + 4 * i, Text(kLongLines[i]));
  Put32(kSeedSelector, kGameplaySeed);
  PutFloat(kRandomScale, 1.0f / 65536.0f);
}

}  // namespace title
