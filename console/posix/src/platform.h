// What the terminal session takes from the system beyond plain POSIX, in one
// place: the signals some systems add, a pipe made close-on-exec and
// non-blocking in one call, and where a code address lies in its binary.
// Each has a POSIX fallback where the system lacks it.
#pragma once

#include <cstdint>
#include <vector>

namespace console::platform {

// Signals beyond POSIX's whose default action ends the process: on Linux
// SIGPWR, SIGSTKFLT and SIGIO, and the real-time signals SIGRTMIN to
// SIGRTMAX where there are any. The C library may keep signals below
// SIGRTMIN for itself (glibc keeps 32 and 33, for its threads); it refuses
// handlers for them, so they are not listed and cannot be caught.
std::vector<int> MoreTerminatingSignals();

// A pipe whose two ends close on exec and never block; false on failure,
// with errno set.
bool MakeSignalPipe(int fds[2]);

// `address` as an offset into the binary that holds it, where the system can
// tell (dladdr); otherwise the address itself.
std::uintptr_t OffsetInBinary(const void* address);

}  // namespace console::platform
