// A plug-in whose records the host must refuse: a declaration that does not parse, a class
// whose superclass was never registered, field properties outside their instance data (one whose
// end lies past the Integer range) and an instance data size no object can have.
#include <cstdint>

#include "host/plugin_main.h"

namespace {

void Nothing() noexcept {}

xolm::MethodRecord badDeclaration{xolm::Fn(&Nothing), nullptr, "Broken(x as ) as"};
xolm::PropertyRecord outside[] = {
    {.name = "Far", .type = "Integer", .getter = xolm::kFieldAccess, .setter = xolm::kFieldAccess, .param = 8},
    {.name = "Wrapped", .type = "Integer", .getter = xolm::kFieldAccess, .setter = xolm::kFieldAccess,
     .param = INT32_MAX - 1}};
xolm::ClassRecord orphan{.name = "Orphan", .superName = "NeverRegistered"};
xolm::ClassRecord small{.name = "Small", .dataSize = 4, .properties = outside, .propertyCount = 2};
xolm::ClassRecord vast{.name = "Vast", .dataSize = INT32_MAX};

}  // namespace

void xolm::RegisterDeliverable() {
  host::PluginRegisterMethod(&badDeclaration);
  host::PluginRegisterClass(&orphan);
  host::PluginRegisterClass(&small);
  host::PluginRegisterClass(&vast);
}
