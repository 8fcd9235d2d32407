// DrawPicture of a 1920 x 1080 picture into a 640 x 360 world, beside libswscale's area filter
// scaling the same pixels (A, R, G, B) between the same sizes with a context made once. Prints
// the pair's ratio, baseline time over DrawPicture's (the goal is 1.0 or more).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "bench/support/pairs.h"
#include "qtlayer/dispatch.h"

extern "C" const QTDispatchTable* theQuickTimeDispatcher();

namespace {

constexpr int kSrcW = 1920, kSrcH = 1080, kDstW = 640, kDstH = 360;

// A photo-like image: smooth shading with grain, A, R, G, B bytes, top-down, bottom-up DIB rows.
const std::vector<uint8_t>& SourcePixels() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> px(size_t{kSrcW} * kSrcH * 4);
    std::mt19937 rng(1);
    for (int y = 0; y < kSrcH; ++y)
      for (int x = 0; x < kSrcW; ++x) {
        uint8_t* p = &px[(static_cast<size_t>(y) * kSrcW + x) * 4];
        p[0] = 0xFF;
        p[1] = static_cast<uint8_t>((x / 8 + rng() % 16) & 0xFF);
        p[2] = static_cast<uint8_t>((y / 5 + rng() % 16) & 0xFF);
        p[3] = static_cast<uint8_t>(((x + y) / 12 + rng() % 16) & 0xFF);
      }
    return px;
  }();
  return pixels;
}

PicHandle SourcePicture(const QTDispatchTable& qt) {
  const std::vector<uint8_t>& px = SourcePixels();
  const size_t stride = size_t{kSrcW} * 4;
  Handle dib = qt.NewHandleClear(static_cast<Size>(40 + stride * kSrcH));
  auto* b = reinterpret_cast<uint8_t*>(*dib);
  auto put = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i)); };
  put(0, 40);
  put(4, kSrcW);
  put(8, static_cast<uint32_t>(-kSrcH));  // top-down
  b[12] = 1;
  b[14] = 32;
  for (size_t i = 0; i < size_t{kSrcW} * kSrcH; ++i) {
    b[40 + 4 * i] = px[4 * i + 3], b[41 + 4 * i] = px[4 * i + 2], b[42 + 4 * i] = px[4 * i + 1];
  }
  PicHandle pic = nullptr;
  qt.NewPictureFromDIB(dib, &pic);
  qt.DisposeHandle(dib);
  return pic;
}

void BM_DrawPicture(benchmark::State& state) {
  const QTDispatchTable& qt = *theQuickTimeDispatcher();
  PicHandle pic = SourcePicture(qt);
  Rect bounds;
  qt.SetRect(&bounds, 0, 0, kDstW, kDstH);
  GWorldPtr world;
  qt.NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
  CGrafPtr port;
  GDHandle device;
  qt.GetGWorld(&port, &device);
  qt.SetGWorld(world, nullptr);
  for (auto _ : state) {
    qt.DrawPicture(pic, &bounds);
    benchmark::ClobberMemory();
  }
  if (qt.GetMoviesError() != noErr) state.SkipWithError("DrawPicture failed");
  qt.SetGWorld(port, device);
  qt.DisposeGWorld(world);
  qt.KillPicture(pic);
}

void BM_SwscaleAreaBaseline(benchmark::State& state) {
  const std::vector<uint8_t>& px = SourcePixels();
  std::vector<uint8_t> out(size_t{kDstW} * kDstH * 4);
  SwsContext* ctx = sws_getContext(kSrcW, kSrcH, AV_PIX_FMT_ARGB, kDstW, kDstH, AV_PIX_FMT_ARGB,
                                   SWS_AREA, nullptr, nullptr, nullptr);
  const uint8_t* const src[4] = {px.data()};
  const int srcStride[4] = {kSrcW * 4};
  uint8_t* const dst[4] = {out.data()};
  const int dstStride[4] = {kDstW * 4};
  for (auto _ : state) {
    sws_scale(ctx, src, srcStride, 0, kSrcH, dst, dstStride);
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
}

BENCHMARK(BM_DrawPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwscaleAreaBaseline)->Unit(benchmark::kMillisecond);

constexpr xolm::bench::Pair kPairs[] = {
    {"DrawPicture 1920x1080 -> 640x360 vs libswscale area filter", "BM_DrawPicture",
     "BM_SwscaleAreaBaseline", 1.0},
};

}  // namespace

XOLM_BENCHMARK_MAIN(kPairs)
