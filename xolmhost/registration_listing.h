// `xolmhost inspect`: the registered records of a plug-in, in registration order.
#pragma once

#include <ostream>

#include "xolmhost/host.h"

namespace xolmhost {

void PrintRegistrations(const Plugin& plugin, const Host& host, std::ostream& out);

}  // namespace xolmhost
