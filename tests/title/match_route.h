// The pads' route from power-on into a round of the synthetic title, in the
// scripted pads' format (runtime/app/scripted_run/pad_script.h): the match
// tests and the match benchmark play the same route.
#pragma once

#include <string>

namespace title {

// The first scripted pad sits in guest port 1; its first press makes it
// player 0 (the join by button), so it plays as the set-up's port 0. Start
// at 250 opens the start-up load flow; its question (make a save?) is
// answered at 800 and 810. The flow closes near present 910 and the main
// menu comes up on its first entry. Every route of the title starts so.
inline constexpr char kThroughTheStartUp[] = R"(pads 2
250 0 start
253 0
800 0 left
803 0
810 0 start
813 0
)";
// Down at 930 moves to the versus entry, start at 960 joins: the match mode
// starts the selection screen, where the port's cursor starts on the
// fighter it remembers (the last item, hidden in the title). Down twice
// passes the random slot to the first fighter.
inline const std::string kToTheFighter = std::string(kThroughTheStartUp) + R"(930 0 down
933 0
960 0 start
963 0
1000 0 down
1003 0
1006 0 down
1009 0
)";
// A confirms the fighter and makes the port the leader; the computer's side
// is chosen for it. Then the stage column comes up: down moves the leader's
// cursor from the random slot to the stage and A confirms it. The set-up
// starts the round (near present 1070): the fighters' objects (they wait for
// their files, then take their places and run their frames), the round's
// program with the camera and the match display.
inline constexpr char kConfirm[] = R"(1012 0 a
1015 0
1030 0 down
1033 0
1036 0 a
1039 0
)";
// The same confirmations with the title's second stage: down twice moves the
// leader's cursor past the first stage to the second (its scene file serves
// the stage's lights, fog, animated parts, crate and introduction camera),
// and A confirms it six presents later than kConfirm does.
inline constexpr char kConfirmTheSecondStage[] = R"(1012 0 a
1015 0
1030 0 down
1033 0
1036 0 down
1039 0
1042 0 a
1045 0
)";

// In the round: right, forward for port 0's fighter on the left, held from
// present 1100 to 1200 (it walks into the other), then A, the first attack
// button, at 1205: the computer's side guards that punch. A again at 1235,
// once the computer has let its guard go: this punch lands.
inline constexpr char kWalkAndPunches[] = R"(1100 0 right
1200 0
1205 0 a
1208 0
1235 0 a
1238 0
)";

// The next stage's selection (up from about present 1420) remembers the
// port's picks: A at 1440 confirms the fighter, A at 1460 the stage, and
// the next stage's round starts.
inline constexpr char kNextStage[] = R"(1440 0 a
1443 0
1460 0 a
1463 0
)";

}  // namespace title
