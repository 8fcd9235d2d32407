// Ombrel's surface: four global methods, registered in this order.
#include "host/plugin_main.h"
#include "ombrel/password_cipher.h"
#include "ombrel/range_encoder.h"

namespace {
using xolm::Fn;
using xolm::MethodRecord;

// At namespace scope the records outlive RegisterDeliverable, which hands out their addresses. The
// declaration's parameters mirror the function's in order, String for StringRef and Integer for
// int32_t, so change both together.
MethodRecord decryptRecord{Fn(&ombrel::Decrypt), nullptr,
                           "Decrypt(Data as String,Password as String,Offset as integer)"};
MethodRecord encryptRecord{Fn(&ombrel::Encrypt), nullptr,
                           "Encrypt(Data as String,Password as String,Offset as integer)"};
// The closing "as String" matches the StringRef result; Encrypt and Decrypt declare none because
// they write into Data itself.
MethodRecord encodeRecord{Fn(&ombrel::OmbrelEncode), nullptr,
                          "OmbrelEncode(source as String,iStart as Integer,iEnd as Integer) as String"};
MethodRecord decodeRecord{Fn(&ombrel::OmbrelDecode), nullptr,
                          "OmbrelDecode(source as String,iStart as Integer,iEnd as Integer) as String"};
}  // namespace

void xolm::RegisterDeliverable() {
  host::PluginRegisterMethod(&decryptRecord);
  host::PluginRegisterMethod(&encryptRecord);
  host::PluginRegisterMethod(&encodeRecord);
  host::PluginRegisterMethod(&decodeRecord);
}
