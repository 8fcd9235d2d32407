// Pictures drawn through a 3x3 transformation, as tracks and movies place their pictures: the
// point (x, y) goes to (X / W, Y / W) where [X Y W] = [x y 1] * m. Turns by quarter turns,
// mirrors and scales move pixels exactly; any other matrix (a rotation by another angle, a shear,
// a perspective) is drawn by resampling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qtlayer/imaging/pixel_image.h"

namespace qtl {

struct Transform {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  // This transformation followed by `next`.
  Transform Then(const Transform& next) const;
  // Where (x, y) goes; false when it goes to infinity.
  bool Apply(double x, double y, double& outX, double& outY) const;
  // The transformation back; false when there is none.
  bool Inverse(Transform& inverse) const;
  // Whether it only turns by quarter turns, mirrors, scales and moves.
  bool KeepsAxes() const;
};

// The bounding box of the rectangle (0, 0)-(width, height) transformed, to whole pixels.
struct PixelBox {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};
PixelBox BoxOf(const Transform& t, double width, double height);

// `image` turned and mirrored as the axes of `t` are (which KeepsAxes); its size follows.
PixelImage Turned(const PixelImage& image, const Transform& t);

// Draws `image`, stretched over the rectangle (0, 0)-(width, height), through `t` into the
// pixels of `box` at `out` (rows `outRowBytes` apart), bilinearly; what the rectangle does not
// cover is left as it is.
void DrawResampled(const PixelImage& image, double width, double height, const Transform& t,
                   const PixelBox& box, uint8_t* out, size_t outRowBytes);

}  // namespace qtl
