/*
 * Runs ShowPages under RunProgram and returns its result as exit status.
 */
#include "console/posix_terminal.h"
#include "notice.h"

int main() {
  return console::RunProgram("notice", console::kNoticeRules, "NOTICE", notice::ShowPages);
}
