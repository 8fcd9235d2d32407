// QTEffect and QTEffectSequence as a host program uses them: the effect descriptions' bytes,
// the rendered frames of the dissolve and of every wipe, the pictures handed out, and the
// references and resources released in every order of destruction.
#include <cstring>
#include <string>
#include <vector>

#include "kinetar/tests/movie_fixture.h"
#include "xolmhost/classes/picture.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;
using xolmhost::Value;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000, kWhite = 0xFFFFFF;

// Every wipe code the renderer draws, by ranges of the SMPTE tables.
std::vector<int32_t> WipeCodes() {
  const int32_t ranges[][2] = {{1, 8},     {21, 26},   {41, 48},   {61, 68},   {71, 74},   {101, 114},
                               {119, 125}, {127, 131}, {201, 207}, {211, 214}, {221, 228}, {231, 236},
                               {241, 246}, {251, 254}, {261, 264}, {301, 306}, {310, 317}, {320, 329},
                               {340, 345}, {350, 353}};
  std::vector<int32_t> codes;
  for (const auto& r : ranges)
    for (int32_t c = r[0]; c <= r[1]; ++c) codes.push_back(c);
  return codes;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}
std::string Atom(const char* type, uint32_t id, const std::string& data) {
  const uint32_t size = 20 + static_cast<uint32_t>(data.size());
  return Bytes({int(size >> 24), int(size >> 16 & 0xFF), int(size >> 8 & 0xFF), int(size & 0xFF)}) + type +
         Bytes({int(id >> 24), int(id >> 16 & 0xFF), int(id >> 8 & 0xFF), int(id & 0xFF), 0, 0, 0, 0, 0, 0, 0, 0}) +
         data;
}

class EffectsTest : public KinetarTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(host.faults().empty());
    KinetarTest::TearDown();
  }
  template <typename T>
  T Field(const Object& o, const char* cls, int32_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(o.get()) + host.findClass(cls)->dataOffset + offset, sizeof value);
    return value;
  }
  // The bytes of an effect's description (its second field).
  std::string DescriptionBytes(const Object& effect) {
    const auto h = Field<Handle>(effect, "QTEffect", 4);
    return std::string(*h, static_cast<size_t>(qt->GetHandleSize(h)));
  }
  std::string EffectType(const Object& effect) {
    const auto type = Field<uint32_t>(effect, "QTEffect", 0);
    return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
  }
  Object Wipe(int32_t id) { return host.call("GetQTSMPTEEffect", {id}).obj(); }
  Object Dissolve() { return host.call("GetQTCrossFadeEffect").obj(); }
  // A picture whose every pixel differs from its neighbours', so that any misplaced pixel shows.
  Object Pattern(int32_t width, int32_t height, uint32_t seed, int32_t kind = 5) {
    Object pic = xolmhost::NewPicture(host, width, height);
    uint32_t v = seed;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        v = v * 1664525u + 1013904223u;
        xolmhost::SetPicturePixel(pic, x, y, v >> 8);
      }
    host.set(pic, "Kind", kind);
    return pic;
  }
  Object Plain(int32_t width, int32_t height, uint32_t rgb, int32_t kind = 5) {
    Object pic = xolmhost::NewPicture(host, width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) xolmhost::SetPicturePixel(pic, x, y, rgb);
    host.set(pic, "Kind", kind);
    return pic;
  }
  Object Sequence(const Object& effect, const Object& a, const Object& b, int32_t frames) {
    return host.create("QTEffectSequence", {effect, a, b, frames});
  }
  Object ImageAt(const Object& sequence, int32_t frame) {
    host.set(sequence, "Frame", frame);
    return host.get(sequence, "Image").obj();
  }
  void ExpectSamePixels(const Object& got, const Object& want) {
    ASSERT_FALSE(got.isNil());
    ASSERT_EQ(xolmhost::PictureWidth(got), xolmhost::PictureWidth(want));
    ASSERT_EQ(xolmhost::PictureHeight(got), xolmhost::PictureHeight(want));
    int wrong = 0;
    for (int y = 0; y < xolmhost::PictureHeight(want); ++y)
      for (int x = 0; x < xolmhost::PictureWidth(want); ++x)
        wrong += xolmhost::PicturePixel(got, x, y) != xolmhost::PicturePixel(want, x, y);
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(EffectsTest, WipeNumbersChooseTheEffectTypeAndGoIntoTheDescription) {
  const struct {
    int32_t id;
    const char* type;
  } cases[] = {{1, "smpt"}, {100, "smpt"}, {101, "smp2"}, {200, "smp2"}, {201, "smp3"},
               {300, "smp3"}, {301, "smp4"}, {5000, "smp4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const Object effect = Wipe(c.id);
    ASSERT_FALSE(effect.isNil());
    EXPECT_EQ(EffectType(effect), c.type);
    const uint32_t id = static_cast<uint32_t>(c.id);
    const std::string children = Atom("what", 1, c.type) + Atom("src ", 1, "srcA") + Atom("src ", 2, "srcB") +
                                 Atom("wpID", 1, Bytes({int(id >> 24), int(id >> 16 & 0xFF), int(id >> 8 & 0xFF), int(id & 0xFF)}));
    const std::string root = Atom("sean", 1, children);
    std::string expected = std::string(12, '\0') + root;
    expected[12 + 15] = 4;  // the root's child count
    EXPECT_EQ(DescriptionBytes(effect), expected);
  }
  EXPECT_TRUE(Wipe(0).isNil());
  EXPECT_TRUE(Wipe(-1).isNil());
}

TEST_F(EffectsTest, CrossFadeDescriptionHasNoWipeNumber) {
  const Object effect = Dissolve();
  ASSERT_FALSE(effect.isNil());
  EXPECT_EQ(EffectType(effect), "dslv");
  std::string expected = std::string(12, '\0') +
                         Atom("sean", 1, Atom("what", 1, "dslv") + Atom("src ", 1, "srcA") + Atom("src ", 2, "srcB"));
  expected[12 + 15] = 3;
  EXPECT_EQ(DescriptionBytes(effect), expected);
  EXPECT_EQ(DescriptionBytes(effect).substr(32 + 20, 4), "dslv");
}

// Halfway through a dissolve every channel of every pixel is the average of the two, rounded.
TEST_F(EffectsTest, DissolveHalfwayIsTheAverage) {
  const Object a = Pattern(33, 17, 1), b = Pattern(33, 17, 2);
  const Object sequence = Sequence(Dissolve(), a, b, 10);
  const Object half = ImageAt(sequence, 5);
  ASSERT_FALSE(half.isNil());
  int off = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) {
      const uint32_t pa = xolmhost::PicturePixel(a, x, y), pb = xolmhost::PicturePixel(b, x, y);
      const uint32_t got = xolmhost::PicturePixel(half, x, y);
      for (int shift : {0, 8, 16}) {
        const int want = (int(pa >> shift & 0xFF) + int(pb >> shift & 0xFF) + 1) / 2;
        off += std::abs(int(got >> shift & 0xFF) - want) > 1;
      }
    }
  EXPECT_EQ(off, 0);
}

// Frame 0 is the first picture and the last frame the second, to the bit, for every code, a
// number the tables do not name, and the dissolve.
TEST_F(EffectsTest, FirstAndLastFramesAreTheSourcesForEveryEffect) {
  const Object a = Pattern(24, 18, 3), b = Pattern(24, 18, 4);
  std::vector<int32_t> codes = WipeCodes();
  codes.push_back(99);
  codes.push_back(5000);
  codes.push_back(0);  // stands for the dissolve
  for (int32_t code : codes) {
    SCOPED_TRACE(code);
    const Object sequence = Sequence(code == 0 ? Dissolve() : Wipe(code), a, b, 7);
    ExpectSamePixels(ImageAt(sequence, 0), a);
    ExpectSamePixels(ImageAt(sequence, 7), b);
    ExpectSamePixels(ImageAt(sequence, 0), a);
  }
}

// Wipe 1's edge moves from left to right: halfway, the second picture shows left of the middle.
TEST_F(EffectsTest, WipeOneHalfwayShowsTheSecondPictureOnTheLeft) {
  const Object sequence = Sequence(Wipe(1), Plain(40, 20, kRed), Plain(40, 20, kBlue), 10);
  const Object half = ImageAt(sequence, 5);
  ASSERT_FALSE(half.isNil());
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      if (x < 18) {
        EXPECT_EQ(xolmhost::PicturePixel(half, x, y), kBlue) << x << "," << y;
      } else if (x > 21) {
        EXPECT_EQ(xolmhost::PicturePixel(half, x, y), kRed) << x << "," << y;
      }
    }
}

// Pixels whose side is certain from each shape, black for the first picture, white for the
// second, at a quarter, half and three quarters of the way.
TEST_F(EffectsTest, ShapesShowEachSourceWhereTheyMust) {
  enum Spot { Centre, TopLeft, TopRight, BottomLeft, BottomRight, Top, Right, Bottom, Left };
  const struct {
    int32_t code;
    int percent;
    Spot spot;
    bool second;
  } cases[] = {
      {1, 25, Left, true}, {1, 25, Centre, false}, {1, 75, Centre, true}, {1, 75, Right, false},
      {2, 25, Top, true}, {2, 25, Bottom, false}, {2, 75, Centre, true},
      {3, 25, TopLeft, true}, {3, 25, BottomRight, false}, {3, 75, Centre, true}, {3, 75, BottomLeft, false},
      {4, 25, TopRight, true}, {4, 25, TopLeft, false}, {5, 25, BottomRight, true}, {5, 25, TopLeft, false},
      {6, 25, BottomLeft, true}, {6, 25, TopRight, false},
      {7, 25, TopLeft, true}, {7, 25, BottomRight, true}, {7, 75, Centre, false},
      {21, 25, Centre, true}, {21, 75, Left, false}, {21, 25, Top, true},
      {22, 25, Centre, true}, {22, 75, Top, false}, {22, 25, Left, true},
      {23, 25, Top, true}, {23, 25, Bottom, false}, {25, 25, Bottom, true}, {25, 25, Top, false},
      {24, 25, Right, true}, {24, 25, Left, false}, {26, 25, Left, true}, {26, 25, Right, false},
      {41, 25, TopLeft, true}, {41, 50, BottomRight, false}, {41, 75, Centre, true},
      {42, 25, TopRight, true}, {42, 50, BottomLeft, false},
      {45, 25, Centre, true}, {45, 75, TopLeft, false}, {46, 25, Centre, true}, {46, 75, TopRight, false},
      {48, 25, Top, true}, {48, 75, Centre, false}, {48, 75, TopLeft, false},
      {61, 25, Top, true}, {61, 50, Bottom, false}, {63, 25, Bottom, true}, {63, 50, Top, false},
      {62, 25, Right, true}, {62, 50, Left, false}, {64, 25, Left, true}, {64, 50, Right, false},
      {101, 25, Centre, true}, {101, 75, TopLeft, false}, {101, 75, Top, false},
      {102, 25, Centre, true}, {102, 75, BottomRight, false},
      {103, 25, Centre, true}, {103, 75, TopLeft, false}, {119, 25, Centre, true}, {119, 50, TopLeft, false},
      {119, 75, Top, true}, {120, 25, Centre, true}, {120, 50, BottomRight, false},
      {111, 25, Centre, true}, {113, 25, Centre, true}, {122, 25, Centre, true}, {124, 25, Centre, true},
      {127, 25, Centre, true}, {128, 25, Centre, true}, {130, 25, Centre, true}, {130, 75, Top, false}, {131, 25, Centre, true},
      {201, 25, TopRight, true}, {201, 25, BottomLeft, false}, {201, 75, BottomRight, true}, {201, 50, Left, false},
      {202, 25, BottomRight, true}, {202, 25, TopLeft, false}, {203, 25, BottomLeft, true}, {204, 25, TopLeft, true},
      {205, 50, TopRight, true}, {205, 50, BottomLeft, true}, {205, 50, TopLeft, false},
      {207, 25, TopRight, false}, {211, 25, Top, true}, {211, 75, Bottom, false}, {212, 25, Right, true},
      {221, 25, Right, true}, {221, 25, Left, false}, {221, 75, Left, false}, {223, 25, Left, true},
      {241, 25, TopRight, true}, {241, 25, BottomLeft, false}, {243, 25, BottomLeft, true},
      {251, 25, Top, true}, {251, 25, BottomLeft, false}, {251, 75, Centre, true}, {251, 75, BottomRight, false},
      {261, 25, Right, true}, {261, 25, TopLeft, false},
      {301, 25, TopLeft, true}, {301, 25, BottomRight, false}, {301, 75, TopRight, true}, {302, 25, TopLeft, true},
      {302, 25, TopRight, false}, {303, 25, TopLeft, true}, {303, 25, BottomRight, false},
      {310, 25, TopLeft, true}, {310, 25, TopRight, true}, {310, 25, Centre, false}, {310, 75, BottomLeft, true},
      {314, 25, TopLeft, true}, {314, 25, BottomLeft, true}, {314, 25, TopRight, false},
      {320, 25, TopLeft, true}, {320, 25, TopRight, true}, {320, 25, Centre, false},
      {340, 25, TopLeft, true}, {340, 25, TopRight, true}, {340, 25, BottomRight, false},
      {350, 25, TopLeft, true}, {350, 25, BottomRight, false},
  };
  const int32_t width = 64, height = 48;
  const Object a = Plain(width, height, kBlack), b = Plain(width, height, kWhite);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " at " << c.percent << "% spot " << c.spot);
    const Object sequence = Sequence(Wipe(c.code), a, b, 100);
    const Object image = ImageAt(sequence, c.percent);
    ASSERT_FALSE(image.isNil());
    const int xs[] = {width / 2, 1, width - 2, 1, width - 2, width / 2, width - 2, width / 2, 1};
    const int ys[] = {height / 2, 1, 1, height - 2, height - 2, 1, height / 2, height - 2, height / 2};
    EXPECT_EQ(xolmhost::PicturePixel(image, xs[c.spot], ys[c.spot]), c.second ? kWhite : kBlack);
  }
}

// The sequence's fields at the offsets of its 68 bytes, and the effect's image description.
TEST_F(EffectsTest, SequenceFieldsLieAtTheirOffsets) {
  const Object effect = Wipe(119), a = Plain(20, 10, kRed, 4), b = Plain(20, 10, kBlue);
  const Object sequence = Sequence(effect, a, b, 6);
  auto word = [&](int32_t offset) { return Field<uint32_t>(sequence, "QTEffectSequence", offset); };
  EXPECT_EQ(host.findClass("QTEffectSequence")->dataSize, 68);
  EXPECT_EQ(word(0), QTL_FOUR_CC('s', 'm', 'p', '2'));
  EXPECT_NE(word(4), 0u);
  EXPECT_NE(word(4), Field<uint32_t>(effect, "QTEffect", 4));  // its own copy
  EXPECT_NE(word(12), 0u);                                     // the decompression sequence
  EXPECT_EQ(word(16), reinterpret_cast<uintptr_t>(a.get()));   // the picture whose world is source A
  EXPECT_EQ(word(20), 0u);
  for (int32_t offset : {24, 28, 32, 36, 40, 56}) EXPECT_NE(word(offset), 0u) << offset;
  EXPECT_EQ(word(44), 6u);
  EXPECT_EQ(static_cast<int32_t>(word(48)), -1);
  EXPECT_EQ(word(60), 0u);
  host.set(sequence, "Frame", 3);
  EXPECT_EQ(word(52), 3u);
  const Object image = host.get(sequence, "Image").obj();
  EXPECT_EQ(word(48), 3u);
  EXPECT_EQ(word(60), reinterpret_cast<uintptr_t>(image.get()));

  const auto d = *Field<ImageDescriptionHandle>(sequence, "QTEffectSequence", 8);
  EXPECT_EQ(d->idSize, 86);
  EXPECT_EQ(d->cType, QTL_FOUR_CC('s', 'm', 'p', '2'));
  EXPECT_EQ(d->vendor, QTL_FOUR_CC('a', 'p', 'p', 'l'));
  EXPECT_EQ(d->temporalQuality, 512u);
  EXPECT_EQ(d->spatialQuality, 512u);
  EXPECT_EQ(d->width, 20);
  EXPECT_EQ(d->height, 10);
  EXPECT_EQ(d->hRes, 72 << 16);
  EXPECT_EQ(d->vRes, 72 << 16);
  EXPECT_EQ(d->frameCount, 1);
  EXPECT_EQ(d->depth, 0);
  EXPECT_EQ(d->clutID, -1);
  EXPECT_EQ(d->dataSize, 0);
}

// Image renders only when Frame changed: the same object twice, then a new one that leaves the
// first with its holder.
TEST_F(EffectsTest, ImageIsRenderedOncePerFrame) {
  const Object sequence = Sequence(Wipe(1), Plain(8, 8, kRed), Plain(8, 8, kBlue), 4);
  const Object first = host.get(sequence, "Image").obj();
  const Object again = host.get(sequence, "Image").obj();
  ASSERT_FALSE(first.isNil());
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(xolmhost::PicturePixel(first, 7, 0), kRed);
  const Object next = ImageAt(sequence, 4);
  EXPECT_NE(next.get(), first.get());
  EXPECT_EQ(xolmhost::PicturePixel(next, 7, 0), kBlue);
  EXPECT_EQ(xolmhost::PicturePixel(first, 7, 0), kRed);
  EXPECT_EQ(host.get(sequence, "Frame").i(), 4);
}

// The sequence has the first picture's size; a second of another size is scaled into it,
// whether the host hands it as a bitmap or as its own world.
TEST_F(EffectsTest, SecondPictureOfAnotherSizeIsScaledIn) {
  for (int kinds : {0, 1, 2, 3}) {
    SCOPED_TRACE(kinds);
    const Object a = Plain(40, 30, kRed, kinds & 1 ? 4 : 5), b = Plain(10, 12, kBlue, kinds & 2 ? 4 : 5);
    const Object sequence = Sequence(Dissolve(), a, b, 2);
    const Object end = ImageAt(sequence, 2);
    ASSERT_FALSE(end.isNil());
    EXPECT_EQ(xolmhost::PictureWidth(end), 40);
    EXPECT_EQ(xolmhost::PictureHeight(end), 30);
    EXPECT_EQ(xolmhost::PicturePixel(end, 0, 0), kBlue);
    EXPECT_EQ(xolmhost::PicturePixel(end, 39, 29), kBlue);
    ExpectSamePixels(ImageAt(sequence, 0), a);
  }
}

// A picture whose own world is a source stays held, with its description open, while the
// sequence lives, and nothing else is kept.
TEST_F(EffectsTest, OwnWorldSourcesAreHeldForTheSequencesLife) {
  const Object a = Pattern(16, 16, 5, 4), b = Pattern(16, 16, 6, 5);
  {
    const Object sequence = Sequence(Wipe(119), a, b, 3);
    EXPECT_EQ(a.refs(), 2);
    EXPECT_EQ(xolmhost::PictureDescriptionLocks(a), 1);
    EXPECT_EQ(b.refs(), 1);
    EXPECT_EQ(xolmhost::PictureDescriptionLocks(b), 0);
    ExpectSamePixels(ImageAt(sequence, 0), a);
  }
  EXPECT_EQ(a.refs(), 1);
  EXPECT_EQ(xolmhost::PictureDescriptionLocks(a), 0);
}

// Effects, pictures and sequences released in every order; the sequence keeps working on its
// own copies and holds, and the host's accounting (checked after each test) stays clean.
TEST_F(EffectsTest, ReleasedInAnyOrder) {
  for (int order = 0; order < 4; ++order) {
    SCOPED_TRACE(order);
    Object effect = Wipe(301);
    Object a = Pattern(12, 10, 7, order & 1 ? 4 : 5), b = Pattern(12, 10, 8, order & 2 ? 4 : 5);
    const Object want = Pattern(12, 10, 8);
    Object sequence = Sequence(effect, a, b, 5);
    Object frame = ImageAt(sequence, 2);
    if (order < 2) effect = Object();
    a = Object();
    b = Object();
    if (order >= 2) effect = Object();
    ExpectSamePixels(ImageAt(sequence, 5), want);
    sequence = Object();
    EXPECT_FALSE(frame.isNil());  // handed out earlier: the program's own
  }
}

// Running the method again replaces what the first run set up; without two pictures the object
// stays empty: Image is nil and the destructor has nothing to release.
TEST_F(EffectsTest, SetUpAgainAndEmptySequences) {
  const Object a = Plain(6, 6, kRed, 4), b = Plain(6, 6, kBlue), c = Plain(9, 3, kWhite);
  const Object sequence = Sequence(Dissolve(), a, b, 2);
  EXPECT_FALSE(host.get(sequence, "Image").obj().isNil());
  host.invoke(sequence, "QTEffectSequence", {Wipe(2), c, a, 4});
  EXPECT_EQ(a.refs(), 2);  // held once, as the second source now
  const Object end = ImageAt(sequence, 4);
  EXPECT_EQ(xolmhost::PictureWidth(end), 9);
  EXPECT_EQ(xolmhost::PicturePixel(end, 8, 2), kRed);

  const Object nilPicture = Sequence(Dissolve(), a, Object(), 2);
  EXPECT_TRUE(host.get(nilPicture, "Image").obj().isNil());
  const Object nilEffect = Sequence(Object(), a, b, 2);
  EXPECT_TRUE(host.get(nilEffect, "Image").obj().isNil());
  const Object never = host.create("QTEffectSequence", {});
  EXPECT_TRUE(host.get(never, "Image").obj().isNil());
}

}  // namespace
}  // namespace kinetar::testing
