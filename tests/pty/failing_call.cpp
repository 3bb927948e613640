// Preloaded into a program (LD_PRELOAD) to make one system call fail, the
// one QUILLON_FAILING_CALL names: tcsetattr, sigaction (installing a
// handler) or sigaltstack. Everything else goes to the C library.
#include <dlfcn.h>
#include <signal.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool Failing(const char* call) {
  const char* name = std::getenv("QUILLON_FAILING_CALL");
  return name && std::strcmp(name, call) == 0;
}

template <typename Function>
Function Next(const char* call) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, call));
}

}  // namespace

extern "C" int tcsetattr(int fd, int when, const struct termios* modes) {
  if (Failing("tcsetattr")) {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(int, int, const struct termios*)>("tcsetattr")(fd, when, modes);
}

extern "C" int sigaction(int signal, const struct sigaction* action, struct sigaction* before) {
  if (action && Failing("sigaction")) {
    errno = EINVAL;
    return -1;
  }
  return Next<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction")(signal, action,
                                                                                     before);
}

extern "C" int sigaltstack(const stack_t* stack, stack_t* before) {
  if (stack && Failing("sigaltstack")) {
    errno = ENOMEM;
    return -1;
  }
  return Next<int (*)(const stack_t*, stack_t*)>("sigaltstack")(stack, before);
}
