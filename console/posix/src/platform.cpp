/*
 * Keeps the differences between POSIX systems in one place: extra signals, pipe creation and
 * address lookup.
 */
#include "platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace console::platform {

std::vector<int> MoreTerminatingSignals() {
  std::vector<int> signals;
#ifdef __linux__
  signals = {SIGPWR, SIGSTKFLT, SIGIO};
#endif
#ifdef SIGRTMIN
  // A loop, since the bounds may be known only at run time.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  return signals;
}

bool MakeSignalPipe(int fds[2]) {
#ifdef __linux__
  return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0;
#else
  if (pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    // Existing status flags are kept. On failure both ends are closed, leaving the caller nothing
    // to release.
    if (fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK) != 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
  }
  return true;
#endif
}

std::uintptr_t OffsetInBinary(const void* address) {
  auto offset = reinterpret_cast<std::uintptr_t>(address);
  Dl_info info{};
  if (dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
    // Subtracting the load base makes the result independent of where the binary was loaded.
    offset -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  }
  return offset;
}

}  // namespace console::platform
