// The match set-up's records, described once for every routine that reads
// them: the SetupBlock (guest 0x9C18E0..0x9C1F9F) with its four PortRecords,
// and the GameOptions records A and B the set-up copies from. All of it lives
// at fixed guest addresses and is touched only by the game's one guest thread.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_memory.h"

namespace match_setup {

// SetupBlock words (signed 32-bit unless noted).
constexpr uint32_t kBlock = 0x9C18E0;
constexpr uint32_t kFlags = 0x9C18E0;
constexpr uint32_t kRequest = 0x9C18E4;   // 0..4, read on task message 2
constexpr uint32_t kLastPort = 0x9C18E8;  // the port that last played or pressed to join
constexpr uint32_t kPhase = 0x9C18EC;     // 0..7
constexpr uint32_t kMode = 0x9C18F0;      // 0 = no match, 2..13 the game variant
constexpr uint32_t kFollowUp = 0x9C18F4;  // 4, 5 or 7
constexpr uint32_t kPortsInPlay = 0x9C18F8;
constexpr uint32_t kFramesInMatch = 0x9C18FC;
constexpr uint32_t kFramesInPhase = 0x9C1900;
constexpr uint32_t kResetOnly = 0x9C1908;  // cleared by the reset, read by nobody
constexpr uint32_t kOpponentKind = 0x9C190C;
constexpr uint32_t kOpponentIdentity = 0x9C1910;
constexpr uint32_t kOpponentVariant = 0x9C1914;
constexpr uint32_t kOpponentOptions = 0x9C1918;
constexpr uint32_t kOpponentPercentage = 0x9C191C;
constexpr uint32_t kSelectionModulus = 0x9C1920;
constexpr uint32_t kSceneSelection = 0x9C1924;
constexpr uint32_t kStageCounter = 0x9C1928;
constexpr uint32_t kDifficulty = 0x9C1930;  // a byte with flag 0x100
constexpr uint32_t kPortCount = 0x9C1934;
constexpr uint32_t kOptionCopies = 0x9C1938;  // six words from GameOptions B +50..+60
constexpr uint32_t kOptionCopy0 = 0x9C1938, kOptionCopy1 = 0x9C193C;
constexpr uint32_t kRoundNumber = 0x9C1950;
constexpr uint32_t kOpponentList = 0x9C1954;  // nine identities
constexpr uint32_t kSavedScene = 0x9C1978;
constexpr uint32_t kPhaseFlags = 0x9C197C;  // byte flags of the phase machine
constexpr uint32_t kStageEntry = 0x9C1980;  // guest address of the current stage entry
constexpr uint32_t kPorts = 0x9C1984;
constexpr uint32_t kMatchRecord = 0x9C1F44;  // guest address of the objects' message record
constexpr uint32_t kActorTable = 0x9C1F48;   // four ActorRecord addresses
constexpr uint32_t kRoundWords = 0x9C1F58;   // four words
constexpr uint32_t kEndingStep = 0x9C1F64;   // 0..3
constexpr uint32_t kNotices = 0x9C1F68;
constexpr uint32_t kOptionSwitch = 0x9C1F6C;
constexpr uint32_t kResetOnlyHigh = 0x9C1F70;
constexpr uint32_t kSelectionCache = 0x9C1F74;  // nine words
constexpr uint32_t kSelectionCacheWords = 9;
constexpr uint32_t kBlockEnd = 0x9C1FA0;    // the save image follows
constexpr uint32_t kSaveHeader = 0x9C1FA0;  // 16 bytes
constexpr uint32_t kSaveHeaderSize = 16;

// Set-up flags (kFlags).
namespace flag {
constexpr uint32_t kRoundUnderWay = 0x0001;
constexpr uint32_t kHoldJoined = 0x0002;
constexpr uint32_t kFirstJoinMarks = 0x000C;
constexpr uint32_t kPauseMenu = 0x0020;
constexpr uint32_t kPhaseRequest = 0x0040;
constexpr uint32_t kScriptStarted = 0x0080;
constexpr uint32_t kStraightToRound = 0x0100;
}  // namespace flag
constexpr uint32_t kEndAtContinue = 0x04;  // in kPhaseFlags
constexpr uint32_t kDifficultyFlag = 0x100;

// Stage entry flags (the word at the address in kStageEntry).
constexpr uint32_t kStageBit1 = 0x02, kStageBit2 = 0x04, kStageBit6 = 0x40;
// The stage entry's flag word; no entry has no flags.
inline uint32_t StageFlags() {
  const uint32_t entry = guest::Read32(kStageEntry);
  return entry != 0 ? guest::Read32(entry) : 0;
}

// PortRecord: 368 bytes per controller port, port p at kPorts + 368 p.
constexpr uint32_t kPortRecordSize = 368;
constexpr uint32_t kPortRecords = 4;
namespace port {
constexpr uint32_t kFlags = 0;                                                         // u16
constexpr uint32_t kNumber = 4;                                                        // i16
constexpr uint32_t kState = 6;                                                         // i16
constexpr uint32_t kActorValue = 8, kIdentity = 10, kVariant = 12, kActorValue2 = 14;  // i16
constexpr uint32_t kPlays = 16;                                                        // i16
constexpr uint32_t kPlayFrames = 20, kTimer = 24, kOptions = 28, kWord32 = 32, kWord36 = 36,
                   kActor = 40;  // i32
constexpr uint32_t kPercentage = 44, kCarriedA = 46, kCarriedB = 48, kGauge = 50,
                   kSelection = 52;  // i16
constexpr uint32_t kResults = 56;    // ten i32 words, +56..+92
constexpr uint32_t kResultWords = 10;
constexpr uint32_t kRankedCount = 60, kWord64 = 64, kRankedScore = 72, kWord76 = 76,
                   kContinues = 84, kRankedTime = 88, kWord92 = 92;
constexpr uint32_t kWinsMark = 68;  // the status shows the ranked score above it
constexpr uint32_t kCursor = 96;
constexpr uint32_t kIdentityList = 100;  // nine i32
constexpr uint32_t kVariantList = 136;   // nine i32
constexpr uint32_t kListEntries = 9;
constexpr uint32_t kSelectionList = 172;  // sixteen 12-byte entries
constexpr uint32_t kSelectionEntries = 16, kSelectionEntrySize = 12;
constexpr uint32_t kJoinWord = 364;
}  // namespace port
static_assert(port::kSelectionList + port::kSelectionEntries * port::kSelectionEntrySize ==
              port::kJoinWord);
static_assert(port::kJoinWord + 4 == kPortRecordSize);
static_assert(kPorts + kPortRecords * kPortRecordSize == kMatchRecord);
static_assert(kSelectionCache + kSelectionCacheWords * 4 + 8 == kBlockEnd);

// Port flags (port::kFlags).
namespace port_flag {
constexpr uint16_t kActive = 0x0001;
constexpr uint16_t kInGame = 0x0002;
constexpr uint16_t kFirstJoiner = 0x0004;
constexpr uint16_t kJoinedInStage = 0x0008;
constexpr uint16_t kLeftAfterCountdown = 0x0010;
constexpr uint16_t kNoStatus = 0x0020;
constexpr uint16_t kPickConfirmed = 0x0040;
}  // namespace port_flag

// Port states (port::kState).
enum PortState : int16_t { kOut = 0, kHeld = 1, kPlaying = 2, kCountdown = 3, kLeaving = 4 };
constexpr int32_t kCountdownStart = 1140, kCountdownStep = 114, kCountdownGrace = 1120;
constexpr int32_t kInitialPercentage = 75, kFreshGauge = 7680;
// A playing port's pad counts in the match once it has played ten frames, so
// the press that joined it does not act in the match.
constexpr int32_t kInMatchAfterFrames = 11;

inline uint32_t PortRecord(uint32_t p) {
  return kPorts + kPortRecordSize * p;
}
inline int32_t PortCount() {
  return static_cast<int32_t>(guest::Read32(kPortCount));
}
inline int32_t Word(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}
inline void SetWord(uint32_t address, int32_t value) {
  guest::Write32(address, static_cast<uint32_t>(value));
}
inline int16_t Half(uint32_t address) {
  return static_cast<int16_t>(guest::Read16(address));
}
inline void SetHalf(uint32_t address, int32_t value) {
  guest::Write16(address, static_cast<uint16_t>(value));
}
inline int16_t StateOf(uint32_t record) {
  return Half(record + port::kState);
}
inline uint16_t PortFlags(uint32_t record) {
  return guest::Read16(record + port::kFlags);
}
inline uint32_t PortNumber(uint32_t record) {
  return static_cast<uint32_t>(Half(record + port::kNumber));
}
inline bool Active(uint32_t record) {
  return (guest::Read8(record + port::kFlags) & port_flag::kActive) != 0;
}

// GameOptions A (0x9BFA20, 108 bytes) and B (0x9BFAE0, 92 bytes): 16-bit
// signed fields unless noted. The game's main gives both their defaults, the
// save image keeps a copy of each, and the option screens edit them.
//
// GameOptions A, the diagnostic and match options (per-port fields are four,
// ports 0..3, two bytes apart):
//   +0   diagnostic level: nonzero allows the diagnostic pause menu, the pad
//        camera toggle, the debug keys, the main menu's way into mode 9 and
//        the viewer's page buttons, and takes the characters' directions
//        from the stick only; 1 shows the first debug panel, any other
//        nonzero value both; above 2 the camera's debug display; 3 or more
//        the slot data's rewind buttons; 4 or more makes a joining port clear
//        the selection modulus
//   +2, +3 bytes, +8, +10: given defaults, otherwise unused
//   +4   flags (read as a byte or a word): 0x4 the settings pause menu is
//        installed, 0x8 effects at characters by script command, 0x10 the
//        hit and spark effects, 0x40 the debug panels may show, 0x80 keeps
//        the switchable lights on, 0x100 the model render setting is applied
//   +12  per-port option (low three bits and bits 4..6), copied to the
//        PortRecords
//   +20  per-port visibility: bit 0 shows the port's character
//   +28  per-port collision views: bit 0 attack, 1 hurt, 2 body shapes
//   +36  per-port debug page (0..15; the characters of ports 0 and 1)
//   +46  draw options (0..3): bit 1 draws the viewer's two overlays
//   +48  collision group views (0..7), port 0 only
//   +50  scene of the direct match; +52 difficulty, copied to kDifficulty
//   +54  per-port identity, +62 per-port variant, +70 per-port percentage
//        (copied to the PortRecords), +78 a fourth per-port field
//   +86  the viewer's name kind, +88..+92 its name values, +94 its motion name
//   +96  charge frames of the guard button; +98 intercept window; +100 and
//        +102 guard counts A and B; +104 settle frames (frame counts of the
//        characters' decisions)
constexpr uint32_t kOptionsA = 0x9BFA20, kOptionsASize = 108;
constexpr uint32_t kOptionsB = 0x9BFAE0, kOptionsBSize = 92;
static_assert(kOptionsA + kOptionsASize <= kOptionsB);
namespace options_a {
constexpr uint32_t kDiagnosticLevel = 0;
constexpr uint32_t kFlags = 4;
constexpr uint32_t kPortOptions = 12;  // ports 0..3, two bytes apart
constexpr uint32_t kPortVisibility = 20, kPortViews = 28, kPortPages = 36;
constexpr uint32_t kDrawOptions = 46, kGroupViews = 48;
constexpr uint32_t kDifficulty = 52;
constexpr uint32_t kPortPercentages = 70;  // ports 0..3
constexpr uint32_t kChargeFrames = 96, kInterceptWindow = 98, kGuardCountA = 100,
                   kGuardCountB = 102, kSettleFrames = 104;
}  // namespace options_a
// The guest addresses of the fields other code reads or writes by address.
constexpr uint32_t kOptionsALevel = kOptionsA + options_a::kDiagnosticLevel,
                   kOptionsAFlags = kOptionsA + options_a::kFlags;
constexpr uint32_t kOptionsAPortVisibility = kOptionsA + options_a::kPortVisibility,
                   kOptionsAPortViews = kOptionsA + options_a::kPortViews,
                   kOptionsAPortPages = kOptionsA + options_a::kPortPages;
constexpr uint32_t kOptionsADrawOptions = kOptionsA + options_a::kDrawOptions,
                   kOptionsAGroupViews = kOptionsA + options_a::kGroupViews;
constexpr uint32_t kOptionsAChargeFrames = kOptionsA + options_a::kChargeFrames,
                   kOptionsAInterceptWindow = kOptionsA + options_a::kInterceptWindow,
                   kOptionsAGuardCountA = kOptionsA + options_a::kGuardCountA,
                   kOptionsAGuardCountB = kOptionsA + options_a::kGuardCountB,
                   kOptionsASettleFrames = kOptionsA + options_a::kSettleFrames;
namespace options_b {
constexpr uint32_t kInitials = 0;  // three bytes
constexpr uint32_t kVolumeB = 10, kVolumeA = 12;
constexpr uint32_t kCompletedIdentities = 32;  // i32
constexpr uint32_t kPlayCountMarks = 36;       // i32
constexpr uint32_t kLevel = 48;
constexpr uint32_t kSetupCopies = 50;  // six fields to kOptionCopies
constexpr uint32_t kSoundOutput = 56;
constexpr uint32_t kPortOptions = 62;  // ports 0..3
constexpr uint32_t kVibration = 72;    // ports 0 and 1
constexpr uint32_t kExtraBits = 84;    // byte
}  // namespace options_b
constexpr int32_t kPlayCountMarksReset = -20;

// SaveImage: what the player keeps between runs, 2388 bytes directly after
// the set-up block, stored and loaded unchanged by the save-data dialogs.
constexpr uint32_t kSaveImage = 0x9C1FA0, kSaveImageSize = 2388;
namespace save {
constexpr uint32_t kDirty = 0x9C1FC0;     // 1 after an update, 0 once stored or loaded
constexpr uint32_t kOptionsA = 0x9C1FC4;  // copy of GameOptions A
constexpr uint32_t kOptionsB = 0x9C2030;  // copy of GameOptions B
constexpr uint32_t kRankings = 0x9C208C;  // four RankingTables
constexpr uint32_t kStats = 0x9C24EC;     // one StatsRecord per identity
constexpr uint32_t kFramesRun = 0x9C2890;
constexpr uint32_t kFramesInPhase = 0x9C2894;
constexpr uint32_t kGamesOfOnePlay = 0x9C2898;
constexpr uint32_t kGamesOfFewPlays = 0x9C289C;   // at most 5 (signed), other than 1
constexpr uint32_t kGamesOfManyPlays = 0x9C28A0;  // more than 5
constexpr uint32_t kGamesCompleted = 0x9C28A4;
constexpr uint32_t kCompletedFrames = 0x9C28A8;
constexpr uint32_t kCompletedPlays = 0x9C28AC;
constexpr uint32_t kButtonRecords = 0x9C28B4;  // four 16-byte PortConfigs, to the end
}  // namespace save
static_assert(kSaveImage == kBlockEnd && kSaveImage == kSaveHeader);
static_assert(save::kButtonRecords + 4 * 16 == kSaveImage + kSaveImageSize);
static_assert(save::kOptionsB - save::kOptionsA == kOptionsASize);

// StatsRecord: 50 bytes of u16 counters per identity 0..17.
constexpr uint32_t kStatsRecordSize = 50, kStatsIdentities = 18, kStatsItems = 18;
namespace stats {
constexpr uint32_t kInPlay = 0;      // in play when a game result was taken
constexpr uint32_t kRounds = 2;      // round results recorded
constexpr uint32_t kWonOwn = 4;      // result flag set, round-result recorder only
constexpr uint32_t kWon = 6;         // result flag set, both routines
constexpr uint32_t kLostOwn = 8;     // flag clear, round-result recorder only
constexpr uint32_t kLost = 10;       // flag clear, both routines
constexpr uint32_t kBestCount = 12;  // highest PortRecord +60 seen
constexpr uint32_t kItems = 14;      // one counter per item index
}  // namespace stats
static_assert(stats::kItems + 2 * kStatsItems == kStatsRecordSize);
static_assert(save::kStats + kStatsIdentities * kStatsRecordSize + 32 == save::kFramesRun);
inline uint32_t StatsRecord(uint32_t identity) {
  return save::kStats + kStatsRecordSize * identity;
}

// RankingTable: ten 28-byte RankingEntries, best first. Kinds 2 and 3 lie in
// the opposite order of their numbers.
constexpr uint32_t kRankingEntrySize = 28, kRankingEntries = 10;
constexpr uint32_t kRankingTableSize = kRankingEntrySize * kRankingEntries;
constexpr uint32_t kRankingKind0 = 0x9C208C, kRankingKind1 = 0x9C21A4;
constexpr uint32_t kRankingKind3 = 0x9C22BC, kRankingKind2 = 0x9C23D4;
namespace ranking {
constexpr uint32_t kName = 0;       // three letters and a NUL
constexpr uint32_t kKept = 4;       // never written by an insertion
constexpr uint32_t kWord36 = 8;     // PortRecord +36
constexpr uint32_t kTime = 12;      // PortRecord +88, u32, lowest first
constexpr uint32_t kCount = 16;     // PortRecord +60, highest first
constexpr uint32_t kScore = 20;     // PortRecord +72, highest first
constexpr uint32_t kIdentity = 24;  // i16
constexpr uint32_t kMode = 26;      // i16, the set-up mode
}  // namespace ranking
static_assert(kRankingKind2 + kRankingTableSize == save::kStats);
// The searched and filled range of every table.
constexpr uint32_t kRankingFirst = 0x9A5444, kRankingNumber = 0x9A5448;

// The reference constant the save image's header is the NOT of.
constexpr uint32_t kReferencePointer = 0x14D378;

}  // namespace match_setup
