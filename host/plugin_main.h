// The single export of every deliverable and the registration routine it runs.
#pragma once

#include "services.h"

namespace xolm {
// Each deliverable defines this in its registration.cpp: registers its records in order.
void RegisterDeliverable();
}  // namespace xolm

extern "C" __attribute__((visibility("default"))) void XOLMPluginMain(xolm::Resolver resolver) noexcept;
