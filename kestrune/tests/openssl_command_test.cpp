// BlowFishEncrypt and BlowFishDecrypt agree with the openssl command on random keys and data.
#include <random>
#include <string>

#include "kestrune/tests/hex.h"
#include "kestrune/tests/openssl_command.h"
#include "xolmhost/testing.h"

namespace {

using kestrune::testing::OpenSslBlowfishEcb;
using kestrune::testing::ToHex;
using xolmhost::Value;

class OpenSslAgreement : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override { host.load(xolmhost::testing::PluginFile("kestrune")); }
};

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string bytes(n, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(rng());
  return bytes;
}

TEST_F(OpenSslAgreement, RandomKeysAndDataEncipherAndDecipherAlike) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 6; ++round) {
    const std::string key = RandomBytes(rng, 16);
    const std::string plain = RandomBytes(rng, 8 * (1 + rng() % 600));
    SCOPED_TRACE("key " + ToHex(key) + ", " + std::to_string(plain.size()) + " bytes");
    const int32_t handle = host.call("CreateBlowFishKey", {key}).i();
    ASSERT_NE(handle, 0);

    std::string error;
    const auto theirs = OpenSslBlowfishEcb(key, plain, false, error);
    ASSERT_TRUE(theirs) << error;
    Value data = plain;
    host.call("BlowFishEncrypt", {handle, data});
    EXPECT_EQ(ToHex(data.bytes()), ToHex(*theirs));

    const auto restored = OpenSslBlowfishEcb(key, data.bytes(), true, error);
    ASSERT_TRUE(restored) << error;
    EXPECT_EQ(*restored, plain);
    Value theirCipher = *theirs;
    host.call("BlowFishDecrypt", {handle, theirCipher});
    EXPECT_EQ(theirCipher.bytes(), plain);
    host.call("DisposeBlowFishKey", {handle});
  }
}

}  // namespace
