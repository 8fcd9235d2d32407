// Pipewick's surface: the Shell class, registered with one call.
#include "host/plugin_main.h"
#include "pipewick/shell.h"

void xolm::RegisterDeliverable() { host::PluginRegisterClass(&pipewick::kShellClass); }
