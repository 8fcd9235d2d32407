#include "qtlayer/codecs/movie_frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "qtlayer/core/errors.h"
#include "qtlayer/codecs/frame_decoder.h"
#include "qtlayer/codecs/image_codecs.h"
#include "qtlayer/movies/movie_files.h"
#include "qtlayer/movies/objects.h"
#include "qtlayer/imaging/pictures.h"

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

// `image` resampled to width x height at `out` (rows `outRowBytes` apart): an area average when a
// side shrinks, bilinear otherwise.
bool Resample(const PixelImage& image, int32_t width, int32_t height, uint8_t* out, size_t outRowBytes) {
  const bool shrinks = width < image.width || height < image.height;
  SwsContext* scaler = sws_getContext(image.width, image.height, AV_PIX_FMT_ARGB, width, height,
                                      AV_PIX_FMT_ARGB, shrinks ? SWS_AREA : SWS_BILINEAR, nullptr,
                                      nullptr, nullptr);
  if (scaler == nullptr) return false;
  const uint8_t* in[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
  const int inStrides[4] = {static_cast<int>(image.RowBytes()), 0, 0, 0};
  uint8_t* to[4] = {out, nullptr, nullptr, nullptr};
  const int toStrides[4] = {static_cast<int>(outRowBytes), 0, 0, 0};
  const int rows = sws_scale(scaler, in, inStrides, 0, image.height, to, toStrides);
  sws_freeContext(scaler);
  return rows == height;
}

struct Layer {
  int16_t layer;
  size_t index;
  FrameDecoder* frames;
  Box place;
};

// Draws each layer's picture into the frame's pixels at its place, scaled to its dimensions.
OSErr DrawLayers(std::vector<Layer>& layers, const Box& box, uint8_t* pixels) {
  const size_t rowBytes = static_cast<size_t>(box.right - box.left) * PixelImage::kBytesPerPixel;
  // Drawn from the back: higher layers first, and of one layer the later track first.
  std::sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) {
    return a.layer != b.layer ? a.layer > b.layer : a.index > b.index;
  });
  // What no track covers is white; a track that covers the whole box leaves nothing to clear.
  const bool covered = std::any_of(layers.begin(), layers.end(), [&](const Layer& layer) {
    return layer.place.left == box.left && layer.place.top == box.top && layer.place.right == box.right &&
           layer.place.bottom == box.bottom;
  });
  if (!covered) std::memset(pixels, 0xFF, rowBytes * static_cast<size_t>(box.bottom - box.top));
  for (const Layer& layer : layers) {
    const auto width = static_cast<int32_t>(layer.place.right - layer.place.left);
    const auto height = static_cast<int32_t>(layer.place.bottom - layer.place.top);
    uint8_t* at = pixels + static_cast<size_t>(layer.place.top - box.top) * rowBytes +
                  static_cast<size_t>(layer.place.left - box.left) * PixelImage::kBytesPerPixel;
    // A picture at its own size goes straight into the frame, converted there from the decoder.
    if (layer.frames->Width() == width && layer.frames->Height() == height) {
      if (!layer.frames->CopyTo(at, rowBytes)) return codecErr;
      continue;
    }
    const PixelImage* image = layer.frames->Image();
    if (image == nullptr) return codecErr;
    if (!Resample(*image, width, height, at, rowBytes)) return memFullErr;
  }
  return noErr;
}

}  // namespace

OSErr ComposeMovieFrame(QTLMovie& movie, int64_t time, PicHandle& picture) {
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
    if (const OSErr err = media.frames->Decode(track.model->media, file, sample); err != noErr) return err;
    layers.push_back({track.model->layer, i, media.frames.get(), place});
  }
  if (layers.empty()) return noErr;
  const int64_t width = box.right - box.left, height = box.bottom - box.top;
  if (!IsAcceptableImageSize(width, height)) return paramErr;
  uint8_t* pixels = nullptr;
  PicHandle made = NewBlankPicture(static_cast<int32_t>(width), static_cast<int32_t>(height), &pixels);
  if (made == nullptr) return MemError() != noErr ? MemError() : OSErr{memFullErr};
  if (const OSErr err = DrawLayers(layers, box, pixels); err != noErr) {
    KillPicture(made);
    return err;
  }
  picture = made;
  return noErr;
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

}  // namespace qtl
