// Position, the property kinetar adds to the host's MoviePlayer control: the control's movie
// controller time in seconds.
#pragma once

#include <cstdint>

#include "host/values.h"

namespace kinetar {

double PlayerPosition(xolm::ObjectRef player) noexcept;
void SetPlayerPosition(xolm::ObjectRef player, int32_t param, double seconds) noexcept;

}  // namespace kinetar
