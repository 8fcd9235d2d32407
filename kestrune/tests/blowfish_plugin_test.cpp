// Kestrune as a host program calls it: key handles, whole-block ECB in place, and handles
// that name no key.
#include <random>
#include <string>
#include <vector>

#include "kestrune/tests/hex.h"
#include "xolmhost/testing.h"

namespace {

using kestrune::testing::FromHex;
using kestrune::testing::ToHex;
using xolmhost::Nil;
using xolmhost::String;
using xolmhost::Value;

class KestrunePlugin : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override { host.load(xolmhost::testing::PluginFile("kestrune")); }

  int32_t CreateKey(const std::string& key) { return host.call("CreateBlowFishKey", {key}).i(); }
  void Dispose(int32_t handle) { host.call("DisposeBlowFishKey", {handle}); }
  std::string Encrypted(int32_t handle, const std::string& plain) {
    Value data = plain;
    EXPECT_TRUE(host.call("BlowFishEncrypt", {handle, data}).isNone());
    return data.bytes();
  }
  std::string Decrypted(int32_t handle, const std::string& cipher) {
    Value data = cipher;
    EXPECT_TRUE(host.call("BlowFishDecrypt", {handle, data}).isNone());
    return data.bytes();
  }
};

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string bytes(n, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(rng());
  return bytes;
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published Blowfish ECB vectors: fixed 8-byte keys, then keys of several lengths cut from
// one longer key.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1D2C3B4A596", "FEDCBA9876543210", "8BB77032F960629D"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

TEST_F(KestrunePlugin, PublishedVectorsEncipherAndDecipher) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(std::string("key ") + v.key);
    const int32_t handle = CreateKey(FromHex(v.key));
    ASSERT_NE(handle, 0);
    EXPECT_EQ(ToHex(Encrypted(handle, FromHex(v.plain))), v.cipher);
    EXPECT_EQ(ToHex(Decrypted(handle, FromHex(v.cipher))), v.plain);
    Dispose(handle);
  }
}

TEST_F(KestrunePlugin, KeysOfOneTo256BytesAreAcceptedAndOthersGiveNoKey) {
  const int32_t longest = CreateKey(std::string(256, 'k'));
  EXPECT_NE(longest, 0);
  EXPECT_NE(CreateKey("k"), longest);
  EXPECT_EQ(CreateKey(std::string(257, 'k')), 0);
  EXPECT_EQ(CreateKey(""), 0);
  EXPECT_EQ(host.call("CreateBlowFishKey", {Nil}).i(), 0);
  Dispose(longest);
}

TEST_F(KestrunePlugin, OnlyTheFirst72KeyBytesCount) {
  std::mt19937 rng(72);
  const std::string key = RandomBytes(rng, 256);
  std::string sameStart = key;
  for (size_t i = 72; i < sameStart.size(); ++i) sameStart[i] = static_cast<char>(~sameStart[i]);
  std::string differentByte72 = key;
  differentByte72[71] = static_cast<char>(~differentByte72[71]);

  const std::string plain = RandomBytes(rng, 64);
  const int32_t handles[] = {CreateKey(key), CreateKey(sameStart), CreateKey(differentByte72)};
  EXPECT_EQ(Encrypted(handles[0], plain), Encrypted(handles[1], plain));
  EXPECT_NE(Encrypted(handles[0], plain), Encrypted(handles[2], plain));
  for (int32_t handle : handles) Dispose(handle);
}

TEST_F(KestrunePlugin, WholeBlocksAreEncipheredAndAShortTailIsLeftAlone) {
  const int32_t handle = CreateKey("tail key");
  const std::string plain = "0123456789abcde";  // 15 bytes
  const std::string firstBlock = Encrypted(handle, plain.substr(0, 8));
  EXPECT_NE(firstBlock, plain.substr(0, 8));
  EXPECT_EQ(Encrypted(handle, plain.substr(0, 7)), plain.substr(0, 7));
  EXPECT_EQ(Encrypted(handle, plain), firstBlock + plain.substr(8));
  EXPECT_EQ(Decrypted(handle, plain.substr(0, 7)), plain.substr(0, 7));
  Dispose(handle);
}

TEST_F(KestrunePlugin, DecryptRestoresEncryptedDataOfAnyLength) {
  std::mt19937 rng(8);
  const int32_t handle = CreateKey(RandomBytes(rng, 24));
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 31, 63, 64, 1001}) {
    SCOPED_TRACE(length);
    const std::string plain = RandomBytes(rng, length);
    const std::string cipher = Encrypted(handle, plain);
    ASSERT_EQ(cipher.size(), plain.size());
    const size_t whole = length / 8 * 8;
    if (whole > 0) {
      EXPECT_NE(cipher.substr(0, whole), plain.substr(0, whole));
    }
    EXPECT_EQ(Decrypted(handle, cipher), plain);
  }
  Dispose(handle);
}

TEST_F(KestrunePlugin, IdenticalBlocksEncipherToIdenticalBlocks) {
  const int32_t handle = CreateKey("codebook");
  const std::string cipher = Encrypted(handle, "SameSameSameSameSameSame");
  EXPECT_EQ(cipher.substr(0, 8), cipher.substr(8, 8));
  EXPECT_EQ(cipher.substr(0, 8), cipher.substr(16, 8));
  Dispose(handle);
}

TEST_F(KestrunePlugin, EveryHolderOfTheStringSeesTheChange) {
  const int32_t handle = CreateKey("shared");
  const std::string plain = "held by two variables";
  String data = host.str(plain);
  String otherHolder = data;
  host.call("BlowFishEncrypt", {handle, Value(data)});
  EXPECT_EQ(otherHolder.bytes(), Encrypted(handle, plain));
  host.call("BlowFishDecrypt", {handle, Value(data)});
  EXPECT_EQ(otherHolder.bytes(), plain);
  host.call("BlowFishEncrypt", {handle, Nil});
  Dispose(handle);
}

TEST_F(KestrunePlugin, HandlesThatNameNoLiveKeyDoNothing) {
  const int32_t kept = CreateKey("kept key");
  const int32_t disposed = CreateKey("disposed key");
  ASSERT_NE(kept, 0);
  ASSERT_NE(disposed, 0);
  ASSERT_NE(kept, disposed);
  const std::string plain = "sixteen bytes!!!";
  const std::string keptCipher = Encrypted(kept, plain);
  Dispose(disposed);
  Dispose(disposed);

  const int32_t neverIssued = disposed + 1;
  for (int32_t handle : {0, disposed, neverIssued, -1, INT32_MIN}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(Encrypted(handle, plain), plain);
    EXPECT_EQ(Decrypted(handle, plain), plain);
    Dispose(handle);
  }
  EXPECT_EQ(Encrypted(kept, plain), keptCipher);

  // A disposed handle is not handed out again.
  const int32_t fresh = CreateKey("disposed key");
  EXPECT_NE(fresh, disposed);
  EXPECT_NE(fresh, kept);
  EXPECT_EQ(Encrypted(disposed, plain), plain);
  Dispose(fresh);
  Dispose(kept);
}

}  // namespace
