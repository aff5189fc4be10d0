// A layer image as the generator holds it for blending: its pixels, or the
// runs of those pixels (image/pixel_runs.h), with the size either way.
#pragma once

#include <cstdint>

#include "image/pixel_runs.h"
#include "image/pixmap.h"

namespace dayarc {

struct TLayerImage {
  const TPixmap* image = nullptr;
  const TPixelRuns* runs = nullptr;  // preferred where both are held
  int32_t width = 0;
  int32_t height = 0;

  bool Held() const { return image != nullptr || runs != nullptr; }
};

}  // namespace dayarc
