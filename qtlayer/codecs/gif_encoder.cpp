#include "qtlayer/codecs/image_encoders.h"

#include <cstring>
#include <memory>
#include <string>

#include <gif_lib.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

namespace qtl {
namespace {

constexpr int kPaletteSize = 256;

struct FreeFrame {
  void operator()(AVFrame* f) const noexcept { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FreeFrame>;
struct FreeGraph {
  void operator()(AVFilterGraph* g) const noexcept { avfilter_graph_free(&g); }
};
using GraphPtr = std::unique_ptr<AVFilterGraph, FreeGraph>;

// The picture as the filters take it: B, G, R, A bytes (libavutil's RGB32 on a little-endian
// machine), opaque.
FramePtr BgraFrameOf(const ImageView& image) {
  FramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = AV_PIX_FMT_BGRA;
  frame->width = image.width;
  frame->height = image.height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.Row(y);
    uint8_t* out = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    for (int32_t x = 0; x < image.width; ++x, in += 4, out += 4) {
      out[0] = in[3];
      out[1] = in[2];
      out[2] = in[1];
      out[3] = 0xFF;
    }
  }
  return frame;
}

AVFilterContext* AddFilter(AVFilterGraph* graph, const char* filter, const char* name, const std::string& args) {
  AVFilterContext* context = nullptr;
  const AVFilter* kind = avfilter_get_by_name(filter);
  if (!kind || avfilter_graph_create_filter(&context, kind, name, args.c_str(), nullptr, graph) < 0) return nullptr;
  return context;
}

// The image fed twice: once into palettegen, whose palette (made when its input ends) goes to
// paletteuse beside the image itself. Formats match throughout, so no converting filter is
// needed (or linked).
FramePtr PalettedFrame(const ImageView& image, bool dither) {
  av_log_set_level(AV_LOG_QUIET);
  FramePtr source = BgraFrameOf(image);
  GraphPtr graph(avfilter_graph_alloc());
  if (!source || !graph) return nullptr;
  graph->nb_threads = 1;
  const std::string input = "video_size=" + std::to_string(image.width) + "x" + std::to_string(image.height) +
                            ":pix_fmt=" + std::to_string(AV_PIX_FMT_BGRA) + ":time_base=1/1:pixel_aspect=1/1";
  AVFilterContext* forPalette = AddFilter(graph.get(), "buffer", "for_palette", input);
  AVFilterContext* forPixels = AddFilter(graph.get(), "buffer", "for_pixels", input);
  AVFilterContext* generate = AddFilter(graph.get(), "palettegen", "palettegen",
                                        "max_colors=256:reserve_transparent=0:stats_mode=full");
  AVFilterContext* use = AddFilter(graph.get(), "paletteuse", "paletteuse",
                                   dither ? "dither=sierra2_4a:diff_mode=none" : "dither=none:diff_mode=none");
  AVFilterContext* sink = AddFilter(graph.get(), "buffersink", "out", "");
  if (!forPalette || !forPixels || !generate || !use || !sink) return nullptr;
  if (avfilter_link(forPalette, 0, generate, 0) < 0 || avfilter_link(generate, 0, use, 1) < 0 ||
      avfilter_link(forPixels, 0, use, 0) < 0 || avfilter_link(use, 0, sink, 0) < 0 ||
      avfilter_graph_config(graph.get(), nullptr) < 0)
    return nullptr;
  if (av_buffersrc_write_frame(forPalette, source.get()) < 0 || av_buffersrc_add_frame(forPalette, nullptr) < 0 ||
      av_buffersrc_write_frame(forPixels, source.get()) < 0 || av_buffersrc_add_frame(forPixels, nullptr) < 0)
    return nullptr;
  FramePtr paletted(av_frame_alloc());
  if (!paletted || av_buffersink_get_frame(sink, paletted.get()) < 0 || paletted->format != AV_PIX_FMT_PAL8 ||
      paletted->width != image.width || paletted->height != image.height)
    return nullptr;
  return paletted;
}

// No exception may cross giflib's frames: a failed append is a short write.
int AppendGifBytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<ImageBytes*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + count);
  } catch (...) {
    return 0;
  }
  return count;
}

// The palette entries are 32-bit 0xAARRGGBB values in native order.
bool WriteGif(const AVFrame& paletted, ImageBytes& out) {
  ColorMapObject* colours = GifMakeMapObject(kPaletteSize, nullptr);
  if (!colours) return false;
  uint32_t entry[kPaletteSize];
  std::memcpy(entry, paletted.data[1], sizeof entry);
  for (int i = 0; i < kPaletteSize; ++i) {
    colours->Colors[i].Red = static_cast<GifByteType>(entry[i] >> 16);
    colours->Colors[i].Green = static_cast<GifByteType>(entry[i] >> 8);
    colours->Colors[i].Blue = static_cast<GifByteType>(entry[i]);
  }
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
  bool written = gif != nullptr &&
                 EGifPutScreenDesc(gif, paletted.width, paletted.height, 8, 0, colours) == GIF_OK &&
                 EGifPutImageDesc(gif, 0, 0, paletted.width, paletted.height, false, nullptr) == GIF_OK;
  for (int y = 0; written && y < paletted.height; ++y)
    written = EGifPutLine(gif, paletted.data[0] + static_cast<ptrdiff_t>(y) * paletted.linesize[0],
                          paletted.width) == GIF_OK;
  if (gif && EGifCloseFile(gif, &error) != GIF_OK) written = false;
  GifFreeMapObject(colours);
  return written;
}

}  // namespace

bool EncodeGif(const ImageView& image, bool dither, ImageBytes& out) {
  out.clear();
  if (image.width > 0xFFFF || image.height > 0xFFFF) return false;
  FramePtr paletted = PalettedFrame(image, dither);
  return paletted && WriteGif(*paletted, out);
}

}  // namespace qtl
