#include "app/bitmap_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "image/pixel_convert.h"
#include "platform/files.h"
#include "platform/process.h"

namespace dayarc {
namespace {

constexpr int kHeaderSize = BITMAP_HEADER_SIZE;
constexpr int kPixelsPerMetre = 2835;  // 72 dots per inch
constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

std::array<uint8_t, kHeaderSize> BitmapHeaders(int32_t width, int32_t height) {
  const auto image_size = static_cast<uint32_t>(BitmapStride(width) * height);
  std::array<uint8_t, kHeaderSize> h{};
  h[0] = 'B';
  h[1] = 'M';
  PutLe32(&h[2], kHeaderSize + image_size);
  PutLe32(&h[6], 0);
  PutLe32(&h[10], kHeaderSize);
  PutLe32(&h[14], 40);
  PutLe32(&h[18], static_cast<uint32_t>(width));
  PutLe32(&h[22], static_cast<uint32_t>(height));
  PutLe16(&h[26], 1);
  PutLe16(&h[28], 24);
  PutLe32(&h[30], 0);
  PutLe32(&h[34], image_size);
  PutLe32(&h[38], kPixelsPerMetre);
  PutLe32(&h[42], kPixelsPerMetre);
  PutLe32(&h[46], 0);
  PutLe32(&h[50], 0);
  return h;
}

// A name beside path that nobody else is likely to pick; creation is
// exclusive, so a clash only costs another try.
std::string TemporaryNameFor(const std::string& path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  static const uint64_t seed = std::random_device{}() ^
                               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[40];
  std::snprintf(suffix, sizeof(suffix), ".%08llx%04x%02x.tmp",
                static_cast<unsigned long long>(seed & 0xFFFFFFFFull), counter++ & 0xFFFFu, attempt & 0xFFu);
  return path + suffix;
}

class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& target) : target_(target) {
    for (unsigned attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      name_ = TemporaryNameFor(target, attempt);
      fd_ = platform::CreateNewFile(name_);
      // The temporary name changes with every try; the message names the
      // file it is for, so that the same failure reads the same each time.
      if (fd_ < 0) problem_ = "cannot create a new file for " + target + ": " + platform::LastErrorText();
    }
  }
  ~TTemporaryFile() { Discard(); }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Problem() const { return problem_; }

  // Stores all of data; a write may store less than asked and the rest is
  // written again, but one that stores nothing is the end.
  void WriteAll(const uint8_t* data, std::size_t size) {
    while (size > 0) {
      const std::size_t written = platform::WriteToFile(fd_, data, size);
      if (written == 0) throw TStreamWriteError(target_ + ": " + platform::LastErrorText());
      data += written;
      size -= written;
    }
  }

  // The same for the bytes of every span in order (none of them empty).
  void WriteAll(std::vector<platform::TWriteSpan> spans) {
    std::size_t next = 0;
    while (next < spans.size()) {
      std::size_t written = platform::WriteSpansToFile(fd_, &spans[next], spans.size() - next);
      if (written == 0) throw TStreamWriteError(target_ + ": " + platform::LastErrorText());
      while (written > 0) {
        platform::TWriteSpan& span = spans[next];
        if (written >= span.Size) {
          written -= span.Size;
          ++next;
        } else {
          span.Data = static_cast<const uint8_t*>(span.Data) + written;
          span.Size -= written;
          written = 0;
        }
      }
    }
  }

  // "" when the file is in place, else why not.
  std::string CommitAs(const std::string& target) {
    const int fd = fd_;
    fd_ = -1;
    // A close that fails may have lost data that write accepted.
    if (!platform::CloseFile(fd)) {
      const std::string reason = platform::LastErrorText();
      platform::DeleteFile(name_);
      throw TStreamWriteError(target_ + ": " + reason);
    }
    if (platform::ReplaceFile(name_, target)) return std::string();
    const std::string problem = "cannot replace " + target + ": " + platform::LastErrorText();
    platform::DeleteFile(name_);
    return problem;
  }

 private:
  void Discard() {
    if (fd_ < 0) return;
    platform::CloseFile(fd_);
    fd_ = -1;
    platform::DeleteFile(name_);
  }

  std::string target_;
  std::string name_;
  std::string problem_;
  int fd_ = -1;
};

}  // namespace

namespace {

// The rows of an image in memory, converted from its own format.
class TImageRows final : public TBitmapRows {
 public:
  explicit TImageRows(const TPixmap& image) : image_(image) {}
  int32_t Width() const override { return image_.width; }
  int32_t Height() const override { return image_.height; }
  void RowBgr(int32_t y, uint8_t* out) const override {
    ConvertPixels(image_.PixelPtr(0, y), image_.format, out, FORMAT_BGR, image_.width);
  }
  const uint8_t* StoredBgrRow(int32_t y) const override {
    return image_.format == FORMAT_BGR ? image_.PixelPtr(0, y) : nullptr;
  }

 private:
  const TPixmap& image_;
};

// One attempt: "" when the frame is in place, else why not.
std::string WriteFrame(const TBitmapRows& rows, const std::string& path) {
  TTemporaryFile file(path);
  if (!file.IsOpen()) return file.Problem();

  // The headers and as many rows as fit in a buffer of bounded size go out
  // in one write: a 1080p frame takes a handful of writes instead of one per
  // row, and the buffer stays small beside the frame.
  const int32_t width = rows.Width();
  const int32_t height = rows.Height();
  const auto stride = static_cast<std::size_t>(BitmapStride(width));
  const std::size_t pixel_bytes = static_cast<std::size_t>(width) * 3;
  const std::array<uint8_t, kHeaderSize> headers = BitmapHeaders(width, height);
  if (width > 0 && height > 0 && rows.StoredBgrRow(0) != nullptr) {
    // Rows already in the file's form go out from where they are, with the
    // padding from a block of zeros, in as few writes as the system allows.
    static constexpr uint8_t kZeros[4] = {};
    std::vector<platform::TWriteSpan> spans;
    spans.reserve(1 + 2 * static_cast<std::size_t>(height));
    spans.push_back({headers.data(), headers.size()});
    for (int32_t y = height - 1; y >= 0; --y) {
      spans.push_back({rows.StoredBgrRow(y), pixel_bytes});
      if (stride > pixel_bytes) spans.push_back({kZeros, stride - pixel_bytes});
    }
    file.WriteAll(std::move(spans));
    return file.CommitAs(path);
  }
  const std::size_t rows_per_write = std::max<std::size_t>(1, (kWriteBufferBytes - kHeaderSize) / stride);
  const std::size_t buffered_rows = std::min<std::size_t>(rows_per_write, static_cast<std::size_t>(height));
  std::vector<uint8_t> buffer(kHeaderSize + buffered_rows * stride, 0);
  std::copy(headers.begin(), headers.end(), buffer.begin());
  std::size_t used = kHeaderSize;
  for (int32_t y = height - 1; y >= 0; --y) {
    if (used + stride > buffer.size()) {
      file.WriteAll(buffer.data(), used);
      used = 0;
    }
    rows.RowBgr(y, buffer.data() + used);
    // After the first write the rows sit at other places in the buffer, so
    // the padding is set for every row.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(used + pixel_bytes),
              buffer.begin() + static_cast<std::ptrdiff_t>(used + stride), uint8_t{0});
    used += stride;
  }
  file.WriteAll(buffer.data(), used);
  return file.CommitAs(path);
}

}  // namespace

void SaveBitmap(const TPixmap& image, const std::string& path, std::string* problem) {
  SaveBitmap(TImageRows(image), path, problem);
}

void SaveBitmap(const TBitmapRows& rows, const std::string& path, std::string* problem) {
  std::string outcome;
  try {
    outcome = WriteFrame(rows, path);
  } catch (const TStreamWriteError&) {
    // The new frame is written beside the old one, so a disk with room for
    // one frame but not two fills up. Without the old frame there may be
    // room; and if there is not, the error ends the program, whose exit
    // path deletes the file anyway.
    if (!platform::DeleteFile(path)) throw;
    outcome = WriteFrame(rows, path);
  }
  if (problem) *problem = std::move(outcome);
}

}  // namespace dayarc
