// Components by type and the standard sound dialog, answered by a test's dialog responder.
#include <cstring>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

// What the responder was asked and what it answers.
struct Script {
  bool confirm = true;
  std::string answer;
  int asked = 0;
  std::string dialog, preset;
};

Boolean QTL_CALL Respond(void* refCon, const char* dialog, const char* preset, char* chosen,
                         int32_t capacity) {
  auto* script = static_cast<Script*>(refCon);
  ++script->asked;
  script->dialog = dialog;
  script->preset = preset;
  if (!script->confirm) return 0;
  std::snprintf(chosen, size_t(capacity), "%s", script->answer.c_str());
  return 1;
}

class SoundDialogTest : public ApiTest {
 protected:
  void TearDown() override {
    qt.SetDialogResponder(nullptr, nullptr);
    if (dialog) {
      EXPECT_EQ(qt.CloseComponent(dialog), noErr);
    }
    ApiTest::TearDown();
  }
  // Opens the dialog component preset with these settings.
  void Open(uint32_t rate, int16_t size, int16_t channels, OSType compression) {
    dialog = qt.OpenDefaultComponent(StandardCompressionType, StandardCompressionSubTypeSound);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(qt.SCSetInfo(dialog, scSoundSampleRateType, &rate), noErr);
    ASSERT_EQ(qt.SCSetInfo(dialog, scSoundSampleSizeType, &size), noErr);
    ASSERT_EQ(qt.SCSetInfo(dialog, scSoundChannelCountType, &channels), noErr);
    ASSERT_EQ(qt.SCSetInfo(dialog, scSoundCompressionType, &compression), noErr);
  }
  struct Settings {
    uint32_t rate = 0;
    int16_t size = 0, channels = 0;
    OSType compression = 0;
    bool operator==(const Settings&) const = default;
  };
  Settings Read() {
    Settings s;
    EXPECT_EQ(qt.SCGetInfo(dialog, scSoundSampleRateType, &s.rate), noErr);
    EXPECT_EQ(qt.SCGetInfo(dialog, scSoundSampleSizeType, &s.size), noErr);
    EXPECT_EQ(qt.SCGetInfo(dialog, scSoundChannelCountType, &s.channels), noErr);
    EXPECT_EQ(qt.SCGetInfo(dialog, scSoundCompressionType, &s.compression), noErr);
    return s;
  }
  ComponentInstance dialog = nullptr;
  Script script;
};

TEST_F(SoundDialogTest, ComponentsByTypeAndSubtype) {
  ComponentInstance any = qt.OpenDefaultComponent(StandardCompressionType, 0);
  EXPECT_NE(any, nullptr);
  EXPECT_EQ(qt.OpenDefaultComponent(StandardCompressionType, QTL_FOUR_CC('n', 'o', 'n', 'e')),
            nullptr);
  EXPECT_EQ(qt.OpenDefaultComponent(QTL_FOUR_CC('n', 'o', 'n', 'e'), 0), nullptr);
  EXPECT_EQ(qt.CloseComponent(any), noErr);
  // A closed instance is refused by every routine, and never followed.
  uint32_t rate = 0;
  EXPECT_EQ(qt.CloseComponent(any), invalidComponentID);
  EXPECT_EQ(qt.SCGetInfo(any, scSoundSampleRateType, &rate), invalidComponentID);
  EXPECT_EQ(qt.SCRequestImageSettings(any), invalidComponentID);
  EXPECT_EQ(qt.CloseComponent(nullptr), invalidComponentID);

  Open(8000u << 16, 8, 1, kOffsetBinary);
  EXPECT_EQ(qt.SCSetInfo(dialog, QTL_FOUR_CC('x', 'x', 'x', 'x'), &rate), badComponentSelector);
  EXPECT_EQ(qt.SCGetInfo(dialog, scSoundSampleRateType, nullptr), paramErr);
}

TEST_F(SoundDialogTest, WithoutResponderEveryDialogIsCancelled) {
  Open(8000u << 16, 8, 1, kOffsetBinary);
  const Settings before = Read();
  EXPECT_EQ(qt.SCRequestImageSettings(dialog), scUserCancelled);
  EXPECT_EQ(Read(), before);

  script.confirm = false;
  qt.SetDialogResponder(Respond, &script);
  EXPECT_EQ(qt.SCRequestImageSettings(dialog), scUserCancelled);
  EXPECT_EQ(script.asked, 1);
  EXPECT_EQ(Read(), before);
}

TEST_F(SoundDialogTest, ConfirmedSettingsReplaceThePreset) {
  Open(0x56228000, 8, 1, kOffsetBinary);  // 22050.5
  qt.SetDialogResponder(Respond, &script);
  script.answer = "rate=8000.00001  compression=ulaw";
  ASSERT_EQ(qt.SCRequestImageSettings(dialog), noErr);
  EXPECT_EQ(script.dialog, "Sound Settings");
  EXPECT_EQ(script.preset, "channels=1 compression=raw rate=22050.5 size=8");
  // Names left out keep their preset values, but for the size of a format that decodes to one
  // size only; the rate is truncated to 16.16.
  EXPECT_EQ(Read(), (Settings{8000u << 16, 16, 1, kULawCompression}));

  // A code that text cannot carry is shown in hexadecimal and read back the same way.
  script.answer = "compression=0x00000000";
  ASSERT_EQ(qt.SCRequestImageSettings(dialog), paramErr);  // not a known format
  OSType none = 0;
  qt.SCSetInfo(dialog, scSoundCompressionType, &none);
  script.answer = "";
  ASSERT_EQ(qt.SCRequestImageSettings(dialog), paramErr);
  EXPECT_NE(script.preset.find("compression=0x00000000"), std::string::npos);
}

TEST_F(SoundDialogTest, SettingsNoDialogOffersLeaveThePreset) {
  Open(44100u << 16, 16, 2, kTwosComplement);
  const Settings before = Read();
  qt.SetDialogResponder(Respond, &script);
  for (const char* answer :
       {"rate=0", "rate=65536", "rate=-1", "rate=8k", "size=12", "size=", "channels=0",
        "channels=40000", "compression=zzzz", "compression=abcde", "volume=3", "garbage", "=5"}) {
    SCOPED_TRACE(answer);
    script.answer = answer;
    EXPECT_EQ(qt.SCRequestImageSettings(dialog), paramErr);
    EXPECT_EQ(Read(), before);
  }
  script.answer = "size=8 compression=sowt channels=1 rate=11025";
  ASSERT_EQ(qt.SCRequestImageSettings(dialog), noErr);
  EXPECT_EQ(Read(), (Settings{11025u << 16, 8, 1, k16BitLittleEndianFormat}));
}

}  // namespace
}  // namespace qtl::testing
