// The parts of the Linux bindings that can be checked without a desktop:
// the choice of binding, the texts handed to X11 and GNOME, and starting a
// helper program. Only platform/linux/ and its tests include this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dayarc::platform::linux_desktop {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// 0 to 15 for a hex digit of either case; -1 for anything else.
int HexValue(char c);
// code (a Unicode scalar value) in UTF-8.
void AppendUtf8(std::string& out, uint32_t code);

// Every byte but A-Z a-z 0-9 - . _ ~ and those of also_plain as %XX.
std::string PercentEncode(std::string_view text, std::string_view also_plain = "");
// The bytes %XX stand for; nullopt for a broken escape or %00.
std::optional<std::string> PercentDecode(std::string_view text);

// path made absolute against the working directory.
std::string AbsolutePath(const std::string& path);

// "file://" and the absolute path with every byte but A-Z a-z 0-9 - . _ ~ /
// percent-encoded.
std::string FileUri(std::string_view absolute_path);
// The local path a "file:" URI names; nullopt for anything else.
std::optional<std::string> FilePathFromUri(std::string_view uri);

// A GVariant text of a string, as gsettings prints and parses it.
std::string QuoteGVariantString(std::string_view value);
std::optional<std::string> ParseGVariantString(std::string_view text);

// Desktops cache a picture by its name, so each new frame is shown through a
// fresh hard link of the bitmap file beside it: ".dayarc-<slot + 1>-<name>"
// (".dayarc-1-<name>" and ".dayarc-2-<name>" for slots 0 and 1). slot is 0
// or more.
std::string FrameLinkPath(std::string_view wallpaper_file, int slot);
// The bitmap file that a frame link was made of; nullopt for other paths.
std::optional<std::string> WallpaperFileOfFrameLink(std::string_view path);

// Whether value names a file that is there: besides a binding's own values
// and its neutral one, the only kind SetDesktopWallpaper can show.
bool NamesExistingFile(const std::string& value);
// For a binding whose values hold a picture's path (path, nullopt for a
// value of another form): whether the value shows no picture of the user's
// (an empty path, or one whose file is gone), and the words that name it.
bool PathNamesNoPicture(const std::optional<std::string>& path);
std::string DescribePicturePath(const std::optional<std::string>& path, const std::string& value);
// One line for a value binding cannot show (a damaged state file, the value
// of another binding): a bounded, printable excerpt of it.
std::string RefusedValueText(std::string_view binding, std::string_view value);

// For the desktops that take only UTF-8 names (settings strings, D-Bus,
// scripts): "" when folder's name is valid UTF-8, else the one line that
// names it (its other bytes as \xNN) and the way out.
std::string Utf8FolderProblem(std::string_view binding, const std::string& folder);

// Values of GetDesktopWallpaper that are not paths (platform/desktop.h tells what
// each means).
inline constexpr std::string_view X11_PIXMAP_PREFIX = "x11-pixmap:";
inline constexpr std::string_view X11_DEFAULT_BACKGROUND = "x11-default-background";
inline constexpr std::string_view GNOME_SAVED_PREFIX = "gnome-background:";
inline constexpr std::string_view GNOME_DEFAULT_BACKGROUND = "gnome-default-background";

// "x11-solid:0x<pixel>": a plain colour as the root's background, in the
// server's pixel value (xsetroot -solid).
inline constexpr std::string_view X11_SOLID_PREFIX = "x11-solid:";
std::string FormatX11SolidToken(unsigned long pixel);
std::optional<unsigned long> ParseX11SolidToken(std::string_view token);

// The root pixmaps named by _XROOTPMAP_ID and ESETROOT_PMAP_ID; 0 for none.
struct TX11RootPixmaps {
  unsigned long RootPixmap = 0;
  unsigned long EsetrootPixmap = 0;
};
// "x11-pixmap:0x<root>,0x<esetroot>".
std::string FormatX11PixmapToken(const TX11RootPixmaps& pixmaps);
std::optional<TX11RootPixmaps> ParseX11PixmapToken(std::string_view token);

// The org.gnome.desktop.background keys as gsettings printed them (GVariant
// texts, one line each); "" for a key that could not be read.
struct TGnomeBackground {
  std::string PictureUri;
  std::string PictureUriDark;
  std::string PictureOptions;
};
std::string FormatGnomeToken(const TGnomeBackground& background);
std::optional<TGnomeBackground> ParseGnomeToken(std::string_view token);

// What RunCommand gives where the program did not exit by itself.
inline constexpr int kCommandNotRun = -1;
// Still running at its time limit: ended.
inline constexpr int kCommandTimedOut = -2;
// Still running a short while after a polite stop was asked, or not started
// because the time the exit path has for helpers was used up: ended.
inline constexpr int kCommandCutShort = -3;
// Ended by a signal (a crash): -(kCommandSignalBase + the signal's number).
inline constexpr int kCommandSignalBase = 1000;

// How long a helper may take once a polite stop was asked; all of them
// together get twice that from then on, so that the exit path stays quick
// whatever the desktop does.
inline constexpr int kStopCommandLimitMs = 1500;
// The limit for a helper (or a call to the desktop) starting now whose own
// limit is own_ms: own_ms, or after a stop the stop's, 0 when the stop's
// share is used up.
int HelperLimitMs(int own_ms);
// kStopCommandLimitMs for messages: "1.5 s".
std::string StopLimitText();

// Starts argv[0] (looked up on PATH) with argv, never through a shell, and
// waits for it. Its standard input is /dev/null and its standard error is
// discarded; its standard output goes into *output, or is discarded when
// output is null. Returns the exit status, or one of the kCommand values
// above: a program still running after timeout_ms (or, after a stop, after
// the stop's limits) is killed, so that a hung helper can neither stall the
// update loop nor the exit.
int RunCommand(const std::vector<std::string>& argv, std::string* output, int timeout_ms = 20000);

}  // namespace dayarc::platform::linux_desktop
