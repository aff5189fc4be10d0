// Decoding PNG (libpng) and JPEG (libjpeg) byte blocks into pixmaps, and
// LoadPixmap, which does so for a built-in resource.
#pragma once

#include <string_view>

#include "image/pixmap.h"
#include "image/resource_store.h"
#include "image/stream_check.h"

namespace dayarc {

// 16-bit samples are reduced to 8 bits; palettes, grey levels below 8 bits
// and transparency chunks are expanded. RGBA gives FORMAT_RGBA, RGB
// FORMAT_RGB, grey FORMAT_GREY, grey with alpha FORMAT_RGBA with the level in
// red, green and blue. Throws std::runtime_error naming what failed.
PPixmap DecodePng(TResourceBytes bytes, TStreamCheck check = TStreamCheck::Verify);

// Three components give FORMAT_RGB, one gives FORMAT_GREY. Throws
// std::runtime_error naming what failed.
PPixmap DecodeJpeg(TResourceBytes bytes);

// Decodes the built-in resource of that name, PNG or JPEG by its signature;
// the check of a compressed stream is left out for a block from the build.
// Throws std::runtime_error when there is no such resource or it does not
// decode.
PPixmap LoadPixmap(std::string_view name);

}  // namespace dayarc
