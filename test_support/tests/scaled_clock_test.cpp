// The scaled clock, preloaded into this test as into a program: its clocks
// run QUILLON_CLOCK_SCALE times fast and its waits are that much shorter, so
// a wait of a program's time never ends before that time has passed on the
// program's clocks.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::int64_t Ms(const timespec& t) { return t.tv_sec * 1000 + t.tv_nsec / 1000000; }

// The program's clock, and the kernel's, which the preload does not touch.
std::int64_t ProgramMs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec now{};
  clock_gettime(clock, &now);
  return Ms(now);
}
std::int64_t RealMs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec now{};
  syscall(SYS_clock_gettime, clock, &now);
  return Ms(now);
}

double Scale() {
  const char* text = std::getenv("QUILLON_CLOCK_SCALE");
  return text ? std::stod(text) : 1;
}

constexpr int kWaitMs = 600;

struct Wait {
  const char* label;
  void (*wait)();
};

TEST(ScaledClockTest, EveryWaitLastsItsTimeOnTheProgramsClockAndLessInReal) {
  ASSERT_GT(Scale(), 4) << "run with the preload and a scale";
  const Wait waits[] = {
      {"poll", [] { poll(nullptr, 0, kWaitMs); }},
      {"ppoll",
       [] {
         const timespec t{0, kWaitMs * 1000000L};
         ppoll(nullptr, 0, &t, nullptr);
       }},
      {"nanosleep",
       [] {
         const timespec t{0, kWaitMs * 1000000L};
         nanosleep(&t, nullptr);
       }},
      {"clock_nanosleep to an absolute time",
       [] {
         timespec t{};
         clock_gettime(CLOCK_MONOTONIC, &t);
         t.tv_nsec += kWaitMs * 1000000L;
         t.tv_sec += t.tv_nsec / 1000000000L;
         t.tv_nsec %= 1000000000L;
         clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
       }},
  };
  for (const Wait& w : waits) {
    const std::int64_t program = ProgramMs();
    const std::int64_t real = RealMs();
    w.wait();
    EXPECT_GE(ProgramMs() - program, kWaitMs) << w.label;
    // Real time is the program's divided by the scale; half the wait is room enough.
    EXPECT_LT(RealMs() - real, kWaitMs / 2) << w.label;
  }
}

// Each clock scaled, from where it stood itself: so each runs ahead of its
// real reading by the same time, the boot-time and raw clocks too, which
// read apart from the monotonic one (the raw one by what the kernel has
// slewed it).
TEST(ScaledClockTest, EachClockRunsAsFastFromWhereItStood) {
  const auto ahead = [](clockid_t clock) { return ProgramMs(clock) - RealMs(clock); };
  const std::int64_t realtime_start = ProgramMs(CLOCK_REALTIME);
  const struct {
    const char* label;
    clockid_t clock;
  } clocks[] = {{"real time", CLOCK_REALTIME},
                {"monotonic, raw", CLOCK_MONOTONIC_RAW},
                {"boot time", CLOCK_BOOTTIME}};
  for (const auto& c : clocks) {
    EXPECT_LT(std::llabs(ahead(c.clock) - ahead(CLOCK_MONOTONIC)), 50) << c.label;
    // The clock stood at the real time when the program began, moments ago.
    const std::int64_t program_start = ProgramMs(c.clock);
    EXPECT_LT(std::llabs(program_start - RealMs(c.clock)), 5000) << c.label;
    poll(nullptr, 0, kWaitMs);
    EXPECT_GE(ProgramMs(c.clock) - program_start, kWaitMs) << c.label;
  }
  EXPECT_GE(time(nullptr), realtime_start / 1000);
}

}  // namespace
