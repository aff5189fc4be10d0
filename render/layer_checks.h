// What the layers share. They write straight into the rows of the frame and
// read those of their images: a missing image, or a frame of another size or
// format, is refused before any pixel is touched.
#pragma once

#include <stdexcept>
#include <string>

#include "render/wallpaper_generator.h"

namespace dayarc {

inline TPixmap& RequireFrame(const TWallpaperGenerator& generator, const char* layer) {
  const PPixmap& frame = generator.Wallpaper;
  if (!frame || frame->format != FORMAT_RGBA || frame->width != generator.ResW || frame->height != generator.ResH) {
    throw std::logic_error(std::string(layer) + ": the frame is not an RGBA image of ResW x ResH pixels");
  }
  return *frame;
}

// The frame of a whole pass (GenerateDay, GenerateNight), which may also be
// in the bitmap file's row form (FrameFormat).
inline TPixmap& RequirePassFrame(const TWallpaperGenerator& generator, const char* pass) {
  const PPixmap& frame = generator.Wallpaper;
  if (!frame || (frame->format != FORMAT_RGBA && frame->format != FORMAT_BGR) || frame->width != generator.ResW ||
      frame->height != generator.ResH) {
    throw std::logic_error(std::string(pass) + ": the frame is not an RGBA or BGR image of ResW x ResH pixels");
  }
  return *frame;
}

// The width that sizes the sky's glow and haze; Create sets it.
inline int32_t RequireScaleWidth(const TWallpaperGenerator& generator, const char* layer) {
  if (generator.ScaleW <= 0 || generator.ScaleW > generator.ResW) {
    throw std::logic_error(std::string(layer) + ": ScaleW is not a width from 1 to ResW");
  }
  return generator.ScaleW;
}

inline const TPixmap& RequireImage(const PPixmap& image, const char* layer, const char* name) {
  if (!image) throw std::logic_error(std::string(layer) + ": the image " + name + " is missing");
  return *image;
}

// The image of a layer, in the form the generator holds it for blending.
inline TLayerImage RequireLayerImage(const TWallpaperGenerator& generator, TGeneratorImage which, const char* layer,
                                     const char* name) {
  const TLayerImage image = generator.LayerImage(which);
  if (!image.Held()) throw std::logic_error(std::string(layer) + ": the image " + name + " is missing");
  return image;
}

// The canvas texture, which must cover the frame.
const TPixmap& RequireCanvas(const TWallpaperGenerator& generator);

}  // namespace dayarc
