#include "qtlayer/imaging/image_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qtl {

Transform Transform::Then(const Transform& next) const {
  Transform product;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += m[r][k] * next.m[k][c];
      product.m[r][c] = sum;
    }
  return product;
}

bool Transform::Apply(double x, double y, double& outX, double& outY) const {
  const double w = x * m[0][2] + y * m[1][2] + m[2][2];
  if (!(std::fabs(w) > 1e-12)) return false;
  outX = (x * m[0][0] + y * m[1][0] + m[2][0]) / w;
  outY = (x * m[0][1] + y * m[1][1] + m[2][1]) / w;
  return true;
}

bool Transform::Inverse(Transform& inverse) const {
  const auto& a = m;
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (!(std::fabs(det) > 1e-12)) return false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // The cofactor of (c, r), over the determinant.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inverse.m[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
    }
  return true;
}

bool Transform::KeepsAxes() const {
  if (m[0][2] != 0 || m[1][2] != 0 || m[2][2] <= 0) return false;
  const bool straight = m[0][1] == 0 && m[1][0] == 0 && m[0][0] != 0 && m[1][1] != 0;
  const bool across = m[0][0] == 0 && m[1][1] == 0 && m[0][1] != 0 && m[1][0] != 0;
  return straight || across;
}

PixelBox BoxOf(const Transform& t, double width, double height) {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {width, 0.0}, {0.0, height}, {width, height}}) {
    double outX = 0, outY = 0;
    if (!t.Apply(x, y, outX, outY)) return {};
    left = std::min(left, outX);
    right = std::max(right, outX);
    top = std::min(top, outY);
    bottom = std::max(bottom, outY);
  }
  // Beyond any picture the library makes, so that the box stays in range.
  constexpr double kLimit = 1 << 30;
  if (!(left > -kLimit && right < kLimit && top > -kLimit && bottom < kLimit)) return {};
  return {std::llround(left), std::llround(top), std::llround(right), std::llround(bottom)};
}

PixelImage Turned(const PixelImage& image, const Transform& t) {
  const bool across = t.m[0][0] == 0;
  // Where the picture's x and y axes point in the result.
  const bool flipX = (across ? t.m[1][0] : t.m[0][0]) < 0;  // the result's x runs backward
  const bool flipY = (across ? t.m[0][1] : t.m[1][1]) < 0;
  PixelImage turned;
  turned.width = across ? image.height : image.width;
  turned.height = across ? image.width : image.height;
  turned.pixels.resize(turned.RowBytes() * static_cast<size_t>(turned.height));
  for (int32_t y = 0; y < turned.height; ++y) {
    uint8_t* out = turned.Row(y);
    const int32_t fromY = flipY ? turned.height - 1 - y : y;
    for (int32_t x = 0; x < turned.width; ++x, out += PixelImage::kBytesPerPixel) {
      const int32_t fromX = flipX ? turned.width - 1 - x : x;
      // Across: the result's x comes from the picture's y and its y from the picture's x.
      const int32_t sourceX = across ? fromY : fromX, sourceY = across ? fromX : fromY;
      std::memcpy(out, image.Row(sourceY) + static_cast<size_t>(sourceX) * PixelImage::kBytesPerPixel,
                  PixelImage::kBytesPerPixel);
    }
  }
  return turned;
}

void DrawResampled(const PixelImage& image, double width, double height, const Transform& t,
                   const PixelBox& box, uint8_t* out, size_t outRowBytes) {
  Transform back;
  if (!t.Inverse(back) || image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return;
  const double toImageX = image.width / width, toImageY = image.height / height;
  for (int64_t y = box.top; y < box.bottom; ++y) {
    uint8_t* row = out + static_cast<size_t>(y - box.top) * outRowBytes;
    for (int64_t x = box.left; x < box.right; ++x) {
      double u = 0, v = 0;
      if (!back.Apply(static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5, u, v)) continue;
      if (!(u >= 0 && u < width && v >= 0 && v < height)) continue;
      // Bilinear between the four pixel centres around the point, the edges repeated.
      const double sx = u * toImageX - 0.5, sy = v * toImageY - 0.5;
      const double fx = std::floor(sx), fy = std::floor(sy);
      const double wx = sx - fx, wy = sy - fy;
      const auto clampX = [&](double c) {
        return static_cast<size_t>(std::clamp<double>(c, 0, image.width - 1));
      };
      const auto clampY = [&](double c) {
        return static_cast<int32_t>(std::clamp<double>(c, 0, image.height - 1));
      };
      const uint8_t* p00 = image.Row(clampY(fy)) + clampX(fx) * 4;
      const uint8_t* p01 = image.Row(clampY(fy)) + clampX(fx + 1) * 4;
      const uint8_t* p10 = image.Row(clampY(fy + 1)) + clampX(fx) * 4;
      const uint8_t* p11 = image.Row(clampY(fy + 1)) + clampX(fx + 1) * 4;
      uint8_t* pixel = row + static_cast<size_t>(x - box.left) * 4;
      for (int c = 0; c < 4; ++c) {
        const double top = p00[c] + (p01[c] - p00[c]) * wx, bottom = p10[c] + (p11[c] - p10[c]) * wx;
        pixel[c] = static_cast<uint8_t>(std::lround(top + (bottom - top) * wy));
      }
    }
  }
}

}  // namespace qtl
