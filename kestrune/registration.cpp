// Kestrune's surface: four global methods, registered in this order.
#include "host/plugin_main.h"
#include "kestrune/blowfish_functions.h"

namespace {
using xolm::Fn;
using xolm::MethodRecord;

MethodRecord createKeyRecord{Fn(&kestrune::CreateBlowFishKey), nullptr,
                             "CreateBlowFishKey(key as String) as integer"};
MethodRecord disposeKeyRecord{Fn(&kestrune::DisposeBlowFishKey), nullptr,
                              "DisposeBlowFishKey(BlowKey as integer)"};
MethodRecord encryptRecord{Fn(&kestrune::BlowFishEncrypt), nullptr,
                           "BlowFishEncrypt(BlowKey as integer,Data as String)"};
MethodRecord decryptRecord{Fn(&kestrune::BlowFishDecrypt), nullptr,
                           "BlowFishDecrypt(BlowKey as integer,Data as String)"};
}  // namespace

void xolm::RegisterDeliverable() {
  host::PluginRegisterMethod(&createKeyRecord);
  host::PluginRegisterMethod(&disposeKeyRecord);
  host::PluginRegisterMethod(&encryptRecord);
  host::PluginRegisterMethod(&decryptRecord);
}
