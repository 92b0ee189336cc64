// The round start, the two-object scene, and the steps at the end of a game
// that start the ending and result movies. The movie is chosen by the
// finishing side's identity through tables of the game image and by what the
// option record remembers of completed games.
#include "game/actors/actor_record.h"
#include "game/display_record/display_record.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/match_setup/stage_sequences.h"
#include "game/movies/movies.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

constexpr uint32_t kLastPhase = 7, kRoundPhase = 3;
constexpr int32_t kMirrorMode = 4, kBothPortsMode = 7, kResultsMode = 2;
constexpr uint32_t kMirrorKind = 17, kSceneKind = 16;
constexpr uint32_t kSceneFollowUp = 5, kResultsFollowUp = 7;
constexpr uint32_t kSceneEndingStep = 3, kResultEndingStep = 2;
constexpr int32_t kSceneDifficulty = 255, kScenePercentage = 75;
constexpr uint32_t kOpponentMark = 0x02;  // in the objects' option word

// The same three pairs of words that the loader in 0003FFB0 updates, so the addresses must agree
// with the ones there. Here they are only read, to bring back the last selection.
constexpr uint32_t kCachedScene = 0x9C1F74;
constexpr uint32_t kCachedIdentityA = 0x9C1F78, kCachedVariantA = 0x9C1F88;
constexpr uint32_t kCachedIdentityB = 0x9C1F7C, kCachedVariantB = 0x9C1F8C;

// Movies and their flags.
constexpr uint32_t kEndingMovie = 20, kResultMovie = 21, kMarkedResultMovie = 22;
// Each is kMovieFlag plus a low part: 16 for port 0, 17 for another port, 1 for the plain case.
// 000414C0 builds the same three values from its h.
constexpr uint32_t kFlagsOfPort0 = 0x110, kFlagsOfOtherPorts = 0x111, kPlainFlags = 0x101;
constexpr uint32_t kMovieFlag = 0x100;
constexpr uint32_t kFirstResultMark = 1u << 1, kSecondResultMark = 1u << 4;
constexpr int32_t kFirstIdentity = 1, kLastIdentity = 17;

// A movie is looked up in two steps: the identity picks a byte, and the byte picks a body. Case
// answers with the body's position in this list, so the order of the addresses is what the callers
// test.
constexpr uint32_t kEndingBodies[] = {0x4125D, 0x41276};  // play, nothing
constexpr guest::JumpTable kEndingCases{"ending movies", 0x4127C, kEndingBodies};
// Identities start at 1, so the base lies one byte before the first entry: the jump table at
// 0x4127C holds two four-byte addresses and ends at 0x41284. The other two byte tables are placed
// the same way.
constexpr uint32_t kEndingBytes = 0x41283;
constexpr uint32_t kResultBodies[] = {0x41317, 0x41350};  // mark check, play at once
constexpr guest::JumpTable kResultCases{"result movies", 0x41368, kResultBodies};
constexpr uint32_t kResultBytes = 0x4136F;
constexpr uint32_t kResultsBodies[] = {0x41550, 0x41567, 0x41576};  // own, with 2, with h
constexpr guest::JumpTable kResultsCases{"results step movies", 0x41584, kResultsBodies};
constexpr uint32_t kResultsBytes = 0x4158F;

// Everything but side and kind comes from the shared opponent words, so 00041050 has to settle
// identity and variant first.
void CreateComputerObject(X86Context& ctx, uint32_t side, uint32_t kind) {
  guest::Call(ctx, sub_00059CA0,
              {side, kind, guest::Read32(kOpponentIdentity), guest::Read32(kOpponentVariant),
               guest::Read32(kOpponentOptions), guest::Read32(kOpponentPercentage), 0});
}

void CreateFromRecord(X86Context& ctx, uint32_t side) {
  const uint32_t rec = PortRecord(side);
  guest::Call(
      ctx, sub_00059CA0,
      {side, kSceneKind, static_cast<uint32_t>(Half(rec + port::kIdentity)),
       static_cast<uint32_t>(Half(rec + port::kVariant)), guest::Read32(rec + port::kOptions),
       static_cast<uint32_t>(Half(rec + port::kPercentage)), 0});
}

// Marks the objects of both sides; a side whose object was not made has none.
void MarkBothObjects() {
  for (uint32_t side = 0; side < 2; ++side) {
    const uint32_t object = guest::Read32(kActorTable + 4 * side);
    if (object == 0) continue;
    const uint32_t word = object + game::actors::kActorProtection;
    // The mark is ORed in, so the other bits of the word survive and marking twice changes
    // nothing.
    guest::Write32(word, guest::Read32(word) | kOpponentMark);
  }
}

// The finishing side: the first of ports 0 and 1 whose state passes, or 0.
template <typename Test>
uint32_t SideRecord(Test test) {
  // Port 0 wins when both pass, unlike 00040F40, where port 1 does.
  for (uint32_t p = 0; p < 2; ++p)
    if (test(StateOf(PortRecord(p)))) return PortRecord(p);
  // Zero stands for no side; callers test for it before they read any field of the record.
  return 0;
}
uint32_t PlayingSide() {
  return SideRecord([](int16_t s) { return s == kPlaying; });
}
// Looser than PlayingSide: any state except kOut will do.
uint32_t PresentSide() {
  return SideRecord([](int16_t s) { return s != kOut; });
}

uint32_t PortFlagsOf(uint32_t rec) {
  return PortNumber(rec) == 0 ? kFlagsOfPort0 : kFlagsOfOtherPorts;
}

// Guards the byte-table lookups, which cover identities 1 to 17 only; zero and negative values are
// turned away too.
bool IsMovieIdentity(int32_t identity) {
  return identity >= kFirstIdentity && identity <= kLastIdentity;
}

void PlayMovie(X86Context& ctx, uint32_t movie, uint32_t flags) {
  guest::Call(ctx, sub_000C4710, {movie, flags});
}

void ShowResults(X86Context& ctx, uint32_t follow_up) {
  SetWord(kFollowUp, static_cast<int32_t>(follow_up));
  guest::Call(ctx, sub_000C0680, {1});
}

// Bit n belongs to identity n, so identity 5 is tested as 0x20. 000412A0 only asks whether the
// whole word is zero.
uint32_t CompletedIdentities() {
  return guest::Read32(kOptionsB + options_b::kCompletedIdentities);
}

}  // namespace

// (flags): phase 3, the round's files, its program and both fighting objects.
GUEST_FUNCTION(00041390) {
  const uint32_t flags = guest::Arg(ctx, 0);
  // Leaves before anything is written. The comparison is unsigned, so a negative phase counts as
  // past the last one as well.
  if (guest::Read32(kPhase) > kLastPhase) return guest::Return(ctx);
  SetWord(kFlags, static_cast<int32_t>(flags | flag::kRoundUnderWay));
  SetWord(kPhase, kRoundPhase);
  SetWord(kFramesInPhase, 0);
  // Must come before any object is made: it sets the opponent's identity and variant, and in modes
  // 8 and 9 also copies the playing ports' listed fighters into their records.
  guest::Call(ctx, sub_00041050, {flags});
  const int32_t mode = Word(kMode);
  const uint32_t kind = mode == kMirrorMode ? kMirrorKind : guest::Read32(kOpponentKind);
  guest::Call(ctx, sub_00049FA0);
  // Both sides come from their port records whatever the ports' states, so the steps for playing
  // ports and the computer opponent are skipped.
  if (mode == kBothPortsMode) {
    CreateFromRecord(ctx, 0);
    CreateFromRecord(ctx, 1);
    return guest::Return(ctx);
  }
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t rec = PortRecord(p);
    if (StateOf(rec) != kPlaying) continue;
    if (Half(rec + port::kIdentity) == 0) SetHalf(rec + port::kIdentity, 1);
    guest::Call(ctx, sub_00059BB0, {rec, 0});
    guest::Call(ctx, sub_00058B20, {rec});
  }
  // Fills the sides left over: with only port 0 playing, side 1 gets the computer's object. If
  // neither port plays, both sides are built from the same opponent words.
  for (uint32_t p = 0; p < 2; ++p)
    if (StateOf(PortRecord(p)) != kPlaying) CreateComputerObject(ctx, p, kind);
  // Last, because the marks go into objects found through the actor table.
  if (mode == kMirrorMode) MarkBothObjects();
  guest::Return(ctx);
}

// (fallback record): a fixed pairing of the present port with the cached
// selection of the other side.
GUEST_FUNCTION(00040700) {
  const uint32_t fallback = guest::Arg(ctx, 0);
  // Taken from the port itself and not from rec, which may be the fallback. With port 0 out, the
  // cached fighter goes to side 0, even if port 1 is out too.
  const bool port0 = StateOf(PortRecord(0)) != kOut;
  uint32_t rec = PresentSide();
  if (rec == 0) rec = fallback;
  SetWord(kFollowUp, kSceneFollowUp);
  SetWord(kEndingStep, kSceneEndingStep);
  SetWord(kDifficulty, kSceneDifficulty);
  // Scene and opponent both come from the loader's cache, and no files are requested here.
  SetWord(kSceneSelection, Word(kCachedScene));
  guest::Call(ctx, sub_00049FA0);
  if (rec != 0) guest::Call(ctx, sub_00059BB0, {rec, 0});
  if (port0) {
    guest::Call(ctx, sub_00059CA0,
                {1, kSceneKind, guest::Read32(kCachedIdentityB), guest::Read32(kCachedVariantB), 0,
                 kScenePercentage, 0});
  } else {
    guest::Call(ctx, sub_00059CA0,
                {0, kSceneKind, guest::Read32(kCachedIdentityA), guest::Read32(kCachedVariantA), 0,
                 kScenePercentage, 0});
  }
  MarkBothObjects();
  guest::Return(ctx);
}

// () -> 1 when the ending movie started. Runs once until the ending step is
// cleared again.
GUEST_FUNCTION(000411C0) {
  const uint32_t side = PlayingSide();
  const auto finish = [&ctx](uint32_t started) {
    ctx.eax = started;
    guest::Return(ctx);
  };
  if (Word(kEndingStep) != 0) return finish(0);
  // Set before the remaining conditions are checked, so a call that fails one of them still uses
  // up the attempt.
  SetWord(kEndingStep, 1);
  if (Word(kMode) != kResultsMode || Word(kStageCounter) != 0) return finish(0);
  // The call stands first and so runs even when no side is playing; swapping the operands would
  // skip it.
  if (guest::Call(ctx, sub_00040A90, {0}) == 2 || side == 0) return finish(0);
  if (Half(side + port::kPlays) > 1) return finish(0);
  // From here on the follow-up is set and the results step called, even if the identity then has
  // no movie and the answer is 0.
  ShowResults(ctx, kResultsFollowUp);
  const int32_t identity = Half(side + port::kIdentity);
  if (!IsMovieIdentity(identity)) return finish(0);
  const uint32_t index = guest::ByteTableEntry(kEndingBytes, static_cast<uint32_t>(identity));
  const int c = kEndingCases.Case(index);
  // An index whose body is not listed is handed to Jump, and finish is not run.
  if (c == guest::JumpTable::kUnknown) return kEndingCases.Jump(ctx, index);
  if (c != 0) return finish(0);
  PlayMovie(ctx, kEndingMovie, kFlagsOfPort0 | (PortNumber(side) != 0 ? 1 : 0));
  finish(1);
}

// (w) -> 1: the result movie, 22 once the option record carries the first
// result mark, else 21.
GUEST_FUNCTION(000412A0) {
  const uint32_t side = PresentSide();
  ShowResults(ctx, kResultsFollowUp);
  // Done even without a present side. Being nonzero, this step also keeps 000411C0 from starting
  // the ending movie.
  SetWord(kEndingStep, kResultEndingStep);
  if (side == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  uint32_t flags = CompletedIdentities() == 0 ? kPlainFlags : PortFlagsOf(side);
  const int32_t identity = Half(side + port::kIdentity);
  bool at_once = false;
  if (IsMovieIdentity(identity)) {
    const uint32_t index = guest::ByteTableEntry(kResultBytes, static_cast<uint32_t>(identity));
    const int c = kResultCases.Case(index);
    if (c == guest::JumpTable::kUnknown) return kResultCases.Jump(ctx, index);
    // Identities outside 1 to 17 leave this false and so go through the mark check.
    at_once = c == 1;
  }
  uint32_t movie = kResultMovie;
  const uint8_t marks = guest::Read8(kOptionsB + options_b::kPlayCountMarks);
  // With marks 0x02 movie 22 plays with 0x101; with 0x12 it plays with 0x110 for port 0 or 0x111
  // for another port. With 0x10 alone movie 21 stays.
  if (!at_once && (marks & kFirstResultMark) != 0) {
    movie = kMarkedResultMovie;
    flags = (marks & kSecondResultMark) != 0 ? PortFlagsOf(side) : kPlainFlags;
  }
  PlayMovie(ctx, movie, flags);
  ctx.eax = 1;
  guest::Return(ctx);
}

// () -> 1 when the identity's own movie started. Outside mode 2 the set-up
// ends instead.
GUEST_FUNCTION(000414C0) {
  const uint32_t side = PresentSide();
  ctx.eax = 0;
  if (Word(kMode) != kResultsMode) {
    guest::Call(ctx, sub_000413E0, {0});
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  if (side == 0) return guest::Return(ctx);
  ShowResults(ctx, kResultsFollowUp);
  const int32_t identity = Half(side + port::kIdentity);
  const bool completed =
      ((CompletedIdentities() >> (static_cast<uint32_t>(identity) & 31)) & 1) != 0;
  // Combined with kMovieFlag below, this gives 0x101, 0x110 or 0x111.
  const uint32_t h = !completed ? 1 : (PortNumber(side) == 0 ? 16 : 17);
  ctx.eax = 0;
  if (!IsMovieIdentity(identity)) {
    guest::Call(ctx, sub_000412A0, {h});
    // 000412A0 leaves its own answer in eax; it is cleared because 1 here is reserved for the
    // identity's own movie.
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const uint32_t index = guest::ByteTableEntry(kResultsBytes, static_cast<uint32_t>(identity));
  switch (kResultsCases.Case(index)) {
    case 0:
      // The identity itself is the movie number, 1 to 17, which stays clear of movies 20 to 22.
      PlayMovie(ctx, static_cast<uint32_t>(identity), h | kMovieFlag);
      ctx.eax = 1;
      break;
    case 1:
      guest::Call(ctx, sub_000412A0, {2});
      ctx.eax = 0;
      break;
    case 2:
      guest::Call(ctx, sub_000412A0, {h});
      ctx.eax = 0;
      break;
    default:
      return kResultsCases.Jump(ctx, index);
  }
  guest::Return(ctx);
}
