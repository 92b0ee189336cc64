// What the title's script programs share: one set of family and sub-op
// tables (a family keeps the op byte it was given first, whichever program
// used it first), and the guest memory the programs are assembled in before
// they become file bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "tests/harness/script_builder.h"
#include "tests/title/title.h"

namespace title {

constexpr uint32_t kAssembly = 0x20000000, kAssemblySize = 0x10000;

// Bank-0 register that holds the shared area's address.
constexpr uint32_t kSharedAreaRegister = 20;
// A command's result (r19), and the compare result the branches test (r21).
constexpr uint32_t kResultRegister = 19, kTestRegister = 21;

// Bodies every program uses: the word family's A := B and A += B, the core
// family's two-way branch on r21 and its wait for frames.
constexpr uint32_t kAssign = 0xC85C7, kAdd = 0xC84EE;
constexpr uint32_t kBranchOnZero = 0xD9AC9, kWait = 0xDA2F2;
// Bodies several programs use: the thread family's end, the program
// family's message to every task, the model family's new instance of the
// resource named inline, the set-up family's request post.
constexpr uint32_t kEndThread = 0xC5394, kBroadcast = 0xC5793, kNewInstance = 0xCC382;
constexpr uint32_t kSetupFamily = 0xD3460, kPostRequest = 0xD3509;
// The 32-bit integer family's A |= B.
constexpr uint32_t kInt32Family = 0xC5990, kOr = 0xC5D90;
// Bank-0 register that holds the program's image base: addresses inside the
// program (tracks, handlers) are the base plus their offset.
constexpr uint32_t kImageBaseRegister = 23;

scriptbuild::Tables& ScriptTables();

// Commits the assembly memory (once). Programs are assembled one at a
// time, each at kAssembly, and copied out before the next begins.
void PrepareAssembly();
// The program's bytes: the assembly memory up to `size` bytes past its start.
Bytes AssembledProgram(uint32_t size);
// Throws, naming `code` (for example "the round's code"), when the program's
// code has run past `data_offset`, where its element data begins.
void CheckCodeEndsBefore(const scriptbuild::ScriptImage& img, uint32_t data_offset,
                         const char* code);

// A field of a guest record at `base` (a register operand), by the
// record's own offset constant.
scriptbuild::Operand At(const scriptbuild::Operand& base, uint32_t offset);
// r21 := `value` - `constant`: zero when they are equal.
void Compare(scriptbuild::ScriptImage& img, const scriptbuild::Operand& value, int32_t constant);
// `target` := the address of the program's own bytes at `offset`.
void ImageAddress(scriptbuild::ScriptImage& img, const scriptbuild::Operand& target,
                  uint32_t offset);
// To `if_zero` when r21 is 0, else to `otherwise`.
void Branch(scriptbuild::ScriptImage& img, scriptbuild::Label if_zero,
            scriptbuild::Label otherwise);
// To `target` whatever r21 holds.
void Jump(scriptbuild::ScriptImage& img, scriptbuild::Label target);
// 16-bit values inline, two to a word (an odd last one beside a zero).
void Halves(scriptbuild::ScriptImage& img, std::initializer_list<int16_t> values);
// An instruction whose bytes 2 and 3 are plain numbers, not operand codes,
// followed by 16-bit values inline.
void RawCommand(scriptbuild::ScriptImage& img, uint32_t family, uint32_t body, uint8_t byte2,
                uint8_t byte3, std::initializer_list<int16_t> values);
// Pushes `value` onto the calling bank's script stack (r23), where a
// command takes its further words from.
void PushWord(scriptbuild::ScriptImage& img, uint32_t value);
// Clears the program's shared area. The game leaves a new program's shared
// area as the heap block was, and the core family's waits count down in its
// ControlBlock, so a program whose area held another's records would wait
// on whatever count they left.
void ClearSharedArea(scriptbuild::ScriptImage& img);
// A track's word that stops its walk (and marks the element stopped).
constexpr uint32_t kTrackStop = 0x40000000;
// Animated screen elements, in data past a program's code: a track of one
// word that holds an element still (an element draws only while it has a
// track), made at `offset`.
void WriteHoldTrack(scriptbuild::ScriptImage& img, uint32_t offset);
// A new element from the descriptor at the program's `descriptor` offset,
// kept in the word `slot`; with a hold track (an offset, 0 for none) it
// holds still on it.
void CreateElement(scriptbuild::ScriptImage& img, const scriptbuild::Operand& slot,
                   uint32_t descriptor, uint32_t hold_track = 0);
// Points the element kept in `slot` at the track at the program's `track`
// offset and lets its walk go on: an element whose walk a stop word ended
// keeps it ended through a restart until its stopped flag is cleared.
void ResumeElementOnTrack(scriptbuild::ScriptImage& img, const scriptbuild::Operand& slot,
                          uint32_t track);
// Ends the element kept in `slot` in its next frame, when it clears the
// slot: the word must still be the program's then.
void EndElement(scriptbuild::ScriptImage& img, const scriptbuild::Operand& slot);
// Emits an exit handler made of what `handler` emits, then the thread's
// end, and arms it: when the program is told to finish, its first thread
// runs the handler (with its registers as they are). The thread goes on
// after it.
void OnExit(scriptbuild::ScriptImage& img, const std::function<void()>& handler);
// Waits a frame at a time until the file cache reads no request (the
// programs the round starts begin in the frame that asks for their files),
// then releases the finished requests.
void WaitForFiles(scriptbuild::ScriptImage& img);
// Emits what `body` emits so that it runs only in a round on the stage
// whose scene number is `scene` (the set-up's scene selection): for the
// parts of a round whose models only that stage's scene file holds; what
// `otherwise` emits runs on every other stage. Uses r21.
void OnStage(scriptbuild::ScriptImage& img, int32_t scene, const std::function<void()>& body,
             const std::function<void()>& otherwise = {});

}  // namespace title
