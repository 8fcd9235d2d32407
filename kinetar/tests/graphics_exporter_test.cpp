// QTGraphicsExporter through the reference host, as a host program uses it: the exporter's
// properties, its settings dialog, and SavePicture of each kind of host picture, read back by
// ImageMagick.
#include <filesystem>

#include "kinetar/tests/movie_fixture.h"
#include "test_support/command.h"
#include "test_support/peak_memory.h"
#include "xolmhost/classes/dialog_responder.h"
#include "xolmhost/classes/picture.h"

namespace kinetar::testing {
namespace {

namespace fs = std::filesystem;
using xolmhost::Object;
using xolmhost::Value;

std::string Tool(const std::string& command) { return xolm::testing::RunCommand(command + " 2>&1").output; }
std::string Quoted(const std::string& path) { return xolm::testing::ShellQuoted(xolm::testing::ShellPath(path)); }

class GraphicsExporterTest : public KinetarTest {
 protected:
  Object exporter(const std::string& format) {
    Value made = host.call("GetQTGraphicsExporter", {format});
    return made.isNil() ? Object{} : made.obj();
  }
  // Noise of `width` x `height`, offered in description kind `kind`.
  Object picture(int32_t width, int32_t height, int32_t kind) {
    Object pic = xolmhost::NewPicture(host, width, height);
    uint32_t v = 12345;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) xolmhost::SetPicturePixel(pic, x, y, (v = v * 1103515245u + 12345u) >> 8);
    host.set(pic, "Kind", kind);
    return pic;
  }
  bool save(const Object& exporter, const std::string& name, const Object& pic) {
    return host.invoke(exporter, "SavePicture", {host.folderItem(scratch / name), pic}).b();
  }
  // The picture's pixels as a PPM file, for ImageMagick to compare with.
  std::string reference(const Object& pic) {
    const int32_t width = xolmhost::PictureWidth(pic), height = xolmhost::PictureHeight(pic);
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = xolmhost::PicturePixel(pic, x, y);
        ppm += {char(p >> 16), char(p >> 8), char(p)};
      }
    scratch.write("reference.ppm", ppm);
    return scratch / "reference.ppm";
  }
  std::string differingPixels(const Object& pic, const std::string& file) {
    return Tool("compare -metric AE " + Quoted(reference(pic)) + " " + Quoted(file) + " null:");
  }
};

TEST_F(GraphicsExporterTest, FormatsAreOpenedByTheirCode) {
  EXPECT_TRUE(exporter("ab").isNil());
  EXPECT_TRUE(exporter("").isNil());
  EXPECT_EQ(host.findClass("QTGraphicsExporter")->dataSize, 4);
  struct Case {
    const char* format;
    const char* extension;
    bool dialog;
  };
  for (const Case& c : {Case{"PNGf", "png", false}, Case{"JPEG", "jpg", true}, Case{"BMPf", "bmp", false},
                        Case{"TIFF", "tif", false}, Case{"GIFf", "gif", true}, Case{"TPIC", "tga", false},
                        Case{"PICT", "pct", false}, Case{"qtif", "qtif", false}, Case{"WEBP", "webp", true}}) {
    SCOPED_TRACE(c.format);
    Object e = exporter(c.format);
    ASSERT_FALSE(e.isNil());
    EXPECT_EQ(host.get(e, "DefaultExtension").bytes(), c.extension);
    EXPECT_EQ(host.get(e, "HasSettingsDialog").b(), c.dialog);
    EXPECT_TRUE(host.get(e, "SettingsDescription").isNil());
    EXPECT_EQ(host.get(e, "OutputFileType").bytes(), c.format);
  }
}

// An exporter is open exactly while its object lives. When the host gives no object for it, or
// the format is unknown, nothing is left open.
TEST_F(GraphicsExporterTest, NoExporterIsLeftOpenWithoutItsObject) {
  const auto open = [&] { return qt->CountOpenComponents(GraphicsExporterComponentType); };
  const int32_t before = open(), ofEveryType = qt->CountOpenComponents(0);
  {
    Object png = exporter("PNGf");
    ASSERT_FALSE(png.isNil());
    EXPECT_EQ(open(), before + 1);
    EXPECT_EQ(qt->CountOpenComponents(0), ofEveryType + 1);
  }
  EXPECT_EQ(open(), before);
  host.failNth("PluginNewInstance", 1);
  EXPECT_TRUE(exporter("PNGf").isNil());
  EXPECT_EQ(open(), before);
  EXPECT_TRUE(exporter("none").isNil());
  EXPECT_EQ(open(), before);
}

TEST_F(GraphicsExporterTest, PropertiesReachTheExporter) {
  Object jpeg = exporter("JPEG");
  EXPECT_EQ(host.get(jpeg, "CompressionQuality").i(), 512);
  EXPECT_EQ(host.get(jpeg, "DesiredTargetDataSize").i(), 0);
  host.set(jpeg, "CompressionQuality", 1000);
  host.set(jpeg, "DesiredTargetDataSize", 30000);
  EXPECT_EQ(host.get(jpeg, "CompressionQuality").i(), 1000);
  EXPECT_EQ(host.get(jpeg, "DesiredTargetDataSize").i(), 30000);
  // Type and creator: each write keeps the other code; short codes are space padded.
  EXPECT_EQ(host.get(jpeg, "OutputFileCreator").bytes(), "ogle");
  host.set(jpeg, "OutputFileType", "ab");
  EXPECT_EQ(host.get(jpeg, "OutputFileType").bytes(), "ab  ");
  EXPECT_EQ(host.get(jpeg, "OutputFileCreator").bytes(), "ogle");
  host.set(jpeg, "OutputFileCreator", "8BIMxyz");
  EXPECT_EQ(host.get(jpeg, "OutputFileCreator").bytes(), "8BIM");
  EXPECT_EQ(host.get(jpeg, "OutputFileType").bytes(), "ab  ");
  // A format without quality or target size reports 0 for both, and ignores writes.
  Object png = exporter("PNGf");
  host.set(png, "CompressionQuality", 700);
  host.set(png, "DesiredTargetDataSize", 700);
  EXPECT_EQ(host.get(png, "CompressionQuality").i(), 0);
  EXPECT_EQ(host.get(png, "DesiredTargetDataSize").i(), 0);
  // A fresh exporter starts from the format's own defaults.
  EXPECT_EQ(host.get(exporter("JPEG"), "CompressionQuality").i(), 512);
}

// An object the global method did not make has no exporter: every property is neutral.
TEST_F(GraphicsExporterTest, AnObjectWithoutAnExporterDoesNothing) {
  Object empty = host.newObject("QTGraphicsExporter");
  EXPECT_TRUE(host.get(empty, "DefaultExtension").isNil());
  EXPECT_TRUE(host.get(empty, "OutputFileType").isNil());
  EXPECT_EQ(host.get(empty, "CompressionQuality").i(), 0);
  EXPECT_FALSE(host.get(empty, "HasSettingsDialog").b());
  EXPECT_FALSE(host.invoke(empty, "RequestSettings").b());
  EXPECT_FALSE(save(empty, "x.png", picture(2, 2, 5)));
  EXPECT_TRUE(scratch.entries().count("x.png") == 0);
}

TEST_F(GraphicsExporterTest, SettingsDialogIsAnsweredByTheHost) {
  Object jpeg = exporter("JPEG");
  EXPECT_FALSE(host.invoke(jpeg, "RequestSettings").b());  // no answer yet: cancelled
  EXPECT_EQ(xolmhost::LastDialogName(host), "JPEG Export Settings");
  xolmhost::SetDialogResponse(host, true, "quality=300");
  EXPECT_TRUE(host.invoke(jpeg, "RequestSettings").b());
  EXPECT_EQ(host.get(jpeg, "CompressionQuality").i(), 300);
  xolmhost::SetDialogResponse(host, true, "quality=lots");
  EXPECT_FALSE(host.invoke(jpeg, "RequestSettings").b());
  EXPECT_EQ(host.get(jpeg, "CompressionQuality").i(), 300);
  EXPECT_FALSE(host.invoke(exporter("PNGf"), "RequestSettings").b());
}

// Kinds 1 (a picture), 4 (the picture's own world) and 5 (a bitmap, converted) all give the
// picture's pixels; every description lock is released.
TEST_F(GraphicsExporterTest, SavePictureTakesEachKindOfPicture) {
  Object png = exporter("PNGf");
  for (int32_t kind : {1, 4, 5}) {
    SCOPED_TRACE(kind);
    Object pic = picture(31, 17, kind);
    ASSERT_TRUE(save(png, "x.png", pic));
    EXPECT_EQ(xolmhost::PictureDescriptionLocks(pic), 0);
    EXPECT_EQ(differingPixels(pic, scratch / "x.png"), "0");
    // The world is the picture's own and stays usable: change a pixel, save again.
    xolmhost::SetPicturePixel(pic, 0, 0, 0x123456);
    ASSERT_TRUE(save(png, "x.png", pic));
    EXPECT_EQ(differingPixels(pic, scratch / "x.png"), "0");
  }
  EXPECT_EQ(scratch.entries(), (std::set<std::string>{"reference.ppm", "x.png"}));
}

TEST_F(GraphicsExporterTest, SavePictureRefusesWhatItCannotWrite) {
  Object png = exporter("PNGf");
  Object unknownKind = picture(4, 4, 7);
  EXPECT_FALSE(save(png, "unknown.png", unknownKind));
  EXPECT_EQ(xolmhost::PictureDescriptionLocks(unknownKind), 0);
  EXPECT_FALSE(host.invoke(png, "SavePicture", {host.folderItem(scratch / "nil.png"), xolmhost::Nil}).b());
  EXPECT_FALSE(host.invoke(png, "SavePicture", {xolmhost::Nil, picture(4, 4, 5)}).b());
  // A folder that does not exist, and a target that is a folder.
  EXPECT_FALSE(save(png, "missing/x.png", picture(4, 4, 5)));
  fs::create_directory(scratch / "folder.png");
  EXPECT_FALSE(save(png, "folder.png", picture(4, 4, 4)));
  // An existing file survives a failed export whole: PICT cannot hold a picture this wide.
  scratch.write("keep.pct", "the user's own picture");
  EXPECT_FALSE(save(exporter("PICT"), "keep.pct", picture(4096, 1, 5)));
  EXPECT_EQ(scratch.read("keep.pct"), "the user's own picture");
  // The unknown kind left an earlier input in the exporter: it must not have been exported.
  ASSERT_TRUE(save(png, "first.png", picture(3, 3, 4)));
  EXPECT_FALSE(save(png, "second.png", unknownKind));
  EXPECT_EQ(scratch.entries(), (std::set<std::string>{"first.png", "folder.png", "keep.pct"}));
}

// The bitmap of a kind-5 picture is converted for each export and the conversion disposed of,
// also when the export fails: 200 failed 4-megabyte exports (too wide for PICT) would keep 800
// MB if they leaked it; the bound leaves room for the address sanitizer's quarantine.
TEST_F(GraphicsExporterTest, ConvertedBitmapsAreDisposedOfOnEveryPath) {
  Object pict = exporter("PICT");
  Object pic = picture(4096, 256, 5);
  ASSERT_FALSE(save(pict, "wide.pct", pic));
  const int64_t before = xolm::testing::ResidentKiB();
  for (int i = 0; i < 200; ++i) ASSERT_FALSE(save(pict, "wide.pct", pic));
  if (before >= 0) {
    EXPECT_LT(xolm::testing::ResidentKiB() - before, 500 * 1024);
  }
  EXPECT_EQ(xolmhost::PictureDescriptionLocks(pic), 0);
  EXPECT_TRUE(scratch.entries().empty());
}

TEST_F(GraphicsExporterTest, JpegOfATargetSize) {
  Object jpeg = exporter("JPEG");
  Object pic = picture(400, 300, 5);
  host.set(jpeg, "DesiredTargetDataSize", 20000);
  ASSERT_TRUE(save(jpeg, "x.jpg", pic));
  EXPECT_LE(fs::file_size(scratch / "x.jpg"), 20000u);
  EXPECT_EQ(Tool("identify -format '%m %wx%h' " + Quoted(scratch / "x.jpg")), "JPEG 400x300");
}

}  // namespace
}  // namespace kinetar::testing
