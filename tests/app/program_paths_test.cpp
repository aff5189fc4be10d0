/*
 * Checks the path functions as tables of input, syntax and expected result. The syntax is passed
 * as an argument, so Windows and POSIX rules are both tested on whichever system runs the tests,
 * and no file is touched.
 */
#include "app/program_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace dayarc {
namespace {

constexpr TPathSyntax W = TPathSyntax::Windows;
constexpr TPathSyntax P = TPathSyntax::Posix;

struct TWallpaperFileCase {
  const char* temp_dir;
  TPathSyntax syntax;
  const char* expected;
};

// Under Windows syntax backslashes become slashes and a drive without a separator gains one. Under
// both, one trailing separator is dropped unless it belongs to a root, and then "/Wallpaper.bmp"
// is added. So "C:Temp\" turns into "C:/Temp/", then "C:/Temp", then "C:/Temp/Wallpaper.bmp",
// while "C:" becomes the root "C:/" and ends with two slashes.
TEST(BuildWallpaperFile, NormalisesTheTemporaryDirectory) {
  const TWallpaperFileCase cases[] = {
      {"C:\\Temp", W, "C:/Temp/Wallpaper.bmp"},
      {"C:\\Temp\\", W, "C:/Temp/Wallpaper.bmp"},
      {"C:/Temp/", W, "C:/Temp/Wallpaper.bmp"},
      // A drive's root keeps its separator, so two follow each other.
      {"C:\\", W, "C://Wallpaper.bmp"},
      {"\\\\server\\share\\", W, "//server/share/Wallpaper.bmp"},
      {"\\\\server\\share", W, "//server/share/Wallpaper.bmp"},
      // A server without a share: "//server/" is its root.
      {"\\\\server", W, "//server//Wallpaper.bmp"},
      {"//server", W, "//server//Wallpaper.bmp"},
      {"C:Temp", W, "C:/Temp/Wallpaper.bmp"},
      {"C:", W, "C://Wallpaper.bmp"},
      {"C:Temp\\", W, "C:/Temp/Wallpaper.bmp"},
      // Only the first colon counts, and "::" is no drive.
      {"C::Temp", W, "C::Temp/Wallpaper.bmp"},
      // The first separator before the colon: not a drive path.
      {"/a:b", W, "/a:b/Wallpaper.bmp"},
      {"", W, "/Wallpaper.bmp"},
      {"", P, "/Wallpaper.bmp"},
      {"/tmp", P, "/tmp/Wallpaper.bmp"},
      {"/tmp/", P, "/tmp/Wallpaper.bmp"},
      // Only one trailing separator goes.
      {"/tmp//", P, "/tmp//Wallpaper.bmp"},
      {"/", P, "//Wallpaper.bmp"},
      {"//server", P, "//server//Wallpaper.bmp"},
      {"//server/share/", P, "//server/share/Wallpaper.bmp"},
      // On POSIX a backslash and a colon are parts of a name.
      {"/home/ann/odd\\name", P, "/home/ann/odd\\name/Wallpaper.bmp"},
      {"/home/ann/odd\\", P, "/home/ann/odd\\/Wallpaper.bmp"},
      {"tmp:x", P, "tmp:x/Wallpaper.bmp"},
      {"C:", P, "C:/Wallpaper.bmp"},
      {"relative/dir/", P, "relative/dir/Wallpaper.bmp"},
  };
  for (const TWallpaperFileCase& c : cases) {
    EXPECT_EQ(BuildWallpaperFile(c.temp_dir, c.syntax), c.expected)
        << "temp dir \"" << c.temp_dir << "\", " << (c.syntax == W ? "Windows" : "POSIX");
  }
}

struct TProgramDirectoryCase {
  const char* program_file;
  TPathSyntax syntax;
  const char* expected;
};

// Separators come back as they were given, unlike in BuildWallpaperFile. A root keeps its
// separator: "C:" alone would mean the current folder of that drive, and an empty result already
// stands for a name without a folder, as for "dayarc".
TEST(ProgramDirectory, CutsAtTheLastSeparatorAndKeepsARoot) {
  const TProgramDirectoryCase cases[] = {
      {"C:/Program Files/dayarc/dayarc.exe", W, "C:/Program Files/dayarc"},
      {"C:\\Program Files\\dayarc\\dayarc.exe", W, "C:\\Program Files\\dayarc"},
      {"C:/dayarc.exe", W, "C:/"},
      {"C:\\dayarc.exe", W, "C:\\"},
      {"//server/share/dayarc.exe", W, "//server/share"},
      {"/usr/local/bin/dayarc", P, "/usr/local/bin"},
      {"/dayarc", P, "/"},
      {"/opt/odd\\dir/dayarc", P, "/opt/odd\\dir"},
      {"/opt/x:/dayarc", P, "/opt/x:"},
      {"dayarc", P, ""},
      {"", P, ""},
  };
  for (const TProgramDirectoryCase& c : cases) {
    EXPECT_EQ(ProgramDirectory(c.program_file, c.syntax), c.expected) << c.program_file;
  }
}

struct TSamePathCase {
  const char* a;
  const char* b;
  TPathSyntax syntax;
  bool same;
};

// Windows syntax ignores case and takes both separators as equal, while POSIX syntax needs the
// same characters. The pair ending in ".bmp" and ".bm" shows that a matching beginning is not
// enough.
TEST(SameWallpaperPath, FollowsTheSystemsNameComparison) {
  const TSamePathCase cases[] = {
      {"C:/Temp/Wallpaper.bmp", "C:/Temp/Wallpaper.bmp", W, true},
      {"C:/Temp/Wallpaper.bmp", "c:\\temp\\WALLPAPER.BMP", W, true},
      {"C:/Temp/Wallpaper.bmp", "C:/Temp/Wallpaper.bm", W, false},
      {"C:/Temp/Wallpaper.bmp", "", W, false},
      {"/tmp/Wallpaper.bmp", "/tmp/Wallpaper.bmp", P, true},
      {"/tmp/Wallpaper.bmp", "/TMP/Wallpaper.bmp", P, false},
      {"/tmp/a\\Wallpaper.bmp", "/tmp/a/Wallpaper.bmp", P, false},
  };
  // Each row is checked even after one has failed, and the message names the pair.
  for (const TSamePathCase& c : cases) {
    EXPECT_EQ(SameWallpaperPath(c.a, c.b, c.syntax), c.same) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace dayarc
