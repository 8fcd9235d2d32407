// The two-source effects that decompression sequences render: the cross dissolve ('dslv') and
// the SMPTE wipes ('smpt', 'smp2', 'smp3', 'smp4', the number in the description's "wpID").
// An effect reads its description (an atom container: "what" the effect, "src " 1 and 2 the
// names of its two sources, "wpID" the wipe), keeps both sources converted to the port's size
// and pixel format, and renders a frame at a progress n / d straight into the port: progress 0
// is exactly the first source, 1 exactly the second.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qtlayer/dispatch.h"
#include "qtlayer/imaging/wipe_maps.h"

struct QTLPixMap;

namespace qtl {

bool IsEffectType(OSType type) noexcept;

struct EffectDescription {
  OSType what = 0;
  OSType sources[2] = {0, 0};  // the data source types of inputs 1 and 2
  int32_t wipe = 0;            // for the SMPTE types; codes the shapes do not know render as 1
};
// False for bytes that are not an atom container naming an effect and its two sources.
bool ReadEffectDescription(const uint8_t* bytes, size_t size, EffectDescription* description) noexcept;

// One source's pixels at the port's size, in the port's format (rows packed).
struct EffectFrame {
  std::vector<uint8_t> pixels;
  bool ready = false;
};

// The pixels of an image described by `description` ('raw ' at 16, 24 or 32 bits, or '24BG';
// rows of dataSize / height bytes), scaled to the port's size and converted to its format.
// paramErr when the description or the size does not fit the data.
OSErr ConvertEffectSource(const ImageDescription& description, const uint8_t* data, int32_t dataSize,
                          const QTLPixMap& port, EffectFrame* frame) noexcept;

// The port formats an effect renders into: those with one byte per channel.
bool IsEffectPortFormat(OSType format) noexcept;

class EffectRenderer {
 public:
  // Renders the effect between `a` and `b` at progress num / den (clamped to [0, 1]) into the
  // whole port, whose size and format the frames were converted to. A wipe's map is made on
  // the first frame and kept while the code and size stay the same.
  OSErr Render(const EffectDescription& effect, const EffectFrame& a, const EffectFrame& b,
               int64_t num, int64_t den, QTLPixMap& port) noexcept;

 private:
  std::unique_ptr<WipeMap> map_;
  std::vector<uint16_t> alpha_;
};

}  // namespace qtl
