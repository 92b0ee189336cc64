// Closing the system link's sockets before a relaunch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "runtime/hle/xnet/socket_table.h"
#include "tests/harness/fresh_process.h"

namespace shell_rtl {
namespace {

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// Socket ids count up for the whole process from 256: the first ids are only
// seen in a process no other test has opened sockets in.
TEST(XnetSockets, CloseSocketsClosesEveryHostSocketAndForgetsPendingReceives) {
  harness::InFreshProcess([] {
    xnet::CloseSockets();  // nothing open: nothing happens
    const int a = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int b = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const uint32_t first = xnet::AddSocket(static_cast<uint64_t>(a), true);
    const uint32_t second = xnet::AddSocket(static_cast<uint64_t>(b), false);
    EXPECT_EQ(first, 256u);
    EXPECT_EQ(second, 260u);
    xnet::g_pending.push_back({first, 0x1000, 0, 0, {}});

    xnet::CloseSockets();
    EXPECT_FALSE(IsOpen(a));
    EXPECT_FALSE(IsOpen(b));
    EXPECT_TRUE(xnet::g_sockets.empty());
    EXPECT_TRUE(xnet::g_pending.empty());
    EXPECT_EQ(xnet::AddSocket(xnet::kInvalidSocket, true), 264u);  // ids are not reused
    xnet::CloseSockets();
  });
}

}  // namespace
}  // namespace shell_rtl
