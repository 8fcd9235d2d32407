// The openssl command as an outside Blowfish implementation to compare against.
#pragma once

#include <optional>
#include <string>

namespace kestrune::testing {

// Blowfish ECB without padding over `data` (a multiple of 8 bytes) under a 16-byte key, by
// `openssl enc` with the legacy provider. The command takes raw keys at the cipher's default
// length of 16 bytes, so only such keys compare. Nullopt when the command cannot run or
// fails; `error` then says why.
std::optional<std::string> OpenSslBlowfishEcb(const std::string& key, const std::string& data,
                                              bool decrypt, std::string& error);

}  // namespace kestrune::testing
