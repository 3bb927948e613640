/*
 * Hands VelmorMain and its rules to RunInPage, whose result becomes the exit status.
 */
#include "page_device.h"
#include "velmor.h"

int main() { return web::RunInPage(console::kVelmorRules, "VELMOR", velmor::VelmorMain); }
