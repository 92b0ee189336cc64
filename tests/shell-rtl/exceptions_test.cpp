// Raising and unwinding along the guest's exception-registration chain, and
// the debug and sprintf exports.
#include <csignal>
#include <vector>

#include "runtime/cpu/dispatch.h"
#include "tests/shell-rtl/export_test.h"

namespace shell_rtl {
namespace {

// What a guest handler saw on entry: its four stack arguments and the stack pointer, kept so that
// a test can check them after the export returns.
struct HandlerCall {
  int handler;
  uint32_t record, establisher, context, dispatcher, esp;
};
std::vector<HandlerCall> g_calls;
// Return value for each handler, indexed by its template number: 0 continues execution and ends
// the search, 1 passes the exception on.
uint32_t g_results[2] = {1, 1};

// Handlers are plain functions with no object to hold state, so N gives each its own address and
// result slot, and calls are logged in a global.
template <int N>
void GuestHandler(X86Context& ctx, uint8_t*) {
  g_calls.push_back(
      {N, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3), ctx.esp});
  ctx.eax = g_results[N];
  guest::Return(ctx);  // cdecl
}

class GuestExceptions : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    g_calls.clear();
    g_results[0] = g_results[1] = 1;
    // The first word of the block at fs is the head of the registration chain.
    ctx().fs = Alloc(0x300);
    second_ = Alloc(8);
    first_ = Alloc(8);
    // A registration is the next record followed by the handler. The second is written first
    // because the first links to it; 0xFFFFFFFF ends the chain.
    WriteTable(second_, {0xFFFFFFFF, dispatch::HostThunk(GuestHandler<1>)});
    WriteTable(first_, {second_, dispatch::HostThunk(GuestHandler<0>)});
    guest::Write32(ctx().fs, first_);
  }
  // Lays out code, flags (1), nested record, address and parameter count, then the parameters from
  // offset 20. The 80 bytes leave room for 15 of them.
  uint32_t Record(uint32_t code, std::initializer_list<uint32_t> params) {
    const uint32_t r = Alloc(80);
    WriteTable(r, {code, 1, 0, 0x00123456, static_cast<uint32_t>(params.size())});
    uint32_t at = r + 20;
    for (uint32_t p : params) guest::Write32(at, p), at += 4;
    return r;
  }
  uint32_t Head() { return guest::Read32(ctx().fs); }

  uint32_t first_ = 0, second_ = 0;
};

TEST_F(GuestExceptions, RaiseOffersTheRecordToEachHandlerUntilOneContinues) {
  g_results[1] = 0;
  const uint32_t record = Record(0xC0000005, {1, 2});
  const uint32_t esp = ctx().esp;
  EXPECT_EQ(Stdcall(302, {record}), 0u);
  EXPECT_EQ(ctx().esp, esp);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].handler, 0);
  EXPECT_EQ(g_calls[0].establisher, first_);
  EXPECT_EQ(g_calls[1].handler, 1);
  EXPECT_EQ(g_calls[1].establisher, second_);
  const uint32_t entry_esp = esp - 8;  // the argument and the return address
  // The stack pointer is rounded down to 16 before the records are placed. An entry_esp of 0x1008
  // gives 0x1000, so the context is at 0xC00 and the dispatcher word at 0xFF8.
  const uint32_t context = (entry_esp & ~15u) - 1024;
  for (const HandlerCall& c : g_calls) {
    EXPECT_EQ(c.record, record);
    EXPECT_EQ(c.context, context);
    EXPECT_EQ(c.dispatcher, (entry_esp & ~15u) - 8);
    EXPECT_LT(c.esp, context);  // handler frames stay below the context record
    EXPECT_EQ(guest::Read32(c.context + 4), 0u);
  }
  EXPECT_EQ(Head(), first_);  // the chain is not changed

  g_calls.clear();
  EXPECT_EQ(Stdcall(26, {record}), 0u);  // ExRaiseException
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(GuestExceptions, FirstHandlerThatContinuesEndsTheSearch) {
  g_results[0] = 0;
  EXPECT_EQ(Stdcall(302, {Record(0x80000003, {})}), 0u);
  EXPECT_EQ(g_calls.size(), 1u);
}

using GuestExceptionsDeathTest = GuestExceptions;

// An empty chain leaves nobody to handle the record. The trap kills the death test's child
// process, and the parent then reads the log it left.
TEST_F(GuestExceptionsDeathTest, UnhandledRaiseLogsAndTraps) {
  guest::Write32(ctx().fs, 0xFFFFFFFF);
  const uint32_t record = Record(0xC0000094, {0x11, 0x22, 0x33});
  // Calls the export directly to choose the return address, 0x00ABCDEF, which the trap message
  // must report.
  EXPECT_EXIT(
      guest::Call(ctx(), Handler(302), {record}, {}, guest::Convention::kStdcall, 0x00ABCDEF),
      ::testing::KilledBySignal(SIGTRAP), "");
  const std::string log = TestLog();
  EXPECT_NE(
      log.find("RtlRaiseException code C0000094 flags 1 address 00123456 params 3, not handled"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("  param 0 = 00000011"), std::string::npos);
  EXPECT_NE(log.find("  param 2 = 00000033"), std::string::npos);
  EXPECT_EQ(log.find("  param 3 ="), std::string::npos);
  EXPECT_NE(log.find("guest trap at 00ABCDEF: guest raised an exception"), std::string::npos);
}

TEST_F(GuestExceptionsDeathTest, UnhandledThrowShowsAtMostFourParametersAndTheThrownText) {
  // Both handlers search on; the thrown object's first word points to a
  // 16-bit description.
  const std::u16string what = u"bad \u00e9vent";
  const uint32_t text = WideText(what);
  const uint32_t object = Alloc(8);
  guest::Write32(object, text);
  // Six parameters are stored but the log stops after index 3. Parameter 1 is the thrown object,
  // through which the text is found.
  const uint32_t record = Record(0xE06D7363, {0x19930520, object, 0, 4, 5, 6});
  EXPECT_EXIT(Stdcall(302, {record}), ::testing::KilledBySignal(SIGTRAP), "");
  const std::string log = TestLog();
  EXPECT_NE(log.find("params 6, not handled"), std::string::npos) << log;
  EXPECT_NE(log.find("  param 3 = 00000004"), std::string::npos);
  EXPECT_EQ(log.find("  param 4 ="), std::string::npos);
  // The accented character is outside ASCII and is logged as a question mark.
  EXPECT_NE(log.find("  thrown: bad ?vent"), std::string::npos);
}

TEST_F(GuestExceptionsDeathTest, RipAndBugCheckTrap) {
  EXPECT_EXIT(Stdcall(352, {Text("Fn"), 0, Text("went wrong")}), ::testing::KilledBySignal(SIGTRAP),
              "");
  EXPECT_NE(TestLog().find("RtlRip: Fn  went wrong"), std::string::npos);
  EXPECT_EXIT(Stdcall(95, {0xDEAD}), ::testing::KilledBySignal(SIGTRAP), "");
  EXPECT_NE(TestLog().find("KeBugCheck 0000DEAD"), std::string::npos);
}

TEST_F(GuestExceptions, UnwindToATargetCallsOnlyTheHandlersAboveIt) {
  const uint32_t record = Record(0xE06D7363, {});
  const uint32_t esp = ctx().esp;
  // The arguments are target record, resume address, exception record and return value; the last
  // one comes back as the result.
  EXPECT_EQ(Stdcall(312, {second_, 0x401000, record, 0x77}), 0x77u);
  EXPECT_EQ(ctx().esp, esp);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].handler, 0);
  EXPECT_EQ(g_calls[0].record, record);
  EXPECT_EQ(g_calls[0].establisher, first_);
  // Four arguments and the return address take 20 bytes, and the rounded address is the base for
  // both records.
  const uint32_t aligned = (esp - 20) & ~15u;
  EXPECT_EQ(g_calls[0].context, aligned - 1120);
  EXPECT_EQ(g_calls[0].dispatcher, aligned - 104);
  // Unwinding adds flag 2 to the flag 1 that Record set, changing the caller's own record.
  EXPECT_EQ(guest::Read32(record + 4), 1u | 2u);
  // Handler 0 has been unlinked, while the target stays registered as the new head.
  EXPECT_EQ(Head(), second_);
}

TEST_F(GuestExceptions, ExitUnwindWithoutRecordEmptiesTheChain) {
  const uint32_t esp = ctx().esp;
  // With no target every registration is unwound. With no record the export builds one on the
  // stack and hands the same one to both handlers.
  EXPECT_EQ(Stdcall(312, {0, 0, 0, 0x1234}), 0x1234u);
  EXPECT_EQ(ctx().esp, esp);
  ASSERT_EQ(g_calls.size(), 2u);
  const uint32_t record = g_calls[0].record;
  EXPECT_EQ(record, ((esp - 20) & ~15u) - 96);
  EXPECT_EQ(g_calls[1].record, record);
  EXPECT_EQ(guest::Read32(record), 0xC0000027u);
  // 6 is 2 for unwinding plus 4 for an exit unwind, which applies because the target is null.
  EXPECT_EQ(guest::Read32(record + 4), 6u);
  EXPECT_EQ(Head(), 0xFFFFFFFFu);
}

TEST_F(GuestExceptions, SprintfAndSnprintf) {
  const uint32_t out = Alloc(16);
  guest::Fill(out, '#', 16);
  EXPECT_EQ(Cdecl(362, {out, Text("%s-%d"), Text("ab"), 7}), 4u);
  // The explicit length keeps the embedded terminator in the comparison; the # after it proves
  // that nothing further was written.
  EXPECT_EQ(Bytes(out, 6), std::string("ab-7\0#", 6));

  const uint32_t fmt = Text("abcdef");
  guest::Fill(out, '#', 16);
  // Six characters do not fit in 4, so the result is -1 and the buffer holds four characters with
  // no terminator.
  EXPECT_EQ(Cdecl(361, {out, 4, fmt}), 0xFFFFFFFFu);
  EXPECT_EQ(Bytes(out, 6), "abcd##");
  EXPECT_EQ(Cdecl(361, {out, 7, fmt}), 6u);
  EXPECT_EQ(Bytes(out, 8), std::string("abcdef\0#", 8));
  guest::Fill(out, '#', 16);
  // A size of 6 holds the text but not its terminator, and that also counts as not fitting.
  EXPECT_EQ(Cdecl(361, {out, 6, fmt}), 0xFFFFFFFFu);
  EXPECT_EQ(Bytes(out, 8), "abcdef##");
  EXPECT_EQ(Cdecl(361, {out, 0, fmt}), 0xFFFFFFFFu);
}

TEST_F(GuestExceptions, DebugExportsContinue) {
  EXPECT_EQ(Cdecl(8, {Text("value %d\r\n"), 5, 6, 7}), 0u);
  EXPECT_EQ(Stdcall(5), 0u);
  EXPECT_EQ(Stdcall(6, {3}), 0u);
  // The null message leaves the logged line ending in a space after the line number.
  EXPECT_EQ(Stdcall(264, {Text("x > 0"), Text("main.c"), 42, 0}), 0u);
  EXPECT_NE(TestLog().find("error: RtlAssert: x > 0 at main.c:42 \n"), std::string::npos)
      << TestLog();
}

}  // namespace
}  // namespace shell_rtl
