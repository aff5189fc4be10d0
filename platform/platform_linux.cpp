// Linux side of the system seam: the process and file services, and the
// desktop bindings (X11 root window, GNOME settings, or none).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/bitmap_reader.h"
#include "platform/platform.h"
#include "platform/platform_linux.h"

extern char** environ;

namespace dayarc::platform {

std::string TemporaryDirectoryVariable() {
  const char* value = std::getenv("TMPDIR");
  if (value && *value) return value;
  return "/tmp";
}

std::string ProgramFilePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}

bool SetWorkingDirectory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(path.c_str(), mode);
  // Only regular files are read: a FIFO or device planted at a path we read
  // (the shared /tmp) must not block the program or feed it for ever.
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

int CreateNewFile(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::size_t WriteToFile(int fd, const void* data, std::size_t size) {
  for (;;) {
    const ssize_t written = write(fd, data, size);
    if (written >= 0) return static_cast<std::size_t>(written);
    if (errno != EINTR) return 0;
  }
}

bool CloseFile(int fd) { return close(fd) == 0; }

bool ReplaceFile(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool DeleteFile(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  // Write permission on the directory is what unlink needs on POSIX; the
  // file's own mode does not matter, so there is nothing to make writable.
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

namespace linux_desktop {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::optional<unsigned long> ParseHexWord(std::string_view text) {
  if (!text.starts_with("0x") || text.size() < 3 || text.size() > 2 + 2 * sizeof(unsigned long)) return std::nullopt;
  unsigned long value = 0;
  for (const char c : text.substr(2)) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<unsigned long>(digit);
  }
  return value;
}

constexpr std::string_view kFrameLinkPrefixes[2] = {".dayarc-1-", ".dayarc-2-"};

}  // namespace

bool NamesGnome(std::string_view current_desktop) {
  while (true) {
    const std::size_t colon = current_desktop.find(':');
    if (EqualsIgnoringCase(current_desktop.substr(0, colon), "gnome")) return true;
    if (colon == std::string_view::npos) return false;
    current_desktop.remove_prefix(colon + 1);
  }
}

TDesktopKind ChooseDesktopKind(const char* display, const char* current_desktop) {
  if (current_desktop && NamesGnome(current_desktop)) return TDesktopKind::Gnome;
  if (display && *display) return TDesktopKind::X11;
  return TDesktopKind::Plain;
}

std::string FileUri(std::string_view absolute_path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : absolute_path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

std::optional<std::string> FilePathFromUri(std::string_view uri) {
  if (uri.size() < 7 || !EqualsIgnoringCase(uri.substr(0, 7), "file://")) return std::nullopt;
  uri.remove_prefix(7);
  if (uri.size() >= 9 && EqualsIgnoringCase(uri.substr(0, 9), "localhost")) uri.remove_prefix(9);
  // Another host, or a query or fragment, names no local file.
  if (!uri.starts_with('/') || uri.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    if (i + 2 >= uri.size()) return std::nullopt;
    const int high = HexValue(uri[i + 1]);
    const int low = HexValue(uri[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return path;
}

std::string QuoteGVariantString(std::string_view value) {
  std::string text = "'";
  for (const char c : value) {
    switch (c) {
      case '\'': text += "\\'"; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '\r': text += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          static constexpr char kHex[] = "0123456789abcdef";
          text += "\\u00";
          text += kHex[static_cast<unsigned char>(c) >> 4];
          text += kHex[c & 0xF];
        } else {
          text += c;
        }
    }
  }
  text += '\'';
  return text;
}

std::optional<std::string> ParseGVariantString(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const char quote = text.front();
  if ((quote != '\'' && quote != '"') || text.back() != quote) return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::string value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == quote) return std::nullopt;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    const char e = text[i];
    if (e == 'u' || e == 'U') {
      const std::size_t digits = e == 'u' ? 4 : 8;
      if (i + digits >= text.size()) return std::nullopt;
      uint32_t code = 0;
      for (std::size_t k = 1; k <= digits; ++k) {
        const int digit = HexValue(text[i + k]);
        if (digit < 0) return std::nullopt;
        code = code << 4 | static_cast<uint32_t>(digit);
      }
      if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
      AppendUtf8(value, code);
      i += digits;
      continue;
    }
    switch (e) {
      case 'a': value += '\a'; break;
      case 'b': value += '\b'; break;
      case 'f': value += '\f'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      case 'v': value += '\v'; break;
      default: value += e;
    }
  }
  return value;
}

std::string FrameLinkPath(std::string_view wallpaper_file, int slot) {
  const std::size_t slash = wallpaper_file.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string path(wallpaper_file.substr(0, name_start));
  path += kFrameLinkPrefixes[slot & 1];
  path += wallpaper_file.substr(name_start);
  return path;
}

std::optional<std::string> WallpaperFileOfFrameLink(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = path.substr(name_start);
  for (const std::string_view prefix : kFrameLinkPrefixes) {
    if (name.size() > prefix.size() && name.starts_with(prefix)) {
      return std::string(path.substr(0, name_start)) + std::string(name.substr(prefix.size()));
    }
  }
  return std::nullopt;
}

std::string FormatX11PixmapToken(const TX11RootPixmaps& pixmaps) {
  char text[64];
  std::snprintf(text, sizeof(text), "0x%lx,0x%lx", pixmaps.RootPixmap, pixmaps.EsetrootPixmap);
  return std::string(X11_PIXMAP_PREFIX) + text;
}

std::optional<TX11RootPixmaps> ParseX11PixmapToken(std::string_view token) {
  if (!token.starts_with(X11_PIXMAP_PREFIX)) return std::nullopt;
  token.remove_prefix(X11_PIXMAP_PREFIX.size());
  const std::size_t comma = token.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<unsigned long> root = ParseHexWord(token.substr(0, comma));
  const std::optional<unsigned long> esetroot = ParseHexWord(token.substr(comma + 1));
  if (!root || !esetroot || *root == 0) return std::nullopt;
  return TX11RootPixmaps{*root, *esetroot};
}

std::string FormatGnomeToken(const TGnomeBackground& background) {
  return std::string(GNOME_SAVED_PREFIX) + background.PictureUri + '\n' + background.PictureUriDark + '\n' +
         background.PictureOptions;
}

std::optional<TGnomeBackground> ParseGnomeToken(std::string_view token) {
  if (!token.starts_with(GNOME_SAVED_PREFIX)) return std::nullopt;
  token.remove_prefix(GNOME_SAVED_PREFIX.size());
  const std::size_t first = token.find('\n');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = token.find('\n', first + 1);
  if (second == std::string_view::npos || token.find('\n', second + 1) != std::string_view::npos) return std::nullopt;
  return TGnomeBackground{std::string(token.substr(0, first)), std::string(token.substr(first + 1, second - first - 1)),
                          std::string(token.substr(second + 1))};
}

int RunCommand(const std::vector<std::string>& argv, std::string* output, int timeout_ms) {
  if (output) output->clear();
  if (argv.empty()) return -1;
  int pipe_fds[2] = {-1, -1};
  if (output && pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output) close(pipe_fds[1]);
  if (spawned != 0) {
    if (output) close(pipe_fds[0]);
    return -1;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto remaining_ms = [&]() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  };
  bool timed_out = false;

  if (output) {
    // Read to the end, so that the child never blocks on a full pipe; what
    // goes beyond the limit is drained and dropped.
    constexpr std::size_t kOutputLimit = 1 << 16;
    char buffer[4096];
    for (;;) {
      pollfd ready{pipe_fds[0], POLLIN, 0};
      const int polled = poll(&ready, 1, remaining_ms());
      if (polled == 0) {
        timed_out = true;
        break;
      }
      if (polled < 0) {
        if (errno == EINTR) continue;
        break;
      }
      const ssize_t got = read(pipe_fds[0], buffer, sizeof(buffer));
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        break;
      }
      const std::size_t room = kOutputLimit - std::min(kOutputLimit, output->size());
      output->append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
    close(pipe_fds[0]);
  }

  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (timed_out || remaining_ms() == 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    const timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SleepMilliseconds(int32_t delay_ms) {
  if (delay_ms <= 0) return;
  timespec remaining{delay_ms / 1000, static_cast<long>(delay_ms % 1000) * 1000000L};
  clockid_t clock = CLOCK_BOOTTIME;
  for (;;) {
    const int result = clock_nanosleep(clock, 0, &remaining, &remaining);
    if (result == 0) return;
    if (result == EINTR) continue;
    if (clock == CLOCK_MONOTONIC) return;
    clock = CLOCK_MONOTONIC;
  }
}

namespace {

constexpr TScreenSize kFallbackScreen{1920, 1080};

// Xlib reports protocol errors through one handler for the whole process;
// the bindings look at the last one after a round trip.
int last_x_error = Success;
// Once the server is gone Xlib ends the process with exit(); the exit
// handler then must not touch the connection again.
bool x_connection_lost = false;

int RecordXError(Display*, XErrorEvent* event) {
  last_x_error = event->error_code;
  return 0;
}

// Xlib ends the process when this returns; ending it here instead says why
// and takes the program's own error path (status -1, the exit handler runs
// and, knowing the connection is gone, leaves X alone).
int NoteXConnectionLost(Display*) {
  x_connection_lost = true;
  std::fputs("Lost the connection to the X server\n", stderr);
  std::exit(-1);
}

void InstallXErrorHandlers() {
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(NoteXConnectionLost);
}

// The primary RandR output's size where there is one, else the default
// screen's.
TScreenSize X11PrimaryScreenSize(Display* display) {
  const Window root = DefaultRootWindow(display);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  TScreenSize size;
  if (XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 3))) {
    const RROutput primary = XRRGetOutputPrimary(display, root);
    XRRScreenResources* resources = primary != None ? XRRGetScreenResourcesCurrent(display, root) : nullptr;
    if (resources) {
      if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary)) {
        if (output->crtc != None) {
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
            size = {static_cast<int32_t>(crtc->width), static_cast<int32_t>(crtc->height)};
            XRRFreeCrtcInfo(crtc);
          }
        }
        XRRFreeOutputInfo(output);
      }
      XRRFreeScreenResources(resources);
    }
  }
  if (size.Width <= 0 || size.Height <= 0) {
    const int screen = DefaultScreen(display);
    size = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
  }
  if (size.Width <= 0 || size.Height <= 0) size = kFallbackScreen;
  return size;
}

// Turns 8-bit channels into the bits of a TrueColor visual's masks.
struct TChannelTables {
  std::array<uint32_t, 256> Red{};
  std::array<uint32_t, 256> Green{};
  std::array<uint32_t, 256> Blue{};
};

bool FillChannelTable(unsigned long mask, std::array<uint32_t, 256>& table) {
  if (mask == 0 || mask > 0xFFFFFFFFul) return false;
  const auto word = static_cast<uint32_t>(mask);
  const int shift = std::countr_zero(word);
  const int bits = std::popcount(word);
  if (bits > 16 || (word >> shift) != (1u << bits) - 1) return false;
  const uint32_t top = (1u << bits) - 1;
  for (uint32_t c = 0; c < 256; ++c) table[c] = (c * top + 127) / 255 << shift;
  return true;
}

template <int kBytes, bool kMostSignificantFirst>
void PackRows(const TPixmap& image, XImage& target, const TChannelTables& tables) {
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* source = image.PixelPtr(0, y);
    auto* out = reinterpret_cast<uint8_t*>(target.data) + static_cast<std::ptrdiff_t>(y) * target.bytes_per_line;
    for (int32_t x = 0; x < image.width; ++x, source += 3, out += kBytes) {
      const uint32_t pixel = tables.Blue[source[0]] | tables.Green[source[1]] | tables.Red[source[2]];
      for (int i = 0; i < kBytes; ++i) {
        const int byte = kMostSignificantFirst ? kBytes - 1 - i : i;
        out[i] = static_cast<uint8_t>(pixel >> (8 * byte));
      }
    }
  }
}

// The tables of a visual with fixed colour masks; nullopt for a palette.
std::optional<TChannelTables> ChannelTablesFor(const Visual* visual) {
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) return std::nullopt;
  TChannelTables tables;
  if (!FillChannelTable(visual->red_mask, tables.Red) || !FillChannelTable(visual->green_mask, tables.Green) ||
      !FillChannelTable(visual->blue_mask, tables.Blue)) {
    return std::nullopt;
  }
  return tables;
}

// The top and bottom rows of a BGR image as pixel values of the visual:
// enough to tell a pixmap that still holds the image from any other.
std::vector<uint32_t> EdgeRows(const TPixmap& image, const TChannelTables& tables) {
  std::vector<uint32_t> rows;
  rows.reserve(2 * static_cast<std::size_t>(image.width));
  for (const int32_t y : {0, image.height - 1}) {
    const uint8_t* source = image.PixelPtr(0, y);
    for (int32_t x = 0; x < image.width; ++x, source += 3) {
      rows.push_back(tables.Blue[source[0]] | tables.Green[source[1]] | tables.Red[source[2]]);
    }
  }
  return rows;
}

// The BGR image in the server's pixel layout for the visual; nullptr for a
// visual without fixed colour masks (a palette).
XImage* PackImage(Display* display, Visual* visual, int depth, const TPixmap& image) {
  const std::optional<TChannelTables> found = ChannelTablesFor(visual);
  if (!found) return nullptr;
  const TChannelTables& tables = *found;
  XImage* target = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), 32, 0);
  if (!target) return nullptr;
  target->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(target->bytes_per_line) * image.height));
  if (!target->data) {
    XDestroyImage(target);
    return nullptr;
  }
  const bool msb = target->byte_order == MSBFirst;
  switch (target->bits_per_pixel) {
    case 32: msb ? PackRows<4, true>(image, *target, tables) : PackRows<4, false>(image, *target, tables); break;
    case 24: msb ? PackRows<3, true>(image, *target, tables) : PackRows<3, false>(image, *target, tables); break;
    case 16: msb ? PackRows<2, true>(image, *target, tables) : PackRows<2, false>(image, *target, tables); break;
    default: XDestroyImage(target); return nullptr;
  }
  return target;
}

class TNoDesktop final : public TDesktop {
 public:
  explicit TNoDesktop(TScreenSize screen = kFallbackScreen) : screen_(screen) {}
  TScreenSize PrimaryScreenSize() override { return screen_; }
  void SetDesktopWallpaper(const std::string&) override {}
  std::string GetDesktopWallpaper() override { return std::string(); }
  std::string NeutralWallpaper() override { return std::string(); }
  void PollMessages() override {}
  void Sleep(int32_t delay_ms) override { SleepMilliseconds(delay_ms); }

 private:
  TScreenSize screen_;
};

// The root window's background. A frame is drawn into a pixmap made on a
// connection of its own that is closed with RetainPermanent, the way
// Esetroot does, so the picture outlives a killed process; once the next
// one is shown the frame's pixmap is freed with XKillClient (ExpiredPixmap
// says when that is safe). A pixmap that is not ours, such as the user's to
// be given back at exit, is never freed.
class TX11Desktop final : public TDesktop {
 public:
  explicit TX11Desktop(Display* display)
      : display_(display),
        root_(DefaultRootWindow(display)),
        root_pixmap_atom_(XInternAtom(display, "_XROOTPMAP_ID", False)),
        esetroot_atom_(XInternAtom(display, "ESETROOT_PMAP_ID", False)),
        own_pixmap_atom_(XInternAtom(display, "_DAYARC_PMAP_ID", False)),
        own_file_atom_(XInternAtom(display, "_DAYARC_WALLPAPER", False)),
        utf8_atom_(XInternAtom(display, "UTF8_STRING", False)) {}

  ~TX11Desktop() override {
    if (!x_connection_lost) XCloseDisplay(display_);
  }

  TScreenSize PrimaryScreenSize() override { return X11PrimaryScreenSize(display_); }

  void SetDesktopWallpaper(const std::string& value) override {
    if (x_connection_lost) return;
    if (value.empty() || value == X11_DEFAULT_BACKGROUND) {
      Show(None, None, nullptr);
      return;
    }
    if (const std::optional<TX11RootPixmaps> saved = ParseX11PixmapToken(value)) {
      // A pixmap that has gone since the start cannot be shown again.
      if (PixmapFitsRoot(saved->RootPixmap)) {
        Show(saved->RootPixmap, saved->EsetrootPixmap, nullptr);
      } else {
        Show(None, None, nullptr);
      }
      return;
    }
    const PPixmap image = LoadBitmap(value);
    if (!image) return;
    const Pixmap pixmap = CreateRetainedPixmap(*image);
    if (pixmap == None) return;
    Show(pixmap, pixmap, &value);
    shown_rows_ = EdgeRowsOnThisServer(*image);
  }

  std::string GetDesktopWallpaper() override {
    if (x_connection_lost) return std::string();
    const std::optional<unsigned long> root_pixmap = ReadPixmapProperty(root_pixmap_atom_);
    if (!root_pixmap || *root_pixmap == None) return std::string(X11_DEFAULT_BACKGROUND);
    // Our own picture, left by a run that was killed: say which file it was.
    if (ReadPixmapProperty(own_pixmap_atom_) == root_pixmap) {
      std::string file = ReadTextProperty(own_file_atom_);
      if (!file.empty()) {
        // Its last frame is still in the file, unless that has gone.
        if (const PPixmap frame = LoadBitmap(file)) {
          leftover_ = *root_pixmap;
          leftover_rows_ = EdgeRowsOnThisServer(*frame);
        }
        return file;
      }
    }
    if (!PixmapFitsRoot(*root_pixmap)) return std::string(X11_DEFAULT_BACKGROUND);
    return FormatX11PixmapToken({*root_pixmap, ReadPixmapProperty(esetroot_atom_).value_or(None)});
  }

  std::string NeutralWallpaper() override { return std::string(X11_DEFAULT_BACKGROUND); }

  void PollMessages() override {
    if (x_connection_lost) return;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  void Sleep(int32_t delay_ms) override { SleepMilliseconds(delay_ms); }

 private:
  // Makes pixmap the root's background (None: the server's default one) and
  // publishes it. own_file is set for a frame of ours.
  void Show(Pixmap pixmap, Pixmap esetroot, const std::string* own_file) {
    const Pixmap expired = ExpiredPixmap();
    XSetWindowBackgroundPixmap(display_, root_, pixmap);
    XClearWindow(display_, root_);
    WritePixmapProperty(root_pixmap_atom_, pixmap);
    WritePixmapProperty(esetroot_atom_, esetroot);
    if (own_file) {
      WritePixmapProperty(own_pixmap_atom_, pixmap);
      XChangeProperty(display_, root_, own_file_atom_, utf8_atom_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(own_file->data()), static_cast<int>(own_file->size()));
    } else {
      XDeleteProperty(display_, root_, own_pixmap_atom_);
      XDeleteProperty(display_, root_, own_file_atom_);
    }
    shown_ = own_file ? pixmap : None;
    leftover_ = None;
    // The window holds its own reference to its background, so a pixmap
    // that is no longer named anywhere can go.
    if (expired != None && expired != pixmap) XKillClient(display_, expired);
    XSync(display_, False);
  }

  // Our pixmap that the root shows now (this run's frame, or one a killed
  // run left), when it may be freed. XKillClient ends whichever client owns
  // an id, and once another program has set the root and freed ours the
  // server gives that id to the next client that connects. So only while
  // both properties name it, the Esetroot sign that the next setter may free
  // it, and while it still holds the picture we know it by.
  Pixmap ExpiredPixmap() {
    const std::optional<unsigned long> named = ReadPixmapProperty(root_pixmap_atom_);
    if (!named || *named == None || ReadPixmapProperty(esetroot_atom_) != named) return None;
    if (*named == shown_ && PixmapHolds(shown_, shown_rows_)) return shown_;
    if (*named == leftover_ && PixmapHolds(leftover_, leftover_rows_)) return leftover_;
    return None;
  }

  // Whether pixmap has the size and the edge rows (EdgeRows) given.
  bool PixmapHolds(Pixmap pixmap, const std::vector<uint32_t>& rows) {
    const std::optional<TPixmapGeometry> geometry = PixmapGeometry(pixmap);
    if (!geometry || rows.size() != 2 * static_cast<std::size_t>(geometry->Width) || geometry->Height == 0) {
      return false;
    }
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    const unsigned long mask = visual->red_mask | visual->green_mask | visual->blue_mask;
    std::size_t i = 0;
    for (const unsigned y : {0u, geometry->Height - 1}) {
      last_x_error = Success;
      XImage* row = XGetImage(display_, pixmap, 0, static_cast<int>(y), geometry->Width, 1, AllPlanes, ZPixmap);
      if (!row) return false;
      bool same = last_x_error == Success;
      for (unsigned x = 0; same && x < geometry->Width; ++x, ++i) {
        same = (XGetPixel(row, static_cast<int>(x), 0) & mask) == rows[i];
      }
      XDestroyImage(row);
      if (!same) return false;
    }
    return true;
  }

  void WritePixmapProperty(Atom property, Pixmap pixmap) {
    if (pixmap == None) {
      XDeleteProperty(display_, root_, property);
      return;
    }
    const unsigned long value = pixmap;
    XChangeProperty(display_, root_, property, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }

  std::optional<unsigned long> ReadPixmapProperty(Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display_, root_, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_PIXMAP && format == 32 && count == 1) {
      // Format 32 arrives as an array of long, whatever the size of long.
      value = *reinterpret_cast<const unsigned long*>(data);
    }
    if (data) XFree(data);
    return value;
  }

  std::string ReadTextProperty(Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display_, root_, property, 0, 4096, False, utf8_atom_, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == utf8_atom_ && format == 8 && after == 0) {
      value.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return value;
  }

  struct TPixmapGeometry {
    unsigned Width = 0;
    unsigned Height = 0;
    unsigned Depth = 0;
  };

  std::optional<TPixmapGeometry> PixmapGeometry(unsigned long pixmap) {
    last_x_error = Success;
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned border = 0;
    TPixmapGeometry geometry;
    const Status found =
        XGetGeometry(display_, pixmap, &root, &x, &y, &geometry.Width, &geometry.Height, &border, &geometry.Depth);
    if (!found || last_x_error != Success) return std::nullopt;
    return geometry;
  }

  std::vector<uint32_t> EdgeRowsOnThisServer(const TPixmap& image) {
    const std::optional<TChannelTables> tables = ChannelTablesFor(DefaultVisual(display_, DefaultScreen(display_)));
    return tables ? EdgeRows(image, *tables) : std::vector<uint32_t>();
  }

  // Whether pixmap exists and can be the root's background.
  bool PixmapFitsRoot(unsigned long pixmap) {
    const std::optional<TPixmapGeometry> geometry = PixmapGeometry(pixmap);
    return geometry && static_cast<int>(geometry->Depth) == DefaultDepth(display_, DefaultScreen(display_));
  }

  // The image in a new pixmap that stays on the server after we are gone;
  // None when it could not be made.
  Pixmap CreateRetainedPixmap(const TPixmap& image) {
    Display* display = XOpenDisplay(DisplayString(display_));
    if (!display) return None;
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    XImage* packed = PackImage(display, DefaultVisual(display, screen), depth, image);
    if (!packed) {
      XCloseDisplay(display);
      return None;
    }
    last_x_error = Success;
    const Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), static_cast<unsigned>(image.width),
                                        static_cast<unsigned>(image.height), static_cast<unsigned>(depth));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, packed, 0, 0, 0, 0, static_cast<unsigned>(image.width),
              static_cast<unsigned>(image.height));
    XFreeGC(display, gc);
    XDestroyImage(packed);
    XSync(display, False);
    if (last_x_error != Success || x_connection_lost) {
      // Closing in the default mode frees whatever was made.
      XCloseDisplay(display);
      return None;
    }
    XSetCloseDownMode(display, RetainPermanent);
    XCloseDisplay(display);
    return pixmap;
  }

  Display* display_;
  Window root_;
  Atom root_pixmap_atom_;
  Atom esetroot_atom_;
  Atom own_pixmap_atom_;
  Atom own_file_atom_;
  Atom utf8_atom_;
  // Our retained pixmap that the root shows now.
  Pixmap shown_ = None;
  std::vector<uint32_t> shown_rows_;
  // The retained pixmap of a killed run, found on the root at the start.
  Pixmap leftover_ = None;
  std::vector<uint32_t> leftover_rows_;
};

constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";
constexpr std::array<const char*, 3> kBackgroundKeys = {"picture-options", "picture-uri", "picture-uri-dark"};

// One line of gsettings output; "" when there is not exactly one.
std::string ReadGnomeKey(const char* key) {
  std::string output;
  if (RunCommand({"gsettings", "get", kBackgroundSchema, key}, &output) != 0) return std::string();
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  if (output.find('\n') != std::string::npos) return std::string();
  return output;
}

void WriteGnomeKey(const char* key, const std::string& gvariant_text) {
  if (gvariant_text.empty()) return;
  RunCommand({"gsettings", "set", kBackgroundSchema, key, gvariant_text}, nullptr);
}

std::string AbsolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof(buffer))) return path;
  std::string absolute = buffer;
  if (!absolute.ends_with('/')) absolute += '/';
  return absolute + path;
}

// org.gnome.desktop.background through gsettings. Each frame is set as a
// fresh hard link of the bitmap file (FrameLinkPath), because GNOME keeps a
// picture it has loaded under its URI; the link of the frame before is
// removed once the new one is set, and both go when the wallpaper is handed
// back.
class TGnomeDesktop final : public TDesktop {
 public:
  explicit TGnomeDesktop(TScreenSize screen) : screen_(screen) {}

  TScreenSize PrimaryScreenSize() override { return screen_; }

  void SetDesktopWallpaper(const std::string& value) override {
    if (value.empty() || value == GNOME_DEFAULT_BACKGROUND) {
      for (const char* key : kBackgroundKeys) RunCommand({"gsettings", "reset", kBackgroundSchema, key}, nullptr);
      RemoveFrameLinks(-1);
      return;
    }
    if (const std::optional<TGnomeBackground> saved = ParseGnomeToken(value)) {
      WriteGnomeKey("picture-options", saved->PictureOptions);
      WriteGnomeKey("picture-uri", saved->PictureUri);
      WriteGnomeKey("picture-uri-dark", saved->PictureUriDark);
      RemoveFrameLinks(-1);
      return;
    }
    ShowFile(AbsolutePath(value));
  }

  std::string GetDesktopWallpaper() override {
    const std::string uri_text = ReadGnomeKey("picture-uri");
    if (uri_text.empty()) return std::string();
    if (const std::optional<std::string> uri = ParseGVariantString(uri_text)) {
      if (const std::optional<std::string> path = FilePathFromUri(*uri)) {
        // A frame link of ours, left by a run that was killed.
        if (std::optional<std::string> file = WallpaperFileOfFrameLink(*path)) {
          links_of_ = *file;
          return *file;
        }
      }
    }
    return FormatGnomeToken({uri_text, ReadGnomeKey("picture-uri-dark"), ReadGnomeKey("picture-options")});
  }

  std::string NeutralWallpaper() override { return std::string(GNOME_DEFAULT_BACKGROUND); }
  void PollMessages() override {}
  void Sleep(int32_t delay_ms) override { SleepMilliseconds(delay_ms); }

 private:
  void ShowFile(const std::string& file) {
    if (file != links_of_) {
      RemoveFrameLinks(-1);
      links_of_ = file;
    }
    const std::string link_path = FrameLinkPath(file, next_slot_);
    unlink(link_path.c_str());
    std::string shown = file;
    int used_slot = -1;
    // Where no link can be made the file is set by its own name: the first
    // frame shows, later ones may wait for GNOME to notice the change.
    if (link(file.c_str(), link_path.c_str()) == 0) {
      shown = link_path;
      used_slot = next_slot_;
      next_slot_ ^= 1;
    }
    const std::string uri = QuoteGVariantString(FileUri(shown));
    WriteGnomeKey("picture-options", "'zoom'");
    WriteGnomeKey("picture-uri", uri);
    WriteGnomeKey("picture-uri-dark", uri);
    RemoveFrameLinks(used_slot);
  }

  void RemoveFrameLinks(int keep_slot) {
    if (links_of_.empty()) return;
    for (int slot = 0; slot < 2; ++slot) {
      if (slot != keep_slot) unlink(FrameLinkPath(links_of_, slot).c_str());
    }
  }

  TScreenSize screen_;
  // The bitmap file whose frame links may exist.
  std::string links_of_;
  int next_slot_ = 0;
};

// GNOME does not say how big its screen is; the X server does where there
// is one (also XWayland).
TScreenSize GnomeScreenSize() {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) return kFallbackScreen;
  InstallXErrorHandlers();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return kFallbackScreen;
  const TScreenSize size = X11PrimaryScreenSize(display);
  XCloseDisplay(display);
  return size;
}

}  // namespace
}  // namespace linux_desktop

std::unique_ptr<TDesktop> CreateDesktop() {
  using namespace linux_desktop;
  switch (ChooseDesktopKind(std::getenv("DISPLAY"), std::getenv("XDG_CURRENT_DESKTOP"))) {
    case TDesktopKind::Gnome:
      return std::make_unique<TGnomeDesktop>(GnomeScreenSize());
    case TDesktopKind::X11:
      InstallXErrorHandlers();
      if (Display* display = XOpenDisplay(nullptr)) return std::make_unique<TX11Desktop>(display);
      break;
    case TDesktopKind::Plain:
      break;
  }
  return std::make_unique<TNoDesktop>();
}

}  // namespace dayarc::platform
