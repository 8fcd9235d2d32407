#include "qtlayer/codecs/movie_frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/codecs/frame_decoder.h"
#include "qtlayer/codecs/image_codecs.h"
#include "qtlayer/imaging/image_transform.h"
#include "qtlayer/imaging/dib_conversion.h"
#include "qtlayer/imaging/scaling.h"
#include "qtlayer/movies/movie_files.h"
#include "qtlayer/movies/objects.h"
#include "qtlayer/imaging/pictures.h"

namespace qtl {
namespace {

bool IsShownVideo(const QTLTrack& track) {
  return track.model->enabled && track.media && track.model->media.handler.componentSubtype == VideoMediaType;
}

// A matrix of the file: a b x y in 16.16, u v w in 2.30.
Transform TransformOf(const Matrix& matrix) {
  Transform t;
  for (int i = 0; i < 9; ++i) t.m[i / 3][i % 3] = matrix.values[i] / (i % 3 == 2 ? double(1 << 30) : 65536.0);
  return t;
}

struct Layer {
  int16_t layer;
  size_t index;
  FrameDecoder* frames;
  Transform transform;  // from the track's rectangle to the movie's
  double width, height;  // the track's dimensions, which its picture is stretched over
  PixelBox place;        // where the transformed rectangle lies in the movie
};

// Whether the layer fills its place: its matrix keeps the axes.
bool Fills(const Layer& layer) { return layer.transform.KeepsAxes(); }

// Draws the layer's picture into `at` (its place in the frame, rows `rowBytes` apart): turned
// and mirrored exactly and scaled to its place when its matrix keeps the axes, resampled through
// the matrix otherwise.
OSErr DrawLayer(const Layer& layer, uint8_t* at, size_t rowBytes) {
  const auto width = static_cast<int32_t>(layer.place.right - layer.place.left);
  const auto height = static_cast<int32_t>(layer.place.bottom - layer.place.top);
  const Transform& t = layer.transform;
  const bool upright = t.KeepsAxes() && t.m[0][0] > 0 && t.m[1][1] > 0;
  // An upright picture at its own size goes straight into the frame, converted there from the
  // decoder.
  if (upright && layer.frames->Width() == width && layer.frames->Height() == height)
    return layer.frames->CopyTo(at, rowBytes, PixelOrder::argb) ? OSErr{noErr} : OSErr{codecErr};
  const PixelImage* image = layer.frames->Image();
  if (image == nullptr) return codecErr;
  if (!t.KeepsAxes()) {
    DrawResampled(*image, layer.width, layer.height, t, layer.place, at, rowBytes);
    return noErr;
  }
  PixelImage turned;
  if (!upright) {
    turned = Turned(*image, t);
    image = &turned;
  }
  if (image->width == width && image->height == height) {
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(at + static_cast<size_t>(y) * rowBytes, image->Row(y), image->RowBytes());
    return noErr;
  }
  const ArgbPixels source{image->pixels.data(), static_cast<int32_t>(image->RowBytes()), image->width,
                          image->height};
  return ScaleArgb(source, at, static_cast<int32_t>(rowBytes), width, height) ? OSErr{noErr} : OSErr{memFullErr};
}

// Whether the layer fills the whole frame.
bool Covers(const Layer& layer, const PixelBox& box) {
  return Fills(layer) && layer.place.left == box.left && layer.place.top == box.top &&
         layer.place.right == box.right && layer.place.bottom == box.bottom;
}

// Draws each layer's picture into the frame's pixels at its place.
OSErr DrawLayers(std::vector<Layer>& layers, const PixelBox& box, uint8_t* pixels) {
  const size_t rowBytes = static_cast<size_t>(box.right - box.left) * PixelImage::kBytesPerPixel;
  // Drawn from the back: higher layers first, and of one layer the later track first.
  std::sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) {
    return a.layer != b.layer ? a.layer > b.layer : a.index > b.index;
  });
  // What no track covers is white; a track that fills the whole box leaves nothing to clear.
  const bool covered =
      std::any_of(layers.begin(), layers.end(), [&](const Layer& layer) { return Covers(layer, box); });
  if (!covered) std::memset(pixels, 0xFF, rowBytes * static_cast<size_t>(box.bottom - box.top));
  for (const Layer& layer : layers) {
    uint8_t* at = pixels + static_cast<size_t>(layer.place.top - box.top) * rowBytes +
                  static_cast<size_t>(layer.place.left - box.left) * PixelImage::kBytesPerPixel;
    if (const OSErr err = DrawLayer(layer, at, rowBytes); err != noErr) return err;
  }
  return noErr;
}

// The layers that show a picture at movie time `time`, each track's sample decoded (each track's
// media keeps its own decoded picture, so the pictures stay valid together), and the frame's
// box.
OSErr ShownLayers(QTLMovie& movie, int64_t time, std::vector<Layer>& layers, PixelBox& box) {
  MovieFileIO* file = movie.dataFile ? &movie.dataFile->IO() : nullptr;
  const Transform movieTransform = TransformOf(movie.model.matrix);
  bool first = true;
  for (size_t i = 0; i < movie.tracks.size(); ++i) {
    QTLTrack& track = *movie.tracks[i];
    if (!IsShownVideo(track)) continue;
    const Transform transform = TransformOf(track.model->matrix).Then(movieTransform);
    const double width = track.model->width / 65536.0, height = track.model->height / 65536.0;
    const PixelBox place = BoxOf(transform, width, height);
    if (place.Empty()) continue;
    if (first) box = place;
    else box = {std::min(box.left, place.left), std::min(box.top, place.top),
                std::max(box.right, place.right), std::max(box.bottom, place.bottom)};
    first = false;
    const int64_t mediaTime = RefreshTimeline(track).MediaTimeAt(time);
    if (mediaTime < 0) continue;
    QTLMedia& media = *track.media;
    if (!media.frames) media.frames = std::make_shared<FrameDecoder>();
    const int64_t sample = media.frames->SampleShownAt(track.model->media, mediaTime);
    if (sample < 0) continue;
    if (const OSErr err = media.frames->Decode(track.model->media, file, sample); err != noErr) return err;
    layers.push_back({track.model->layer, i, media.frames.get(), transform, width, height, place});
  }
  if (!layers.empty() && !IsAcceptableImageSize(box.right - box.left, box.bottom - box.top)) return paramErr;
  return noErr;
}

// The frame of the layers in a new picture.
OSErr ComposeLayers(std::vector<Layer>& layers, const PixelBox& box, PicHandle& picture) {
  uint8_t* pixels = nullptr;
  PicHandle made = NewBlankPicture(static_cast<int32_t>(box.right - box.left),
                                   static_cast<int32_t>(box.bottom - box.top), &pixels);
  if (made == nullptr) return MemError() != noErr ? MemError() : OSErr{memFullErr};
  if (const OSErr err = DrawLayers(layers, box, pixels); err != noErr) {
    KillPicture(made);
    return err;
  }
  picture = made;
  return noErr;
}

}  // namespace

OSErr ComposeMovieFrame(QTLMovie& movie, int64_t time, PicHandle& picture) {
  picture = nullptr;
  std::vector<Layer> layers;
  PixelBox box;
  if (const OSErr err = ShownLayers(movie, time, layers, box); err != noErr || layers.empty()) return err;
  return ComposeLayers(layers, box, picture);
}

// A single upright track at its own size that fills the frame, the common movie, is converted
// straight into the bitmap's rows, in their byte order; any other frame is composed as a picture
// first.
OSErr ComposeMovieDIB(QTLMovie& movie, int64_t time, Handle& dib) {
  dib = nullptr;
  std::vector<Layer> layers;
  PixelBox box;
  if (const OSErr err = ShownLayers(movie, time, layers, box); err != noErr || layers.empty()) return err;
  const auto width = static_cast<int32_t>(box.right - box.left), height = static_cast<int32_t>(box.bottom - box.top);
  const Layer& only = layers.front();
  const Transform& t = only.transform;
  if (layers.size() == 1 && Covers(only, box) && t.m[0][0] > 0 && t.m[1][1] > 0 &&
      only.frames->Width() == width && only.frames->Height() == height) {
    uint8_t* rows = nullptr;
    Handle made = NewTopDownDIB(width, height, &rows);
    if (made == nullptr) return MemError();
    if (!only.frames->CopyTo(rows, static_cast<size_t>(width) * 4, PixelOrder::bgra)) {
      DisposeHandle(made);
      return codecErr;
    }
    dib = made;
    return noErr;
  }
  PicHandle picture = nullptr;
  if (const OSErr err = ComposeLayers(layers, box, picture); err != noErr) return err;
  const OSErr err = NewTopDownDIBFromPicture(picture, &dib);
  KillPicture(picture);
  return err;
}

PicHandle GetMoviePict(::Movie theMovie, TimeValue time) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  return Guarded<PicHandle>(nullptr, [&]() -> PicHandle {
    PicHandle picture = nullptr;
    SetMoviesError(ComposeMovieFrame(*movie, time, picture));
    return picture;
  });
}

PicHandle GetMoviePosterPict(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  return GetMoviePict(theMovie, static_cast<TimeValue>(movie->model.posterTime));
}

OSErr GetMovieDIB(::Movie theMovie, TimeValue time, Handle* dib) noexcept {
  if (dib == nullptr) return Fail(paramErr);
  *dib = nullptr;
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return invalidMovie;
  return Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    const OSErr err = ComposeMovieDIB(*movie, time, *dib);
    SetMoviesError(err);
    return err;
  });
}

}  // namespace qtl
