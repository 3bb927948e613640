/*
 * Draws images with ncurses on a pseudo-terminal and measures what that sends. A thread reads and
 * discards the master's output, so ncurses does not block on a full pseudo-terminal. Each
 * measurement picks the counted descriptor, zeroes the shared counters, lets ncurses draw and
 * takes the counts. Counters and ncurses' current screen are process-wide, so instances must take
 * turns.
 */
#include "ncurses_screen.h"

#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <pty.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <thread>

#include "glyphs.h"

namespace {

// Every write() of the process goes through here, so ncurses' writes to the
// pseudo-terminal can be counted. The counter is the bench's only global:
// interposing write leaves no other place to keep it.
std::atomic<int> g_counted_fd{-1};
std::atomic<std::size_t> g_bytes{0}, g_writes{0};

}  // namespace

// Takes the place of the C library's write, hence the raw system call: calling write here would
// recurse. Bytes count as requested, before the result is known.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  if (fd == g_counted_fd.load()) {
    g_bytes += count;
    ++g_writes;
  }
  return syscall(SYS_write, fd, buffer, count);
}

namespace bench {

struct NcursesScreen::Terminal {
  int master = -1, slave = -1;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  std::thread drain;
  std::atomic<bool> done{false};
};

namespace {

// Reading also zeroes the counters, so a call whose result is dropped is a reset.
Sent Take() {
  Sent sent{g_bytes.exchange(0), g_writes.exchange(0)};
  return sent;
}

// ncurses' colours are in ANSI order: blue and red bits swap.
short Ansi(int colour) {
  // Green's bit stays and 8 is added back: 1 becomes 4, and 12 becomes 1 + 8 = 9.
  int m = colour & 7;
  return static_cast<short>(((m & 2) | ((m & 1) << 2) | ((m & 4) >> 2)) + (colour & 8));
}

}  // namespace

NcursesScreen::NcursesScreen(bool settled, const char* term) : terminal_(new Terminal) {
  std::setlocale(LC_ALL, "C.UTF-8");
  winsize size{25, 80, 0, 0};
  openpty(&terminal_->master, &terminal_->slave, nullptr, nullptr, &size);
  terminal_->drain = std::thread([t = terminal_] {
    char buffer[65536];
    while (!t->done) {
      if (read(t->master, buffer, sizeof buffer) <= 0) break;
    }
  });
  terminal_->out = fdopen(terminal_->slave, "w");
  terminal_->in = fdopen(dup(terminal_->slave), "r");
  g_counted_fd = terminal_->slave;
  Take();
  terminal_->screen = newterm(term, terminal_->out, terminal_->in);
  set_term(terminal_->screen);
  start_color();
  // Pair 0 is ncurses' default, so numbering starts at 1: foreground 7 on background 1 is 1 + 56 +
  // 1 = 58. Show must use the same formula.
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg)
      init_pair(static_cast<short>(1 + fg * 8 + bg), Ansi(fg), Ansi(bg));
  }
  noecho();
  raw();
  if (settled) {
    endwin();
    refresh();
  }
  startup_ = Take();
}

NcursesScreen::~NcursesScreen() {
  set_term(terminal_->screen);
  endwin();
  delscreen(terminal_->screen);
  g_counted_fd = -1;
  terminal_->done = true;
  // With both slave descriptors closed the drain thread's read ends, so the join below can return;
  // only then may the struct it uses be deleted.
  std::fclose(terminal_->out);
  std::fclose(terminal_->in);
  close(terminal_->master);
  terminal_->drain.join();
  delete terminal_;
}

Sent NcursesScreen::Show(const console::ScreenImage& image) {
  set_term(terminal_->screen);
  // Another instance may have been the counted one since the last call.
  g_counted_fd = terminal_->slave;
  Take();
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell cell = image.At(row, column);
      wchar_t text[2] = {static_cast<wchar_t>(console::IsBlankGlyph(cell.glyph)
                                                  ? U' '
                                                  : console::GlyphCodePoint(cell.glyph)),
                         0};
      const short pair = static_cast<short>(1 + console::Foreground(cell.attr) * 8 +
                                            console::Background(cell.attr));
      cchar_t shown;
      setcchar(&shown, text, console::Blinks(cell.attr) ? A_BLINK : A_NORMAL, pair, nullptr);
      mvadd_wch(row - 1, column - 1, &shown);
    }
  }
  curs_set(image.cursor_visible() ? 1 : 0);
  move(image.row() - 1, std::min(image.column(), console::kColumns) - 1);
  // ncurses compares the cells with what it last sent and writes only the differences.
  refresh();
  return Take();
}

}  // namespace bench
