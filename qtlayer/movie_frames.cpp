#include "qtlayer/movie_frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "qtlayer/errors.h"
#include "qtlayer/frame_decoder.h"
#include "qtlayer/image_codecs.h"
#include "qtlayer/movie_files.h"
#include "qtlayer/objects.h"
#include "qtlayer/pictures.h"

namespace qtl {
namespace {

struct Box {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

// A 16.16 value to whole pixels, to nearest.
int64_t Pixels(int32_t fixed) { return (int64_t{fixed} + 0x8000) >> 16; }

bool IsShownVideo(const QTLTrack& track) {
  return track.model->enabled && track.media && track.model->media.handler.componentSubtype == VideoMediaType;
}

// Where a track lies in the movie: its dimensions, moved by its matrix's translation.
Box PlaceOf(const qtl::Track& track) {
  Box box;
  box.left = Pixels(track.matrix.values[6]);
  box.top = Pixels(track.matrix.values[7]);
  box.right = box.left + Pixels(track.width);
  box.bottom = box.top + Pixels(track.height);
  return box;
}

// `image` resampled to width x height: an area average when a side shrinks, bilinear otherwise.
bool Resample(const PixelImage& image, int32_t width, int32_t height, PixelImage& out) {
  const bool shrinks = width < image.width || height < image.height;
  SwsContext* scaler = sws_getContext(image.width, image.height, AV_PIX_FMT_ARGB, width, height,
                                      AV_PIX_FMT_ARGB, shrinks ? SWS_AREA : SWS_BILINEAR, nullptr,
                                      nullptr, nullptr);
  if (scaler == nullptr) return false;
  out.width = width;
  out.height = height;
  out.pixels.resize(out.RowBytes() * static_cast<size_t>(height));
  const uint8_t* in[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
  const int inStrides[4] = {static_cast<int>(image.RowBytes()), 0, 0, 0};
  uint8_t* to[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  const int toStrides[4] = {static_cast<int>(out.RowBytes()), 0, 0, 0};
  const int rows = sws_scale(scaler, in, inStrides, 0, image.height, to, toStrides);
  sws_freeContext(scaler);
  return rows == height;
}

// Copies `image` into `picture` with its top left corner at (x, y), which lies inside.
void Draw(const PixelImage& image, int64_t x, int64_t y, PixelImage& picture) {
  for (int32_t row = 0; row < image.height; ++row)
    std::memcpy(picture.Row(static_cast<int32_t>(y + row)) + x * 4, image.Row(row), image.RowBytes());
}

struct Layer {
  int16_t layer;
  size_t index;
  const PixelImage* image;
  Box place;
};

}  // namespace

OSErr ComposeMovieFrame(QTLMovie& movie, int64_t time, PixelImage& canvas, const PixelImage*& picture) {
  picture = nullptr;
  MovieFileIO* file = movie.dataFile ? &movie.dataFile->IO() : nullptr;
  Box box;
  bool first = true;
  std::vector<Layer> layers;
  // Each track's media keeps its own decoded picture, so the pictures stay valid together.
  for (size_t i = 0; i < movie.tracks.size(); ++i) {
    QTLTrack& track = *movie.tracks[i];
    if (!IsShownVideo(track)) continue;
    const Box place = PlaceOf(*track.model);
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
    const PixelImage* image = nullptr;
    if (const OSErr err = media.frames->Decode(track.model->media, file, sample, image); err != noErr)
      return err;
    layers.push_back({track.model->layer, i, image, place});
  }
  if (layers.empty()) return noErr;
  const int64_t width = box.right - box.left, height = box.bottom - box.top;
  if (!IsAcceptableImageSize(width, height)) return paramErr;
  // One track that fills the box at its own size is the frame as it was decoded.
  const Layer& only = layers[0];
  if (layers.size() == 1 && only.place.right - only.place.left == width &&
      only.place.bottom - only.place.top == height && only.image->width == width &&
      only.image->height == height) {
    picture = only.image;
    return noErr;
  }
  canvas.width = static_cast<int32_t>(width);
  canvas.height = static_cast<int32_t>(height);
  canvas.pixels.assign(canvas.RowBytes() * static_cast<size_t>(height), 0xFF);
  // Drawn from the back: higher layers first, and of one layer the later track first.
  std::sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) {
    return a.layer != b.layer ? a.layer > b.layer : a.index > b.index;
  });
  PixelImage resampled;
  for (const Layer& layer : layers) {
    const auto width = static_cast<int32_t>(layer.place.right - layer.place.left);
    const auto height = static_cast<int32_t>(layer.place.bottom - layer.place.top);
    const PixelImage* image = layer.image;
    if (image->width != width || image->height != height) {
      if (!Resample(*image, width, height, resampled)) return memFullErr;
      image = &resampled;
    }
    Draw(*image, layer.place.left - box.left, layer.place.top - box.top, canvas);
  }
  picture = &canvas;
  return noErr;
}

PicHandle GetMoviePict(::Movie theMovie, TimeValue time) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  return Guarded<PicHandle>(nullptr, [&]() -> PicHandle {
    PixelImage canvas;
    const PixelImage* frame = nullptr;
    const OSErr err = ComposeMovieFrame(*movie, time, canvas, frame);
    SetMoviesError(err);
    if (err != noErr || frame == nullptr) return nullptr;
    PicHandle picture = NewPictureFromPixelImage(*frame);
    if (picture == nullptr) SetMoviesError(MemError() != noErr ? MemError() : OSErr{memFullErr});
    return picture;
  });
}

PicHandle GetMoviePosterPict(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  return GetMoviePict(theMovie, static_cast<TimeValue>(movie->model.posterTime));
}

}  // namespace qtl
