// The image encoders read the caller's pixels where the field's libraries (and their assembly,
// which the sanitizers do not see) meet our buffers. Each format gets pixels whose last byte is
// followed by a page the process may not touch, rows packed tight, at widths and heights that
// are no multiple of any vector width: a read past the picture faults instead of passing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qtlayer/codecs/image_encoders.h"
#include "test_support/guarded_buffer.h"

namespace {

using qtl::ImageBytes;
using qtl::ImageView;

struct Encoder {
  const char* name;
  bool (*encode)(const ImageView&, ImageBytes&);
};

const Encoder kEncoders[] = {
    {"PNG", qtl::EncodePng},
    {"JPEG normal", [](const ImageView& v, ImageBytes& out) { return qtl::EncodeJpeg(v, 75, out); }},
    {"JPEG 4:4:4", [](const ImageView& v, ImageBytes& out) { return qtl::EncodeJpeg(v, 95, out); }},
    {"TIFF", qtl::EncodeTiff},
    {"GIF dithered", [](const ImageView& v, ImageBytes& out) { return qtl::EncodeGif(v, true, out); }},
    {"GIF nearest", [](const ImageView& v, ImageBytes& out) { return qtl::EncodeGif(v, false, out); }},
    {"WebP lossless", [](const ImageView& v, ImageBytes& out) { return qtl::EncodeWebp(v, true, 100, out); }},
    {"WebP lossy", [](const ImageView& v, ImageBytes& out) { return qtl::EncodeWebp(v, false, 75, out); }},
    {"BMP", qtl::EncodeBmp},
    {"Targa", qtl::EncodeTarga},
    {"PICT", qtl::EncodePict},
    {"QuickTime Image", qtl::EncodeQuickTimeImage},
};

TEST(ImageEncoders, ReadNothingPastTheLastPixel) {
  const struct {
    int32_t width, height;
  } sizes[] = {{1, 1}, {1, 7}, {3, 5}, {7, 3}, {17, 9}, {33, 2}, {65, 3}, {127, 11}};
  for (const auto& size : sizes) {
    const size_t rowBytes = size_t(size.width) * 4;
    xolm::testing::GuardedBuffer pixels(rowBytes * size_t(size.height));
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels.data()[i] = i % 4 == 0 ? 0 : uint8_t(i * 37 + i / rowBytes * 11);
    const ImageView view{size.width, size.height, pixels.data(), rowBytes};
    for (const Encoder& encoder : kEncoders) {
      SCOPED_TRACE(std::string(encoder.name) + " at " + std::to_string(size.width) + " x " +
                   std::to_string(size.height));
      ImageBytes file;
      EXPECT_TRUE(encoder.encode(view, file));
      EXPECT_FALSE(file.empty());
    }
  }
}

}  // namespace
