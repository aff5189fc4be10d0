#include "render/wallpaper_generator.h"

namespace dayarc {

// FIXME: the layers are not painted yet; a frame is only cleared.
int TWallpaperGenerator::Generate() {
  Wallpaper->ClearPixels(0);
  return 0;
}

}  // namespace dayarc
