#include "page_device.h"
#include "velmor.h"

int main() { return web::RunInPage(console::Profile::kVelmor, "VELMOR", velmor::VelmorMain); }
