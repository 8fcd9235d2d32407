/*
 * Checks the byte cores of the password cipher against PassByPass, which applies one pass per
 * password byte, while the cores sum all passes first and walk the data once. Random inputs from
 * fixed seeds go through both and must agree byte for byte. Guarded places the data at varied
 * alignments, because the core handles an unaligned head, 256-byte blocks, 16-byte lanes and a
 * tail separately. Smaller tests pin down a worked example, the offset's period and the empty
 * cases.
 */
#include "ombrel/password_cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ombrel/tests/cipher_model.h"

namespace ombrel {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::PassByPass;

// The generator is taken by reference, so successive calls continue one sequence; a copy would
// repeat the same bytes for data and password.
Bytes RandomBytes(std::mt19937& rng, size_t n) {
  Bytes out(n);
  for (auto& byte : out) byte = static_cast<uint8_t>(rng());
  return out;
}

// The data sits at a chosen misalignment between guard bytes, so a walk that strays past
// either end, or mishandles the unaligned head and tail, shows.
struct Guarded {
  static constexpr size_t kGuard = 32;
  static constexpr uint8_t kFill = 0xA5;
  // Members initialise in declaration order, storage before start and length, so the storage size
  // is computed from the parameters alone.
  Guarded(const Bytes& content, size_t misalign)
      : storage(kGuard + misalign + content.size() + kGuard, kFill), start(kGuard + misalign),
        length(content.size()) {
    std::copy(content.begin(), content.end(), storage.begin() + start);
  }
  uint8_t* data() { return storage.data() + start; }
  Bytes content() const { return Bytes(storage.begin() + start, storage.begin() + start + length); }
  bool guardsIntact() const {
    for (size_t i = 0; i < storage.size(); ++i)
      if ((i < start || i >= start + length) && storage[i] != kFill) return false;
    return true;
  }
  Bytes storage;
  size_t start, length;
};

// Zero data makes the result the amounts themselves. Two passes give keys 7 and firsts 2*5=10.
// Index 0 gets 2*(1+1)+7=11, index 1 gets 2*3-7=-1 or 255, index 2 gets 2*4-10=-2 or 254, index 3
// gets 2*5+3*2-7=9, and index 4 starts the cycle of four again with 2*6+7=19.
TEST(PasswordCipher, HandWorkedExample) {
  // Password 5, 2 at offset 1: S = 7, m = 2, p1 = 5.
  Bytes data(5, 0);
  const Bytes password{5, 2};
  EncryptBytes(data.data(), data.size(), password.data(), password.size(), 1);
  EXPECT_EQ(data, (Bytes{11, 255, 254, 9, 19}));
}

TEST(PasswordCipher, SeparatePasswordMatchesPassByPassAndRoundTrips) {
  std::mt19937 rng(1);
  for (int trial = 0; trial < 400; ++trial) {
    // Lengths 0 to 1199 reach from no data at all to four full 256-byte blocks with lanes and a
    // tail after them.
    const Bytes original = RandomBytes(rng, rng() % 1200);
    const Bytes password = RandomBytes(rng, 1 + rng() % 40);
    const int32_t offset = static_cast<int32_t>(rng());
    Guarded data(original, rng() % 16);
    SCOPED_TRACE(::testing::Message() << "length " << original.size() << " password " << password.size());

    Bytes expected = original;
    PassByPass(expected.data(), expected.size(), password.data(), password.size(), offset, 1);
    EncryptBytes(data.data(), original.size(), password.data(), password.size(), offset);
    ASSERT_EQ(data.content(), expected);

    PassByPass(expected.data(), expected.size(), password.data(), password.size(), offset, -1);
    DecryptBytes(data.data(), original.size(), password.data(), password.size(), offset);
    ASSERT_EQ(data.content(), original);
    // Shows that the model undoes itself too, so agreement with it means something for both
    // directions.
    ASSERT_EQ(expected, original);
    ASSERT_TRUE(data.guardsIntact());
  }
}

// Each sign is compared with the model from the original bytes, with no round trip, because
// DecryptSelf takes its keys from the bytes it is given. One byte d at offset b encrypts to
// 2d+1+b, and DecryptSelf turns that into -(1+b) whatever d was.
TEST(PasswordCipher, DataThatIsItsOwnPasswordMatchesPassByPass) {
  std::mt19937 rng(2);
  for (int trial = 0; trial < 300; ++trial) {
    const Bytes original = RandomBytes(rng, 1 + rng() % 700);
    const int32_t offset = static_cast<int32_t>(rng());
    for (int sign : {1, -1}) {
      Guarded data(original, rng() % 16);
      Bytes expected = original;
      // Passing `expected` as both data and password lets the model read password bytes that
      // earlier steps have changed, the behaviour SelfSums has to reproduce.
      PassByPass(expected.data(), expected.size(), expected.data(), expected.size(), offset, sign);
      if (sign == 1)
        EncryptSelf(data.data(), original.size(), offset);
      else
        DecryptSelf(data.data(), original.size(), offset);
      ASSERT_EQ(data.content(), expected) << "length " << original.size() << " sign " << sign;
      ASSERT_TRUE(data.guardsIntact());
    }
  }
}

TEST(PasswordCipher, OffsetsActAlikeModulo256) {
  std::mt19937 rng(3);
  const Bytes original = RandomBytes(rng, 300);
  const Bytes password = RandomBytes(rng, 9);
  auto encrypted = [&](int32_t offset) {
    Bytes data = original;
    EncryptBytes(data.data(), data.size(), password.data(), password.size(), offset);
    return data;
  };
  EXPECT_EQ(encrypted(7), encrypted(263));
  EXPECT_EQ(encrypted(7), encrypted(-249));
  EXPECT_EQ(encrypted(0), encrypted(256));
  // Nine passes move every amount by 9 when the offset grows by 1. A password of 256 bytes would
  // make this shift 0 modulo 256, so the password length matters here.
  EXPECT_NE(encrypted(7), encrypted(8));
}

TEST(PasswordCipher, WrongOffsetOrPasswordDoesNotRestore) {
  std::mt19937 rng(4);
  const Bytes original = RandomBytes(rng, 64);
  const Bytes password{'s', 'e', 'c', 'r', 'e', 't'};
  const Bytes other{'s', 'e', 'c', 'r', 'e', 'u'};
  Bytes data = original;
  EncryptBytes(data.data(), data.size(), password.data(), password.size(), 3);
  Bytes wrongOffset = data;
  DecryptBytes(wrongOffset.data(), wrongOffset.size(), password.data(), password.size(), 4);
  EXPECT_NE(wrongOffset, original);
  Bytes wrongPassword = data;
  DecryptBytes(wrongPassword.data(), wrongPassword.size(), other.data(), other.size(), 3);
  // Only the key sum differs, by 1. Every third byte of four depends on the first password byte
  // alone and still comes back, so compare whole buffers, not single bytes.
  EXPECT_NE(wrongPassword, original);
}

TEST(PasswordCipher, EmptyPasswordOrDataChangesNothing) {
  Bytes data{1, 2, 3};
  const uint8_t password = 9;
  EncryptBytes(data.data(), data.size(), &password, 0, 5);
  DecryptBytes(data.data(), data.size(), &password, 0, 5);
  EXPECT_EQ(data, (Bytes{1, 2, 3}));
  EncryptBytes(data.data(), 0, &password, 1, 5);
  EncryptSelf(data.data(), 0, 5);
  EXPECT_EQ(data, (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace ombrel
