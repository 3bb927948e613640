#include "terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <type_traits>

namespace console {
namespace {

// A copy would give the terminal back, and close its descriptors, twice.
static_assert(!std::is_copy_constructible_v<TerminalSession>);
static_assert(!std::is_copy_assignable_v<TerminalSession>);

// Runs `body` in a child process whose controlling terminal is a new
// pseudo-terminal; the child's exit status.
template <typename Body>
int OnTerminalOfItsOwn(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || setsid() < 0) _exit(100);
    const int slave = open(ptsname(master), O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(101);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TerminalSession, OneSessionAtATimeInAProcess) {
  const int status = OnTerminalOfItsOwn([] {
    std::string error;
    std::unique_ptr<TerminalSession> first = TerminalSession::Open(error);
    if (!first) return 1;
    if (TerminalSession::Open(error)) return 2;
    if (error.find("already open") == std::string::npos) return 3;
    first.reset();
    return TerminalSession::Open(error) ? 0 : 4;  // once it has gone, another may open
  });
  EXPECT_EQ(status, 0) << "1: no first session, 2: a second one opened, 3: no reason given, "
                          "4: none could open after the first";
}

}  // namespace
}  // namespace console
