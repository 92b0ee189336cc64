// The presents a scripted run pictures, and the files the pictures go to.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "runtime/app/scripted_run/scripted_run.h"

namespace {

using testing::ElementsAre;

// The numbers come back in the order written, not sorted: 2500 stays ahead of 1884. 4000000000 is
// past what a signed 32-bit integer holds.
TEST(CapturePresents, TakesOneNumberOrSeveralInTheirOrder) {
  EXPECT_THAT(app::CapturePresents("300"), ElementsAre(300u));
  EXPECT_THAT(app::CapturePresents("2500,1884,4000000000"), ElementsAre(2500u, 1884u, 4000000000u));
}

// One bad item costs the good ones too: "12,x" gives nothing, not 12. 4294967296 is one more than
// 32 bits hold, so it must not wrap to 0.
TEST(CapturePresents, AnyItemThatIsNoPresentNumberVoidsTheList) {
  for (const char* text :
       {"", "0", "12,", ",12", "12,,13", "12,x", "-3", "12, 13", "4294967296", "1.5"})
    EXPECT_TRUE(app::CapturePresents(text).empty()) << text;
}

TEST(CaptureFileOf, SeveralPresentsNumberTheFileBeforeItsExtension) {
  EXPECT_EQ(app::CaptureFileOf("/t/shot.png", 7, false), "/t/shot.png");
  EXPECT_EQ(app::CaptureFileOf("/t/shot.png", 7, true), "/t/shot-7.png");
  // The dot in the folder's name must not be taken for the start of an extension.
  EXPECT_EQ(app::CaptureFileOf("/t.d/shot", 7, true), "/t.d/shot-7");
  EXPECT_EQ(app::CaptureFileOf("shot", 12, true), "shot-12");
}

}  // namespace
