// A plug-in whose records the host must refuse: a declaration that does not parse, a class
// whose superclass was never registered and a field property outside its instance data.
#include "host/plugin_main.h"

namespace {

void Nothing() noexcept {}

xolm::MethodRecord badDeclaration{xolm::Fn(&Nothing), nullptr, "Broken(x as ) as"};
xolm::PropertyRecord outside[] = {
    {.name = "Far", .type = "Integer", .getter = xolm::kFieldAccess, .setter = xolm::kFieldAccess, .param = 8}};
xolm::ClassRecord orphan{.name = "Orphan", .superName = "NeverRegistered"};
xolm::ClassRecord small{.name = "Small", .dataSize = 4, .properties = outside, .propertyCount = 1};

}  // namespace

void xolm::RegisterDeliverable() {
  host::PluginRegisterMethod(&badDeclaration);
  host::PluginRegisterClass(&orphan);
  host::PluginRegisterClass(&small);
}
