/*
 * Runs notice::ShowPages on the web page and returns its exit status.
 */
#include "notice.h"
#include "page_device.h"

int main() { return web::RunInPage(console::kNoticeRules, "NOTICE", notice::ShowPages); }
