// Start to first frame: the time from starting a program on a fresh
// pseudo-terminal to the first byte it draws, the median of many starts.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double StartToFirstByteMs(char* program) {
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::exit(2);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    char* argv[] = {program, nullptr};
    execv(program, argv);
    _exit(127);
  }
  pollfd ready{master, POLLIN, 0};
  poll(&ready, 1, 5000);
  const auto first = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  char buffer[65536];
  while (waitpid(pid, nullptr, WNOHANG) == 0) {  // drain, so it cannot block on output
    if (poll(&ready, 1, 10) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
  }
  waitpid(pid, nullptr, 0);
  close(master);
  close(slave);
  return std::chrono::duration<double, std::milli>(first - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 2 ? std::atoi(argv[2]) : 50;
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(std::max(runs, 0)));
  for (int i = 0; i < runs; ++i) times.push_back(StartToFirstByteMs(argv[1]));
  std::sort(times.begin(), times.end());
  std::printf("%.2f\n", times[times.size() / 2]);
}
