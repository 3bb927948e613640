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

TEST(ScaledClockTest, TheRealTimeClockRunsAsFastFromWhereItStood) {
  const std::int64_t real_start = RealMs(CLOCK_REALTIME);
  const std::int64_t program_start = ProgramMs(CLOCK_REALTIME);
  // The clock stood at the real time when the program began, moments ago.
  EXPECT_LT(std::llabs(program_start - real_start), 5000);
  poll(nullptr, 0, kWaitMs);
  EXPECT_GE(ProgramMs(CLOCK_REALTIME) - program_start, kWaitMs);
  EXPECT_GE(time(nullptr), program_start / 1000);
}

}  // namespace
