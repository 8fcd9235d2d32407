// Graphics exporters through the routine table: every format's file read back by ImageMagick and
// ffmpeg, the options each format has, the settings dialog, and how files are replaced.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "qtlayer/tests/api_fixture.h"
#include "test_support/command.h"
#include "test_support/dib.h"

namespace qtl::testing {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<uint32_t>;  // 0x00RRGGBB, rows top to bottom
using xolm::testing::RunCommand;
using xolm::testing::ShellQuoted;

constexpr OSType Code(const char (&c)[5]) { return QTL_FOUR_CC(c[0], c[1], c[2], c[3]); }

struct Image {
  int32_t width, height;
  Pixels px;
};

// Every pixel its own random colour: nothing a lossless encoder could get away with changing.
Image Noise(int32_t width, int32_t height) {
  std::mt19937 rng(uint32_t(width * 31 + height));
  Image image{width, height, Pixels(size_t(width) * height)};
  for (uint32_t& p : image.px) p = rng() & 0xFFFFFF;
  return image;
}

// Smooth colour fields with a little grain, as a photograph has them.
Image PhotoLike(int32_t width, int32_t height) {
  std::mt19937 rng(7);
  Image image{width, height, Pixels(size_t(width) * height)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      auto channel = [&](double phase) {
        const double v = 128 + 100 * std::sin(x * 0.045 + phase) * std::cos(y * 0.03 - phase) + int(rng() % 9) - 4;
        return uint32_t(std::lround(std::fmin(255, std::fmax(0, v))));
      };
      image.px[size_t(y) * width + x] = channel(0) << 16 | channel(1.7) << 8 | channel(3.1);
    }
  return image;
}

// At most 256 colours: eight levels of red and green across, four of blue in blocks.
Image FewColours(int32_t width, int32_t height) {
  Image image{width, height, Pixels(size_t(width) * height)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      image.px[size_t(y) * width + x] = uint32_t(x % 8 * 36) << 16 | uint32_t(y % 8 * 36) << 8 | ((x / 8 + y / 4) % 4 * 85);
  return image;
}

std::string Tool(const std::string& command) { return RunCommand(command + " 2>&1").output; }

class ExportersTest : public ApiTest {
 protected:
  void TearDown() override {
    for (ComponentInstance ci : opened) EXPECT_EQ(qt.CloseComponent(ci), noErr);
    for (PicHandle p : pictures) qt.KillPicture(p);
    qt.SetDialogResponder(nullptr, nullptr);
    ApiTest::TearDown();
  }

  ComponentInstance Open(OSType subType) {
    ComponentInstance ci = nullptr;
    EXPECT_EQ(qt.OpenADefaultComponent(GraphicsExporterComponentType, subType, &ci), noErr);
    if (ci) opened.push_back(ci);
    return ci;
  }

  PicHandle PictureOf(const Image& image) {
    const std::string dib = xolm::testing::MakeDib(image.px, image.width, image.height, 32, false);
    Handle h = HandleWith(dib);
    PicHandle picture = nullptr;
    EXPECT_EQ(qt.NewPictureFromDIB(h, &picture), noErr);
    qt.DisposeHandle(h);
    pictures.push_back(picture);
    return picture;
  }

  // Exports the picture to `name` in the scratch folder.
  OSErr Export(ComponentInstance ci, PicHandle picture, const std::string& name, uint32_t* size = nullptr) {
    const FSSpec spec = SpecOf(name);
    EXPECT_EQ(qt.GraphicsExportSetInputPicture(ci, picture), noErr);
    EXPECT_EQ(qt.GraphicsExportSetOutputFile(ci, &spec), noErr);
    return static_cast<OSErr>(qt.GraphicsExportDoExport(ci, size));
  }

  // The pixels as a binary PPM file, the reference the outside tools compare with.
  std::string Reference(const Image& image, const std::string& name = "reference.ppm") {
    std::string ppm = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    for (uint32_t p : image.px) ppm += {char(p >> 16), char(p >> 8), char(p)};
    scratch.write(name, ppm);
    return PathOf(name);
  }
  // ImageMagick's measure of the file against the reference; `format` names the file's format
  // where its name does not ("pict:").
  std::string Compare(const std::string& metric, const std::string& reference, const std::string& file,
                      const std::string& format = "") {
    return Tool("compare -metric " + metric + " " + ShellQuoted(xolm::testing::ShellPath(reference)) + " " +
                ShellQuoted(format + xolm::testing::ShellPath(file)) + " null:");
  }
  double Psnr(const std::string& reference, const std::string& file) {
    return std::stod(Compare("PSNR", reference, file));
  }
  std::string Identify(const std::string& file, const std::string& format = "") {
    return Tool("identify -format '%m %wx%h' " + ShellQuoted(format + xolm::testing::ShellPath(file)));
  }
  // ffmpeg's decoding of the file as R, G, B bytes.
  std::string FfmpegRgb(const std::string& file) {
    const std::string rgb = PathOf("ffmpeg.rgb");
    Tool("ffmpeg -v error -y -i " + ShellQuoted(xolm::testing::ShellPath(file)) + " -f rawvideo -pix_fmt rgb24 " +
         ShellQuoted(xolm::testing::ShellPath(rgb)));
    return scratch.read("ffmpeg.rgb");
  }
  static std::string Rgb(const Image& image) {
    std::string rgb;
    for (uint32_t p : image.px) rgb += {char(p >> 16), char(p >> 8), char(p)};
    return rgb;
  }

  std::vector<ComponentInstance> opened;
  std::vector<PicHandle> pictures;
};

TEST_F(ExportersTest, LosslessFilesHoldEveryPixel) {
  struct Case {
    OSType subType;
    const char* file;
    const char* format;   // ImageMagick's format prefix where the name does not say it
    const char* magick;   // what identify calls it
    bool ffmpegReads;
    bool fewColours;      // GIF: exact on a picture of at most 256 colours
  };
  const Case cases[] = {
      {Code("PNGf"), "x.png", "", "PNG", true, false},   {Code("BMPf"), "x.bmp", "", "BMP3", true, false},
      {Code("TIFF"), "x.tif", "", "TIFF", true, false},  {Code("TPIC"), "x.tga", "", "TGA", true, false},
      {Code("PICT"), "x.pct", "pict:", "PICT", false, false}, {Code("WEBP"), "x.webp", "", "WEBP", true, false},
      {Code("GIFf"), "x.gif", "", "GIF", true, true},
  };
  const Image noise = Noise(37, 23), few = FewColours(37, 23);
  const std::string noiseRef = Reference(noise, "noise.ppm"), fewRef = Reference(few, "few.ppm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magick);
    const Image& image = c.fewColours ? few : noise;
    ComponentInstance ci = Open(c.subType);
    ASSERT_NE(ci, nullptr);
    if (c.subType == Code("WEBP")) {
      ASSERT_EQ(qt.GraphicsExportSetCompressionQuality(ci, codecMaxQuality), noErr);
    }
    const std::string name = c.file;
    uint32_t written = 0;
    ASSERT_EQ(Export(ci, PictureOf(image), name, &written), noErr);
    EXPECT_EQ(written, fs::file_size(PathOf(name)));
    EXPECT_EQ(Identify(PathOf(name), c.format), std::string(c.magick) + " 37x23");
    EXPECT_EQ(Compare("AE", c.fewColours ? fewRef : noiseRef, PathOf(name), c.format), "0");
    if (c.ffmpegReads) {
      EXPECT_TRUE(FfmpegRgb(PathOf(name)) == Rgb(image));
    }
    std::filesystem::remove(PathOf(name));
  }
}

// Widths where the packed rows change form: unpacked (1), the first packed ones, the byte counts
// in 16 bits (63 on), and rows long enough for runs of every length.
TEST_F(ExportersTest, PictRowsOfEveryFormReadBack) {
  ComponentInstance ci = Open(Code("PICT"));
  for (int32_t width : {1, 2, 3, 50, 62, 63, 66, 67, 300}) {
    SCOPED_TRACE(width);
    Image image = width % 2 ? Noise(width, 5) : FewColours(width, 5);
    ASSERT_EQ(Export(ci, PictureOf(image), "x.pct"), noErr);
    EXPECT_EQ(Compare("AE", Reference(image), PathOf("x.pct"), "pict:"), "0");
  }
  // Wider than a row's byte count can say: refused, nothing written.
  EXPECT_EQ(Export(ci, PictureOf(FewColours(4096, 1)), "wide.pct"), codecErr);
  EXPECT_FALSE(fs::exists(PathOf("wide.pct")));
}

TEST_F(ExportersTest, QuickTimeImageHoldsADescriptionAndPngData) {
  const Image image = Noise(21, 9);
  ASSERT_EQ(Export(Open(Code("qtif")), PictureOf(image), "x.qtif"), noErr);
  const std::string file = scratch.read("x.qtif");
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
           uint32_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]);
  };
  auto u16 = [&](size_t at) { return u32(at) >> 16; };
  ASSERT_GE(file.size(), 94u + 8u);
  EXPECT_EQ(u32(0), 94u);
  EXPECT_EQ(file.substr(4, 4), "idsc");
  EXPECT_EQ(u32(8), 86u);            // the description's own size
  EXPECT_EQ(file.substr(12, 4), "png ");
  EXPECT_EQ(u16(8 + 32), 21u);       // width
  EXPECT_EQ(u16(8 + 34), 9u);        // height
  EXPECT_EQ(u32(8 + 36), 72u << 16);  // horizontal resolution
  EXPECT_EQ(u16(8 + 48), 1u);        // frame count
  EXPECT_EQ(u16(8 + 82), 24u);       // depth
  EXPECT_EQ(u32(94), file.size() - 94);
  EXPECT_EQ(file.substr(98, 4), "idat");
  EXPECT_EQ(u32(8 + 44), file.size() - 102);  // data size
  scratch.write("idat.png", file.substr(102));
  EXPECT_EQ(Compare("AE", Reference(image), PathOf("idat.png")), "0");
}

TEST_F(ExportersTest, GifOfAPhotographIsAsCloseAsImageMagicksOwn) {
  const Image photo = PhotoLike(160, 120);
  const std::string reference = Reference(photo);
  Tool("convert " + ShellQuoted(xolm::testing::ShellPath(reference)) + " " +
       ShellQuoted(xolm::testing::ShellPath(PathOf("magick.gif"))));
  const double theirs = Psnr(reference, PathOf("magick.gif"));
  ASSERT_EQ(Export(Open(Code("GIFf")), PictureOf(photo), "ours.gif"), noErr);
  EXPECT_EQ(Identify(PathOf("ours.gif")), "GIF 160x120");
  EXPECT_GE(Psnr(reference, PathOf("ours.gif")), theirs);
}

TEST_F(ExportersTest, JpegQualityTradesSizeForFidelity) {
  const Image photo = PhotoLike(160, 120);
  const std::string reference = Reference(photo);
  ComponentInstance ci = Open(Code("JPEG"));
  PicHandle picture = PictureOf(photo);
  uintmax_t previous = 0;
  for (CodecQ quality : {codecMinQuality, codecLowQuality, codecNormalQuality, codecHighQuality, codecMaxQuality}) {
    SCOPED_TRACE(quality);
    ASSERT_EQ(qt.GraphicsExportSetCompressionQuality(ci, quality), noErr);
    ASSERT_EQ(Export(ci, picture, "x.jpg"), noErr);
    EXPECT_GT(fs::file_size(PathOf("x.jpg")), previous);
    previous = fs::file_size(PathOf("x.jpg"));
    if (quality == codecNormalQuality) {
      EXPECT_EQ(Identify(PathOf("x.jpg")), "JPEG 160x120");
      EXPECT_GE(Psnr(reference, PathOf("x.jpg")), 30.0);
      EXPECT_EQ(FfmpegRgb(PathOf("x.jpg")).size(), photo.px.size() * 3);
    }
  }
}

TEST_F(ExportersTest, JpegTargetDataSizeIsMet) {
  ComponentInstance ci = Open(Code("JPEG"));
  PicHandle picture = PictureOf(PhotoLike(640, 480));
  ASSERT_EQ(qt.GraphicsExportSetCompressionQuality(ci, codecMaxQuality), noErr);
  ASSERT_EQ(Export(ci, picture, "best.jpg"), noErr);
  ASSERT_GT(fs::file_size(PathOf("best.jpg")), 20000u);
  ASSERT_EQ(qt.GraphicsExportSetTargetDataSize(ci, 20000), noErr);
  uint32_t target = 0;
  EXPECT_EQ(qt.GraphicsExportGetTargetDataSize(ci, &target), noErr);
  EXPECT_EQ(target, 20000u);
  ASSERT_EQ(Export(ci, picture, "sized.jpg"), noErr);
  EXPECT_LE(fs::file_size(PathOf("sized.jpg")), 20000u);
  EXPECT_GT(fs::file_size(PathOf("sized.jpg")), 10000u);  // the best that fits, not the least
  EXPECT_EQ(Identify(PathOf("sized.jpg")), "JPEG 640x480");
  // No quality is that small: the smallest file is written.
  ASSERT_EQ(qt.GraphicsExportSetTargetDataSize(ci, 100), noErr);
  ASSERT_EQ(Export(ci, picture, "least.jpg"), noErr);
  EXPECT_GT(fs::file_size(PathOf("least.jpg")), 100u);
  EXPECT_LT(fs::file_size(PathOf("least.jpg")), fs::file_size(PathOf("sized.jpg")));
}

// Worlds of each depth are exported from their own pixels; 16-bit ones as their 5-bit values read.
TEST_F(ExportersTest, WorldsOfEveryDepthAreExported) {
  const Image image = Noise(9, 7);
  for (int16_t depth : {16, 24, 32}) {
    SCOPED_TRACE(depth);
    Rect bounds;
    qt.SetRect(&bounds, 0, 0, 9, 7);
    GWorldPtr world = nullptr;
    ASSERT_EQ(qt.NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    CGrafPtr port;
    GDHandle device;
    qt.GetGWorld(&port, &device);
    qt.SetGWorld(world, nullptr);
    qt.DrawPicture(PictureOf(image), &bounds);
    qt.SetGWorld(port, device);
    Image expected = image;
    if (depth == 16)
      for (uint32_t& p : expected.px) {
        auto c = [](uint32_t v) { v = (v & 0xFF) >> 3; return (v << 3) | (v >> 2); };
        p = c(p >> 16) << 16 | c(p >> 8) << 8 | c(p);
      }
    ComponentInstance ci = Open(Code("PNGf"));
    const FSSpec spec = SpecOf("world.png");
    ASSERT_EQ(qt.GraphicsExportSetInputGWorld(ci, world), noErr);
    ASSERT_EQ(qt.GraphicsExportSetOutputFile(ci, &spec), noErr);
    ASSERT_EQ(qt.GraphicsExportDoExport(ci, nullptr), noErr);
    EXPECT_EQ(Compare("AE", Reference(expected), PathOf("world.png")), "0");
    // A world disposed of is no input any more.
    qt.DisposeGWorld(world);
    fs::remove(PathOf("world.png"));
    EXPECT_EQ(qt.GraphicsExportDoExport(ci, nullptr), paramErr);
    EXPECT_FALSE(fs::exists(PathOf("world.png")));
  }
}

TEST_F(ExportersTest, EachFormatHasItsOwnOptions) {
  struct Case {
    OSType subType;
    OSType extension, fileType, creator;
    bool quality, targetSize, dialog;
  };
  const OSType viewer = Code("ogle");
  const Case cases[] = {
      {Code("PNGf"), Code("png\0"), Code("PNGf"), viewer, false, false, false},
      {Code("JPEG"), Code("jpg\0"), Code("JPEG"), viewer, true, true, true},
      {Code("BMPf"), Code("bmp\0"), Code("BMPf"), viewer, false, false, false},
      {Code("TIFF"), Code("tif\0"), Code("TIFF"), viewer, false, false, false},
      {Code("GIFf"), Code("gif\0"), Code("GIFf"), viewer, false, false, true},
      {Code("TPIC"), Code("tga\0"), Code("TPIC"), viewer, false, false, false},
      {Code("PICT"), Code("pct\0"), Code("PICT"), Code("ttxt"), false, false, false},
      {Code("qtif"), Code("qtif"), Code("qtif"), viewer, false, false, false},
      {Code("WEBP"), Code("webp"), Code("WEBP"), viewer, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subType);
    ComponentInstance ci = Open(c.subType);
    ASSERT_NE(ci, nullptr);
    OSType extension = 0, fileType = 0, creator = 0;
    EXPECT_EQ(qt.GraphicsExportGetDefaultFileNameExtension(ci, &extension), noErr);
    EXPECT_EQ(extension, c.extension);
    EXPECT_EQ(qt.GraphicsExportGetOutputFileTypeAndCreator(ci, &fileType, &creator), noErr);
    EXPECT_EQ(fileType, c.fileType);
    EXPECT_EQ(creator, c.creator);
    EXPECT_EQ(qt.ComponentFunctionImplemented(ci, kGraphicsExportRequestSettingsSelect), c.dialog);
    EXPECT_EQ(qt.ComponentFunctionImplemented(ci, kGraphicsExportGetCompressionQualitySelect), c.quality);
    EXPECT_EQ(qt.ComponentFunctionImplemented(ci, kGraphicsExportSetTargetDataSizeSelect), c.targetSize);
    EXPECT_EQ(qt.ComponentFunctionImplemented(ci, kGraphicsExportDoExportSelect), 1);
    CodecQ quality = 99;
    EXPECT_EQ(qt.GraphicsExportGetCompressionQuality(ci, &quality), c.quality ? noErr : badComponentSelector);
    EXPECT_EQ(quality, c.quality ? CodecQ{codecNormalQuality} : 99u);
    EXPECT_EQ(qt.GraphicsExportSetTargetDataSize(ci, 5), c.targetSize ? noErr : badComponentSelector);
    if (!c.dialog) {
      EXPECT_EQ(qt.GraphicsExportRequestSettings(ci, nullptr, nullptr), badComponentSelector);
    }
  }
  // Each instance keeps its own type and creator.
  ComponentInstance a = Open(Code("PNGf")), b = Open(Code("PNGf"));
  EXPECT_EQ(qt.GraphicsExportSetOutputFileTypeAndCreator(a, Code("abcd"), Code("wxyz")), noErr);
  OSType fileType = 0, creator = 0;
  qt.GraphicsExportGetOutputFileTypeAndCreator(b, &fileType, &creator);
  EXPECT_EQ(fileType, Code("PNGf"));
  qt.GraphicsExportGetOutputFileTypeAndCreator(a, &fileType, &creator);
  EXPECT_EQ(creator, Code("wxyz"));
}

TEST_F(ExportersTest, OnlyOpenExportersAnswer) {
  ComponentInstance ci = reinterpret_cast<ComponentInstance>(&ci);
  EXPECT_EQ(qt.OpenADefaultComponent(GraphicsExporterComponentType, Code("ab  "), &ci), cantFindHandler);
  EXPECT_EQ(ci, nullptr);
  ASSERT_EQ(qt.OpenADefaultComponent(GraphicsExporterComponentType, 0, &ci), noErr);  // the first: PNG
  OSType extension = 0;
  EXPECT_EQ(qt.GraphicsExportGetDefaultFileNameExtension(ci, &extension), noErr);
  EXPECT_EQ(extension, Code("png\0"));
  EXPECT_EQ(qt.CloseComponent(ci), noErr);
  EXPECT_EQ(qt.GraphicsExportGetDefaultFileNameExtension(ci, &extension), invalidComponentID);
  EXPECT_EQ(qt.ComponentFunctionImplemented(ci, kGraphicsExportDoExportSelect), 0);
  ComponentInstance sound = qt.OpenDefaultComponent(StandardCompressionType, StandardCompressionSubTypeSound);
  opened.push_back(sound);
  EXPECT_EQ(qt.GraphicsExportDoExport(sound, nullptr), invalidComponentID);
  EXPECT_EQ(qt.ComponentFunctionImplemented(sound, kGraphicsExportDoExportSelect), 0);
  // An exporter without an input or an output file writes nothing.
  ComponentInstance png = Open(Code("PNGf"));
  EXPECT_EQ(qt.GraphicsExportDoExport(png, nullptr), paramErr);
  const FSSpec spec = SpecOf("x.png");
  ASSERT_EQ(qt.GraphicsExportSetOutputFile(png, &spec), noErr);
  EXPECT_EQ(qt.GraphicsExportDoExport(png, nullptr), paramErr);
  PicHandle killed = PictureOf(Noise(2, 2));
  ASSERT_EQ(qt.GraphicsExportSetInputPicture(png, killed), noErr);
  qt.KillPicture(killed);
  pictures.pop_back();
  EXPECT_EQ(qt.GraphicsExportDoExport(png, nullptr), paramErr);
  EXPECT_TRUE(scratch.entries().empty());
}

// What the responder was asked and what it answers.
struct Answer {
  bool confirm = true;
  std::string chosen;
  std::string dialog, preset;
};

Boolean QTL_CALL Respond(void* refCon, const char* dialog, const char* preset, char* chosen, int32_t capacity) {
  auto* answer = static_cast<Answer*>(refCon);
  answer->dialog = dialog;
  answer->preset = preset;
  std::snprintf(chosen, size_t(capacity), "%s", answer->chosen.c_str());
  return answer->confirm;
}

TEST_F(ExportersTest, SettingsDialogShowsTheFormatsSettings) {
  Answer answer;
  qt.SetDialogResponder(Respond, &answer);
  ComponentInstance jpeg = Open(Code("JPEG"));
  auto quality = [&] {
    CodecQ q = 0;
    qt.GraphicsExportGetCompressionQuality(jpeg, &q);
    return q;
  };
  answer.chosen = "quality=900";
  EXPECT_EQ(qt.GraphicsExportRequestSettings(jpeg, nullptr, nullptr), noErr);
  EXPECT_EQ(answer.dialog, "JPEG Export Settings");
  EXPECT_EQ(answer.preset, "quality=512");
  EXPECT_EQ(quality(), 900u);
  for (const char* refused : {"quality=1025", "quality=-1", "quality=high", "quality=100 dither=on"}) {
    SCOPED_TRACE(refused);
    answer.chosen = refused;
    EXPECT_EQ(qt.GraphicsExportRequestSettings(jpeg, nullptr, nullptr), paramErr);
    EXPECT_EQ(quality(), 900u);
  }
  answer.confirm = false;
  EXPECT_EQ(qt.GraphicsExportRequestSettings(jpeg, nullptr, nullptr), userCanceledErr);
  EXPECT_EQ(quality(), 900u);

  answer.confirm = true;
  ComponentInstance gif = Open(Code("GIFf"));
  answer.chosen = "dither=off";
  EXPECT_EQ(qt.GraphicsExportRequestSettings(gif, nullptr, nullptr), noErr);
  EXPECT_EQ(answer.dialog, "GIF Export Settings");
  EXPECT_EQ(answer.preset, "dither=on");
  answer.chosen = "dither=maybe";
  EXPECT_EQ(qt.GraphicsExportRequestSettings(gif, nullptr, nullptr), paramErr);
  answer.chosen = "";
  EXPECT_EQ(qt.GraphicsExportRequestSettings(gif, nullptr, nullptr), noErr);
  EXPECT_EQ(answer.preset, "dither=off");

  ComponentInstance webp = Open(Code("WEBP"));
  answer.chosen = "quality=1023";
  EXPECT_EQ(qt.GraphicsExportRequestSettings(webp, nullptr, nullptr), noErr);
  EXPECT_EQ(answer.dialog, "WebP Export Settings");
}

// Dithering spreads the error over neighbours; without it every pixel takes its nearest colour.
TEST_F(ExportersTest, GifDitheringCanBeTurnedOff) {
  Answer answer;
  answer.chosen = "dither=off";
  qt.SetDialogResponder(Respond, &answer);
  const Image photo = PhotoLike(64, 48);
  PicHandle picture = PictureOf(photo);
  ComponentInstance dithered = Open(Code("GIFf")), plain = Open(Code("GIFf"));
  ASSERT_EQ(qt.GraphicsExportRequestSettings(plain, nullptr, nullptr), noErr);
  ASSERT_EQ(Export(dithered, picture, "dithered.gif"), noErr);
  ASSERT_EQ(Export(plain, picture, "plain.gif"), noErr);
  EXPECT_NE(scratch.read("dithered.gif"), scratch.read("plain.gif"));
  EXPECT_EQ(Identify(PathOf("plain.gif")), "GIF 64x48");
}

TEST_F(ExportersTest, FilesAreReplacedWholeOrNotAtAll) {
  ComponentInstance ci = Open(Code("BMPf"));
  PicHandle picture = PictureOf(Noise(3, 2));
  // An existing, longer file is replaced by exactly the new one; nothing else is left.
  scratch.write("x.bmp", std::string(100000, 'o'));
  ASSERT_EQ(Export(ci, picture, "x.bmp"), noErr);
  EXPECT_EQ(fs::file_size(PathOf("x.bmp")), 54u + 2 * 12);
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"x.bmp"});
  // A failed export leaves the file as it was: a picture PICT cannot hold, a target that is a
  // folder, a folder that is gone.
  scratch.write("keep.pct", "the user's own picture");
  EXPECT_EQ(Export(Open(Code("PICT")), PictureOf(FewColours(4096, 1)), "keep.pct"), codecErr);
  EXPECT_EQ(scratch.read("keep.pct"), "the user's own picture");
  fs::create_directory(PathOf("folder.bmp"));
  EXPECT_EQ(Export(ci, picture, "folder.bmp"), permErr);
  EXPECT_TRUE(fs::is_directory(PathOf("folder.bmp")));
  fs::create_directory(PathOf("gone"));
  const FSSpec inGone = SpecOf("gone/x.bmp");
  fs::remove(PathOf("gone"));
  ASSERT_EQ(qt.GraphicsExportSetOutputFile(ci, &inGone), noErr);
  EXPECT_EQ(qt.GraphicsExportDoExport(ci, nullptr), dirNFErr);
  EXPECT_EQ(scratch.entries(), (std::set<std::string>{"folder.bmp", "keep.pct", "x.bmp"}));
}

}  // namespace
}  // namespace qtl::testing
