// Ombrel as a host program calls it: through the registered declarations of the reference host.
#include <string>

#include "ombrel/tests/cipher_model.h"
#include "xolmhost/testing.h"

namespace {

using xolmhost::Nil;
using xolmhost::String;
using xolmhost::Value;

class OmbrelPlugin : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override { host.load(xolmhost::testing::PluginFile("ombrel")); }
};

// Takes `data` by value, so the caller's plain text survives for the later comparison with the
// decrypted bytes.
std::string Model(std::string data, const std::string& password, int32_t offset, int sign) {
  ombrel::testing::PassByPass(reinterpret_cast<uint8_t*>(data.data()), data.size(),
                              reinterpret_cast<const uint8_t*>(password.data()), password.size(),
                              offset, sign);
  return data;
}

// Offsets -249, 7 and 263 are equal modulo 256, so the model at 7 predicts the first call and the
// third undoes it. The 0xff in the password checks that bytes are summed as unsigned.
TEST_F(OmbrelPlugin, EncryptChangesTheStringEveryHolderSeesAndDecryptRestoresIt) {
  const std::string plain = "Attack at dawn, bring the 256-byte tables.";
  String data = host.str(plain);
  String otherHolder = data;
  Value password = "pa\xffss";
  EXPECT_TRUE(host.call("Encrypt", {Value(data), password, -249}).isNone());
  EXPECT_EQ(otherHolder.bytes(), Model(plain, "pa\xffss", 7, 1));
  EXPECT_EQ(password.bytes(), "pa\xffss");
  host.call("Decrypt", {Value(data), password, 263});
  EXPECT_EQ(otherHolder.bytes(), plain);
}

TEST_F(OmbrelPlugin, DataThatIsItsOwnPasswordFollowsThePassByPassRule) {
  const std::string plain = "self-keyed data of some length";
  std::string expected = plain;
  ombrel::testing::PassByPass(reinterpret_cast<uint8_t*>(expected.data()), expected.size(),
                              reinterpret_cast<const uint8_t*>(expected.data()), expected.size(), 3, 1);
  Value data = plain;
  // The same Value goes in twice so that both arguments are one string, which selects EncryptSelf.
  // An equal but separate password would keep its bytes between passes and give another result.
  host.call("Encrypt", {data, data, 3});
  EXPECT_EQ(data.bytes(), expected);
}

TEST_F(OmbrelPlugin, NilOrEmptyArgumentsChangeNothing) {
  Value data = "unchanged";
  host.call("Encrypt", {data, Nil, 5});
  host.call("Decrypt", {data, "", 5});
  host.call("Encrypt", {Nil, "key", 5});
  EXPECT_EQ(data.bytes(), "unchanged");
}

TEST_F(OmbrelPlugin, EncoderResultsAreNewStringsOwnedByTheCaller) {
  Value source = std::string("\x0a\x20\x64\xfa", 4);
  Value encoded = host.call("OmbrelEncode", {source, 32, 200});
  // With low 32 and high 200, byte 10 becomes 32, 32+10=42; byte 32 becomes 32, 64; 100 passes
  // through; 250 becomes 32, 250-200+64=114.
  EXPECT_EQ(encoded.bytes(), std::string("\x20\x2a\x20\x40\x64\x20\x72", 7));
  EXPECT_EQ(encoded.str().refs(), 1);
  EXPECT_EQ(host.call("OmbrelDecode", {encoded, 32, 200}).bytes(), source.bytes());
  EXPECT_EQ(source.bytes(), std::string("\x0a\x20\x64\xfa", 4));
  // 32..161 spans 130 values, one too few, which gives an empty string and not nil.
  EXPECT_EQ(host.call("OmbrelEncode", {source, 32, 161}).bytes(), "");
  EXPECT_EQ(host.call("OmbrelDecode", {Nil, 32, 200}).bytes(), "");
}

// Transform returns the failed build's null as it is, so the caller can tell this nil from the
// empty string of an unusable range.
TEST_F(OmbrelPlugin, NoStringFromTheHostGivesNilAndLeaksNothing) {
  host.failNth("XOLMBuildString", 1);
  EXPECT_TRUE(host.call("OmbrelEncode", {"text", 32, 200}).isNil());
}

}  // namespace
