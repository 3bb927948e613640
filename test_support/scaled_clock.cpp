// Preloaded into a program (LD_PRELOAD) to run its time QUILLON_CLOCK_SCALE
// times fast, so that a test can run whole turns, with their seconds of
// pauses, in a fraction of the time. From the moment the program starts, its
// clocks (monotonic and real time) advance that many times faster, and every
// timed wait (poll, ppoll, nanosleep, clock_nanosleep) lasts that many times
// less; the program sees the same durations on its own clocks either way.
// Without the variable (or with 1) everything goes to the C library as it is.
// It defines poll and ppoll itself, which the C library's checked builds
// would make inline wrappers in its headers.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using Nanoseconds = std::int64_t;
constexpr Nanoseconds kSecond = 1000000000;

Nanoseconds FromTimespec(const timespec& t) { return t.tv_sec * kSecond + t.tv_nsec; }

timespec ToTimespec(Nanoseconds n) {
  return {static_cast<time_t>(n / kSecond), static_cast<long>(n % kSecond)};
}

// The clock as the kernel keeps it, past any wrapper.
Nanoseconds RealNow(clockid_t clock) {
  timespec now{};
  syscall(SYS_clock_gettime, clock, &now);
  return FromTimespec(now);
}

// The scale, and where each clock stood when the program started: the
// program's time equals the real time there and runs `scale` times faster
// from then on.
struct Scale {
  static constexpr clockid_t kClocks = 8;  // the ids of the clocks scaled are all less
  static_assert(CLOCK_REALTIME < kClocks && CLOCK_REALTIME_COARSE < kClocks &&
                CLOCK_MONOTONIC < kClocks && CLOCK_MONOTONIC_COARSE < kClocks &&
                CLOCK_MONOTONIC_RAW < kClocks && CLOCK_BOOTTIME < kClocks);
  double factor = 1;
  std::array<Nanoseconds, kClocks> origins{};

  Scale() {
    if (const char* text = std::getenv("QUILLON_CLOCK_SCALE")) {
      const double value = std::strtod(text, nullptr);
      if (value > 0) factor = value;
    }
    for (clockid_t clock = 0; clock < kClocks; ++clock) {
      if (Scaled(clock)) origins[static_cast<std::size_t>(clock)] = RealNow(clock);
    }
  }

  bool active() const { return factor != 1; }

  Nanoseconds Origin(clockid_t clock) const { return origins[static_cast<std::size_t>(clock)]; }

  static bool Scaled(clockid_t clock) {
    switch (clock) {
      case CLOCK_REALTIME:
      case CLOCK_REALTIME_COARSE:
      case CLOCK_MONOTONIC:
      case CLOCK_MONOTONIC_COARSE:
      case CLOCK_MONOTONIC_RAW:
      case CLOCK_BOOTTIME:
        return true;
      default:
        return false;  // process and thread times are left alone
    }
  }

  Nanoseconds ProgramTime(clockid_t clock, Nanoseconds real) const {
    const Nanoseconds origin = Origin(clock);
    return origin + static_cast<Nanoseconds>(static_cast<double>(real - origin) * factor);
  }
  Nanoseconds RealTime(clockid_t clock, Nanoseconds program) const {
    const Nanoseconds origin = Origin(clock);
    return origin +
           static_cast<Nanoseconds>(std::ceil(static_cast<double>(program - origin) / factor));
  }
  // A wait of `program` nanoseconds of the program's time, in real time:
  // rounded up, so that it never ends before the program's time has passed.
  Nanoseconds RealWait(Nanoseconds program) const {
    return static_cast<Nanoseconds>(std::ceil(static_cast<double>(program) / factor));
  }
};

const Scale& TheScale() {
  static const Scale scale;
  return scale;
}

// Read when the library is loaded, so that the origins are the program's start.
[[gnu::constructor]] void Start() { TheScale(); }

template <typename Function>
Function Next(const char* call) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, call));
}

}  // namespace

// The calls of the C library stood in for name their parameters in our own
// words, not in the library's reserved ones.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)

extern "C" int clock_gettime(clockid_t clock, timespec* now) {
  const int result = static_cast<int>(syscall(SYS_clock_gettime, clock, now));
  const Scale& scale = TheScale();
  if (result == 0 && scale.active() && Scale::Scaled(clock)) {
    *now = ToTimespec(scale.ProgramTime(clock, FromTimespec(*now)));
  }
  return result;
}

extern "C" int gettimeofday(timeval* now, void* zone) {
  (void)zone;
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  *now = {t.tv_sec, static_cast<suseconds_t>(t.tv_nsec / 1000)};
  return 0;
}

extern "C" time_t time(time_t* out) {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  if (out) *out = t.tv_sec;
  return t.tv_sec;
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeout_ms) {
  const Scale& scale = TheScale();
  if (timeout_ms > 0 && scale.active()) {
    const Nanoseconds wait = scale.RealWait(static_cast<Nanoseconds>(timeout_ms) * 1000000);
    timeout_ms = static_cast<int>((wait + 999999) / 1000000);
  }
  return Next<int (*)(pollfd*, nfds_t, int)>("poll")(fds, count, timeout_ms);
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  timespec real{};
  const Scale& scale = TheScale();
  if (timeout && scale.active()) {
    real = ToTimespec(scale.RealWait(FromTimespec(*timeout)));
    timeout = &real;
  }
  return Next<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll")(fds, count,
                                                                                   timeout, mask);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request,
                               timespec* remaining) {
  const Scale& scale = TheScale();
  auto next = Next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  if (!request || !scale.active() || !Scale::Scaled(clock)) {
    return next(clock, flags, request, remaining);
  }
  const Nanoseconds wanted = FromTimespec(*request);
  timespec real{};
  if (flags & TIMER_ABSTIME) {
    real = ToTimespec(scale.RealTime(clock, wanted));
  } else {
    real = ToTimespec(scale.RealWait(wanted));
  }
  timespec left{};
  const int result = next(clock, flags, &real, remaining ? &left : nullptr);
  if (remaining && !(flags & TIMER_ABSTIME)) {
    *remaining = ToTimespec(
        static_cast<Nanoseconds>(static_cast<double>(FromTimespec(left)) * scale.factor));
  }
  return result;
}

extern "C" int nanosleep(const timespec* request, timespec* remaining) {
  const int result = clock_nanosleep(CLOCK_MONOTONIC, 0, request, remaining);
  if (result == 0) return 0;
  errno = result;
  return -1;
}

// NOLINTEND(readability-inconsistent-declaration-parameter-name)
