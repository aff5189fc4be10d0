/*
 * Turns a pixmap into PNG bytes in memory and puts bytes on disk so that a reader of the target
 * path does not meet a half-written file. The two steps are independent: the encoder touches no
 * file, and the writer takes any bytes. Both report failure by throwing std::runtime_error.
 */
#include "tools/render/png_file.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "image/pixel_convert.h"
#include "platform/files.h"

namespace dayarc::render_tool {

std::vector<uint8_t> EncodePng(const TPixmap& image) {
  const auto stride = static_cast<std::size_t>(image.width) * 3;
  std::vector<uint8_t> rgb(stride * static_cast<std::size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y) {
    // Goes row by row through PixelPtr, so the rows of the source need not be adjacent in memory,
    // while those of rgb are packed without padding.
    ConvertPixels(image.PixelPtr(0, y), image.format, rgb.data() + stride * static_cast<std::size_t>(y), FORMAT_RGB,
                  image.width);
  }

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  const auto row_stride = static_cast<png_int_32>(stride);
  // With no buffer given, libpng only reports the size needed; the second call does the writing.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), row_stride, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    throw std::runtime_error("PNG encoding failed: " + message);
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, rgb.data(), row_stride, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    throw std::runtime_error("PNG encoding failed: " + message);
  }
  // The second call sets size to the bytes really written.
  bytes.resize(size);
  return bytes;
}

void WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The clock is mixed in because random_device may be deterministic on some systems, which would
  // repeat the same names.
  std::mt19937_64 random(std::random_device{}() ^
                         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string temporary;
  int fd = -1;
  // A name that cannot be created is replaced by a fresh one, up to 16 times.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".%016llx.tmp", static_cast<unsigned long long>(random()));
    temporary = path + suffix;
    fd = platform::CreateNewFile(temporary);
  }
  if (fd < 0) throw std::runtime_error("cannot create a file beside " + path);

  const uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  bool complete = true;
  // A write may take only part of the data, so the loop continues from where it stopped; zero
  // bytes written counts as failure.
  while (left > 0 && complete) {
    const std::size_t written = platform::WriteToFile(fd, data, left);
    complete = written > 0;
    data += written;
    left -= written;
  }
  // Closed before the replacement, and its result counts, since a write error may show only on
  // closing.
  const bool closed = platform::CloseFile(fd);
  if (!complete || !closed || !platform::ReplaceFile(temporary, path)) {
    platform::DeleteFile(temporary);
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace dayarc::render_tool
