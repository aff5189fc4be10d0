/*
 * Checks three layers of the Linux desktop support: how a binding is picked from the session
 * environment, how a start falls through to the next binding when one fails, and the text formats
 * and helper processes the bindings rest on. The choosing tests feed an environment and a binding
 * table to ChooseBinding and inspect the choice. The start tests pass that choice on to
 * StartDesktop with a small table of their own, and read back two globals that every case resets.
 * The RunCommand tests run real programs under a temporary folder and check the status code, the
 * kept output and that no child remains.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/desktop_choice.h"
#include "platform/linux/command_runner.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "tests/platform/recorded_commands.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// The colon-separated current desktop is searched entry by entry and whole entries count:
// "GNOME-Flashback:GNOME" gives gnome through its second entry, while "GNOME-Flashback" alone
// matches nothing and falls to x11 because DISPLAY is set. "MYGNOME" with no display ends at none,
// so a partial match must not pass. Letter case does not matter, and the session desktop decides
// when the current one is empty.
TEST(ChooseBinding, TheFirstDesktopNamedThenX11ThenNothing) {
  const struct {
    const char* display;
    const char* current_desktop;
    const char* session_desktop;
    const char* expected;
  } cases[] = {
      {":0", "GNOME", "", "gnome"},
      {"", "GNOME", "", "gnome"},  // Wayland without XWayland
      {":0", "ubuntu:GNOME", "", "gnome"},
      {":0", "gnome-classic:gnome", "", "gnome"},
      {":0", "GNOME-Flashback:GNOME", "", "gnome"},
      {":0", "", "gnome", "gnome"},
      {":0", "XFCE", "", "xfce"},
      {":0", "", "xubuntu", "xfce"},
      {":0", "MATE", "", "mate"},
      {":0", "X-Cinnamon", "", "cinnamon"},
      {":0", "", "cinnamon2d", "cinnamon"},
      {":0", "LXDE", "", "lxde"},
      {":0", "LXQt", "", "lxqt"},
      {":0", "Budgie:GNOME", "", "gnome"},
      {":0", "XFCE:GNOME", "", "xfce"},
      {":0", "GNOME-Flashback", "", "x11"},
      {":0", "KDE:", "", "kde"},
      {":0", "", "", "x11"},
      {"", "", "", "none"},
      {"", "MYGNOME", "", "none"},
  };
  for (const auto& c : cases) {
    TSessionEnvironment env;
    env.Display = c.display;
    env.CurrentDesktop = c.current_desktop;
    env.SessionDesktop = c.session_desktop;
    // Bindings() is the program's real table, so a row added, renamed or moved there can change
    // the answers expected here.
    const TChoice choice = ChooseBinding(env, Bindings());
    // A fatal check, since the next line reads through the pointer.
    ASSERT_NE(choice.Binding, nullptr) << c.current_desktop;
    EXPECT_STREQ(choice.Binding->Name, c.expected)
        << "DISPLAY=" << c.display << " XDG_CURRENT_DESKTOP=" << c.current_desktop;
  }
}

// An Xwayland session sets DISPLAY too, so the rows pin the order of evidence: a named desktop
// first, then SWAYSOCK, then WAYLAND_DISPLAY, and DISPLAY last. With ":0", "wayland-1", no socket
// and no name the answer is wlroots; take WAYLAND_DISPLAY away and the same ":0" gives x11. The
// reason quotes the matched name in lower case, so "Hyprland" is reported as hyprland.
TEST(ChooseBinding, WaylandCompositorsComeBeforeTheirXwaylandRoot) {
  const struct {
    const char* display;
    const char* wayland_display;
    const char* sway_socket;
    const char* current_desktop;
    const char* expected;
    const char* reason;
  } cases[] = {
      {":0", "wayland-1", "/run/user/1000/sway-ipc.1000.77.sock", "sway", "sway", "the session names sway"},
      {":0", "wayland-1", "/run/user/1000/sway-ipc.1000.77.sock", "", "sway", "SWAYSOCK is set and no known desktop is named"},
      {"", "", "", "sway", "sway", "the session names sway"},
      {":0", "wayland-1", "", "river", "wlroots", "the session names river"},
      {"", "wayland-1", "", "Hyprland", "wlroots", "the session names hyprland"},
      {":0", "wayland-1", "", "", "wlroots", "WAYLAND_DISPLAY is set and no known desktop is named"},
      {"", "wayland-0", "", "GNOME", "gnome", "the session names gnome"},
      {":0", "", "", "wayfire", "wlroots", "the session names wayfire"},
      {":0", "", "", "", "x11", "DISPLAY is set and no known desktop is named"},
  };
  for (const auto& c : cases) {
    TSessionEnvironment env;
    env.Display = c.display;
    env.WaylandDisplay = c.wayland_display;
    env.SwaySocket = c.sway_socket;
    env.CurrentDesktop = c.current_desktop;
    const TChoice choice = ChooseBinding(env, Bindings());
    ASSERT_NE(choice.Binding, nullptr) << c.current_desktop;
    EXPECT_STREQ(choice.Binding->Name, c.expected) << "WAYLAND_DISPLAY=" << c.wayland_display << " SWAYSOCK="
                                                   << c.sway_socket << " XDG_CURRENT_DESKTOP=" << c.current_desktop;
    // The name alone would not show which rule matched: sway is reached both by its name and by
    // its socket, and only the reason differs.
    EXPECT_EQ(choice.Reason, c.reason);
  }
  // With no display and no desktop name set here, nothing but the forced name can lead to wlroots.
  TSessionEnvironment env;
  env.Forced = "wlroots";
  const TChoice forced = ChooseBinding(env, Bindings());
  ASSERT_NE(forced.Binding, nullptr);
  EXPECT_STREQ(forced.Binding->Name, "wlroots");
}

// The environment names GNOME and has a display, yet neither gnome nor x11 turns up in an expected
// list: a forced list replaces detection entirely. none is added at the end unless the list
// already has it, so "kde,MATE" becomes kde, mate, none, while "sway,none" gains nothing. The
// empty entry after the last comma of "Mate,kde," is skipped.
TEST(ChooseBinding, DayarcDesktopIsAListOfKnownNamesInAnyCase) {
  const struct {
    const char* forced;
    std::vector<std::string> expected;  // the binding, then its fallbacks
  } cases[] = {
      {"X11", {"x11", "none"}},
      {"kde,MATE", {"kde", "mate", "none"}},
      {"Mate,kde,", {"mate", "kde", "none"}},
      {"sway,none", {"sway", "none"}},
      {"none", {"none"}},
  };
  for (const auto& c : cases) {
    TSessionEnvironment env;
    env.Display = ":0";
    env.CurrentDesktop = "GNOME";
    env.Forced = c.forced;
    const TChoice choice = ChooseBinding(env, Bindings());
    ASSERT_NE(choice.Binding, nullptr) << c.forced << ": " << choice.Error;
    // The binding and its fallbacks are joined in the order they would be started, so one
    // comparison catches a wrong order, a lost entry and a doubled none.
    std::vector<std::string> tried{choice.Binding->Name};
    for (const TFallback& next : choice.Fallbacks) {
      tried.push_back(next.Binding->Name);
      // Fallbacks carry the setting exactly as typed, case and trailing comma included, although
      // the names in it are matched without regard to case.
      EXPECT_EQ(next.Reason, std::string("DAYARC_DESKTOP=") + c.forced);
    }
    EXPECT_EQ(tried, c.expected) << c.forced;
    EXPECT_EQ(choice.Reason, std::string("DAYARC_DESKTOP=") + c.forced);
  }
}

// One unknown name refuses the whole list, even where another entry is known: "nosuch,mate" does
// not quietly become mate. A list's message singles out the offending entry in lower case, as in
// "gnome3" for "Gnome3". A single name needs no such addition, and a list of nothing but a comma
// is refused as a whole.
TEST(ChooseBinding, AnUnknownNameInDayarcDesktopIsRefusedWithTheKnownOnes) {
  const struct {
    const char* forced;
    const char* error_start;
  } cases[] = {
      {"nosuch", "DAYARC_DESKTOP=nosuch names no desktop binding; known: gnome, xfce, "},
      {"nosuch,mate", "DAYARC_DESKTOP=nosuch,mate: nosuch names no desktop binding; known: gnome, xfce, "},
      {"mate,Gnome3", "DAYARC_DESKTOP=mate,Gnome3: gnome3 names no desktop binding; known: gnome, xfce, "},
      {",", "DAYARC_DESKTOP=, names no desktop binding; known: gnome, xfce, "},
  };
  for (const auto& c : cases) {
    TSessionEnvironment env;
    env.Display = ":0";
    env.Forced = c.forced;
    const TChoice choice = ChooseBinding(env, Bindings());
    EXPECT_EQ(choice.Binding, nullptr) << c.forced;
    // Only the two ends of the list of known names are compared, which leaves room for bindings to
    // be added in the middle of the table.
    EXPECT_TRUE(choice.Error.starts_with(c.error_start)) << choice.Error;
    EXPECT_TRUE(choice.Error.ends_with(", x11, none")) << choice.Error;
    TRecordedReporter reporter;
    // A choice without a binding must start nothing: StartDesktop answers null and passes the
    // chooser's error on as a single report under "desktop: ".
    EXPECT_EQ(StartDesktop(choice, reporter), nullptr);
    EXPECT_EQ(reporter.Reports, std::vector<std::string>{"desktop: " + choice.Error});
  }
}

// A table of stand-ins: the bindings named in `broken` cannot start, the
// others start as a file-only desktop that keeps the reason it was given.
std::vector<std::string> started;
// Comma-separated names, read by StandIn at the moment it is called, so it has to be set before
// StartDesktop runs.
std::string broken;

// Each name yields a separate plain function, which lets a table row hold one as its start
// function without any captured state.
template <const char* Name>
std::unique_ptr<TDesktop> StandIn(TReporter&, std::string reason) {
  // Noted before the failure check, so the list shows the attempts that failed as well as the one
  // that succeeded.
  started.push_back(Name);
  // The commas around both texts make this a whole-name match: with broken "kde,mate" the search
  // for ",mate," in ",kde,mate," succeeds. An empty broken gives ",,", which contains none of the
  // names.
  if (("," + broken + ",").find("," + std::string(Name) + ",") != std::string::npos) return nullptr;
  return std::make_unique<TNoDesktop>(Name + std::string(": ") + reason, TScreenSize{64, 48});
}

// Named arrays are needed because a string literal cannot be a template argument; the address of a
// namespace-scope array can.
constexpr char kKde[] = "kde", kMate[] = "mate", kX11[] = "x11", kNone[] = "none";

// The returned text is the reason the choice later shows; an empty optional means the row does not
// apply to this environment.
std::optional<std::string> DisplaySet(const TSessionEnvironment& env) {
  return env.Display.empty() ? std::nullopt : std::optional<std::string>("DISPLAY is set");
}
std::optional<std::string> Always(const TSessionEnvironment&) { return "nothing else"; }

// A row holds its name, the session names it answers to, a test of the environment and the start
// function. kde and mate are reached by name only, having no test; x11 and none are reached by
// test only, having no names. The row with Always stays last because it accepts every environment.
const std::vector<TBinding> kStandIns = {
    {"kde", {"kde"}, nullptr, StandIn<kKde>},
    {"mate", {"mate"}, nullptr, StandIn<kMate>},
    {"x11", {}, DisplaySet, StandIn<kX11>},
    {"none", {}, Always, StandIn<kNone>},
};

// A forced list and a detected desktop fall back differently. For the list "kde,mate" with both
// broken, none follows although DISPLAY is set; for a detected MATE that is broken, the x11 row
// follows, its reason being "DISPLAY is set" with "mate could not start" added. A single fallback
// report names all failed bindings together, and a first binding that starts leaves no report.
TEST(StartDesktop, ABindingThatCannotStartGivesWayToTheNextOfTheList) {
  const struct {
    const char* forced;
    const char* current_desktop;
    const char* broken;
    std::vector<std::string> tried;
    const char* reason;  // of the desktop that started
    std::vector<std::string> reports;
  } cases[] = {
      {"kde,mate", "", "kde", {"kde", "mate"}, "mate: DAYARC_DESKTOP=kde,mate; kde could not start",
       {"desktop-fallback: The kde desktop binding could not start; using mate instead"}},
      {"KDE,Mate", "", "", {"kde"}, "kde: DAYARC_DESKTOP=KDE,Mate", {}},
      // x11 is not in the list: after it comes the file alone, never a row
      // the list does not name.
      {"kde,mate", "", "kde,mate", {"kde", "mate", "none"},
       "none: DAYARC_DESKTOP=kde,mate; kde and mate could not start",
       {"desktop-fallback: The kde and mate desktop bindings could not start; using none instead"}},
      {"", "MATE", "mate", {"mate", "x11"}, "x11: DISPLAY is set; mate could not start",
       {"desktop-fallback: The mate desktop binding could not start; using x11 instead"}},
      {"", "", "", {"x11"}, "x11: DISPLAY is set and no known desktop is named", {}},
  };
  for (const auto& c : cases) {
    TSessionEnvironment env;
    env.Display = ":0";
    env.Forced = c.forced;
    env.CurrentDesktop = c.current_desktop;
    // Both globals outlive a case: without this clear, the attempts of the case before would still
    // be in the list compared below.
    started.clear();
    broken = c.broken;
    TRecordedReporter reporter;
    const std::unique_ptr<TDesktop> desktop = StartDesktop(ChooseBinding(env, kStandIns), reporter);
    ASSERT_NE(desktop, nullptr) << c.forced;
    EXPECT_EQ(started, c.tried) << c.forced << " " << c.current_desktop;
    EXPECT_EQ(desktop->Reason(), c.reason);
    EXPECT_EQ(reporter.Reports, c.reports);
  }
}

// Every binding the chooser knows is an entry of the manual's list, as
// DAYARC_DESKTOP takes it: ".TP" and then ".B name" on the next line.
TEST(ManPage, NamesEveryBindingOfTheTable) {
  // DAYARC_MAN_PAGE is a path supplied by the build. A page that cannot be opened stops the test
  // here; otherwise every binding would be reported as unlisted.
  std::ifstream in(DAYARC_MAN_PAGE);
  ASSERT_TRUE(in) << DAYARC_MAN_PAGE;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const TBinding& binding : Bindings()) {
    std::string roff = ".B ";
    // Roff writes a literal hyphen as a backslash and a hyphen, so a binding called a-b would be
    // looked for as ".B a\-b".
    for (const char c : std::string(binding.Name)) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    bool listed = false;
    // Starts at the second line because each step looks at the line before it. Whole lines are
    // compared, so a name inside running text does not count as an entry.
    for (std::size_t i = 1; i < lines.size(); ++i) listed = listed || (lines[i - 1] == ".TP" && lines[i] == roff);
    EXPECT_TRUE(listed) << binding.Name << " is not an entry of " << DAYARC_MAN_PAGE;
  }
}

// Each row is checked in both directions. Encoding works on bytes, not characters: the two bytes
// C3 BC of one letter become %C3%BC. The percent sign is itself encoded, turning "100%" into
// "100%25", since otherwise a path holding a percent sign could not be read back unambiguously.
TEST(FileUri, PercentEncodesAllButUnreservedBytesAndSlashes) {
  const struct {
    const char* path;
    const char* uri;
  } cases[] = {
      {"/tmp/Wallpaper.bmp", "file:///tmp/Wallpaper.bmp"},
      {"/tmp/a b/Wallpaper.bmp", "file:///tmp/a%20b/Wallpaper.bmp"},
      {"/tmp/100%/x#y?z", "file:///tmp/100%25/x%23y%3Fz"},
      {"/home/j\xC3\xBCrg/~x_y-z.bmp", "file:///home/j%C3%BCrg/~x_y-z.bmp"},
      {"/odd\\dir/'quoted'\"", "file:///odd%5Cdir/%27quoted%27%22"},
      {"/a\nb", "file:///a%0Ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileUri(c.path), c.uri) << c.path;
    EXPECT_EQ(FilePathFromUri(c.uri), std::optional<std::string>(c.path)) << c.uri;
  }
}

// The scheme is matched in any case and the host may be empty or localhost. An encoded slash is
// decoded like other bytes, so "x%2Fy" gives /x/y. A bare # or ? is refused because it would start
// a fragment or a query; a path holding those bytes carries them as %23 and %3F. %00 is refused
// since a C path would end at that byte.
TEST(FilePathFromUri, AcceptsOnlyLocalFileUris) {
  const struct {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///usr/share/backgrounds/a.jpg", "/usr/share/backgrounds/a.jpg"},
      {"FILE:///x", "/x"},
      {"file://localhost/x%2Fy", "/x/y"},
      {"file://otherhost/x", std::nullopt},
      {"file:/x", std::nullopt},
      {"http://example/x.jpg", std::nullopt},
      {"file:///x#fragment", std::nullopt},
      {"file:///x?query", std::nullopt},
      {"file:///bad%2", std::nullopt},
      {"file:///bad%zz", std::nullopt},
      {"file:///nul%00byte", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePathFromUri(c.uri), c.path) << c.uri;
}

TEST(GVariantString, ParsesWhatGsettingsPrints) {
  const struct {
    const char* text;
    std::optional<std::string> value;
  } cases[] = {
      {"'file:///usr/share/backgrounds/gnome/adwaita-l.webp'", "file:///usr/share/backgrounds/gnome/adwaita-l.webp"},
      {"''", ""},
      // A value holding a single quote is printed in double quotes.
      {"\"it's\"", "it's"},
      {"\"a\\\\b\\\"c'd\"", "a\\b\"c'd"},
      {"'a\\'b'", "a'b"},
      {"'tab\\there\\nnext'", "tab\there\nnext"},
      {"'\\u00e9t\\u00E9'", "\xC3\xA9t\xC3\xA9"},
      {"'\\U0001F600'", "\xF0\x9F\x98\x80"},
      {"'bad\\u12'", std::nullopt},
      {"'\\ud800'", std::nullopt},
      {"'unterminated", std::nullopt},
      {"'a'b'", std::nullopt},
      {"'trailing\\'", std::nullopt},
      {"zoom", std::nullopt},
      {"@ms nothing", std::nullopt},
      {"'", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseGVariantString(c.text), c.value) << c.text;
}

TEST(GVariantString, QuotedValuesParseBackUnchanged) {
  const char* values[] = {"", "plain", "it's", "back\\slash", "\"double\"", "line\nbreak\ttab\rreturn",
                          "bell\a and \x7F", "file:///tmp/a%20b.bmp", "\xC3\xBC"};
  for (const char* value : values) {
    const std::string quoted = QuoteGVariantString(value);
    // Line breaks have to come out escaped: the GNOME token keeps its quoted texts on separate
    // lines, and a raw newline inside one would shift the others.
    EXPECT_EQ(quoted.find('\n'), std::string::npos) << quoted;
    EXPECT_EQ(ParseGVariantString(quoted), std::optional<std::string>(value)) << quoted;
  }
}

// Slots count from 0 but the names from 1, so slot 8191 is written as 8192. Only the last path
// component is read as a link, which is why a folder called ".dayarc-1-b" stays in the result. The
// number must be one to nine digits without a leading zero, and something must follow its hyphen;
// anything else is an ordinary file.
TEST(FrameLinks, NameAHiddenLinkBesideTheFileAndLeadBackToIt) {
  EXPECT_EQ(FrameLinkPath("/tmp/Wallpaper.bmp", 0), "/tmp/.dayarc-1-Wallpaper.bmp");
  EXPECT_EQ(FrameLinkPath("/tmp/Wallpaper.bmp", 1), "/tmp/.dayarc-2-Wallpaper.bmp");
  EXPECT_EQ(FrameLinkPath("//Wallpaper.bmp", 1), "//.dayarc-2-Wallpaper.bmp");
  EXPECT_EQ(FrameLinkPath("/tmp/Wallpaper.bmp", 8191), "/tmp/.dayarc-8192-Wallpaper.bmp");
  const struct {
    const char* path;
    std::optional<std::string> file;
  } cases[] = {
      {"/tmp/.dayarc-1-Wallpaper.bmp", "/tmp/Wallpaper.bmp"},
      {"/tmp/.dayarc-2-Wallpaper.bmp", "/tmp/Wallpaper.bmp"},
      {"/a/.dayarc-1-b/.dayarc-2-Wallpaper.bmp", "/a/.dayarc-1-b/Wallpaper.bmp"},
      // A run's own pair of slots beyond the first two (GNOME).
      {"/tmp/.dayarc-3-Wallpaper.bmp", "/tmp/Wallpaper.bmp"},
      {"/tmp/.dayarc-123456789-Wallpaper.bmp", "/tmp/Wallpaper.bmp"},
      {"/tmp/.dayarc-0-Wallpaper.bmp", std::nullopt},
      {"/tmp/.dayarc-01-Wallpaper.bmp", std::nullopt},
      {"/tmp/.dayarc-1234567890-Wallpaper.bmp", std::nullopt},
      {"/tmp/.dayarc--Wallpaper.bmp", std::nullopt},
      {"/tmp/.dayarc-x-Wallpaper.bmp", std::nullopt},
      {"/tmp/.dayarc-1-", std::nullopt},
      {"/tmp/Wallpaper.bmp", std::nullopt},
      {"/home/ann/.dayarc-1-x/photo.jpg", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WallpaperFileOfFrameLink(c.path), c.file) << c.path;
}

// Either pixmap may be missing and is then written as 0x0, but a token with both at zero names
// nothing and is refused. Both halves need the 0x prefix and at least one hex digit.
TEST(X11PixmapToken, RoundTripsAndRefusesOtherText) {
  const TX11RootPixmaps pixmaps[] = {{0x400001, 0x400001}, {0x1e00005, 0}, {0xFFFFFFFFul, 0x1}};
  for (const TX11RootPixmaps& p : pixmaps) {
    const std::string token = FormatX11PixmapToken(p);
    EXPECT_TRUE(token.starts_with(X11_PIXMAP_PREFIX)) << token;
    // Without a slash the token cannot be confused with the path of a wallpaper file.
    EXPECT_EQ(token.find('/'), std::string::npos) << token;
    const std::optional<TX11RootPixmaps> back = ParseX11PixmapToken(token);
    ASSERT_TRUE(back.has_value()) << token;
    EXPECT_EQ(back->RootPixmap, p.RootPixmap);
    EXPECT_EQ(back->EsetrootPixmap, p.EsetrootPixmap);
  }
  EXPECT_EQ(FormatX11PixmapToken({0x400001, 0}), "x11-pixmap:0x400001,0x0");
  const char* refused[] = {"x11-pixmap:0x0,0x0", "x11-pixmap:0x12",    "x11-pixmap:12,0x1", "x11-pixmap:0x,0x1",
                           "x11-pixmap:0xg1,0x1", "/tmp/Wallpaper.bmp", "",                   "x11-default-background"};
  for (const char* text : refused) EXPECT_FALSE(ParseX11PixmapToken(text).has_value()) << text;
}

// Unlike a pair of pixmaps, a pixel of 0 is an ordinary value and has to survive the round trip.
TEST(X11SolidToken, RoundTripsAPixelAndRefusesOtherText) {
  for (const unsigned long pixel : {0ul, 0x3366aaul, 0xfffffful}) {
    EXPECT_EQ(ParseX11SolidToken(FormatX11SolidToken(pixel)), std::optional<unsigned long>(pixel)) << pixel;
  }
  EXPECT_EQ(FormatX11SolidToken(0x3366aa), "x11-solid:0x3366aa");
  for (const char* text : {"x11-solid:", "x11-solid:3366aa", "x11-solid:0x33g6", "x11-pixmap:0x1,0x0", ""}) {
    EXPECT_FALSE(ParseX11SolidToken(text).has_value()) << text;
  }
}

// The texts are kept exactly as given, quotes included, and empty ones keep their place, so three
// empty texts come back as three. A token of one line or of four lines is refused instead of being
// filled up or cut.
TEST(GnomeToken, RoundTripsTheThreeTexts) {
  const TGnomeBackground backgrounds[] = {
      {"'file:///usr/share/a.webp'", "'file:///usr/share/a-d.webp'", "'zoom'"},
      {"\"it's\"", "", "'centered'"},
      {"", "", ""},
  };
  for (const TGnomeBackground& b : backgrounds) {
    const std::optional<TGnomeBackground> back = ParseGnomeToken(FormatGnomeToken(b));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->PictureUri, b.PictureUri);
    EXPECT_EQ(back->PictureUriDark, b.PictureUriDark);
    EXPECT_EQ(back->PictureOptions, b.PictureOptions);
  }
  const char* refused[] = {"gnome-background:one line", "gnome-background:a\nb\nc\nd", "/tmp/Wallpaper.bmp",
                           "gnome-default-background"};
  for (const char* text : refused) EXPECT_FALSE(ParseGnomeToken(text).has_value()) << text;
}

// Gives each test a new folder for the captured standard error and for marker files, and removes
// it afterwards.
class RunCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters in place, so the pattern has to be a
    // modifiable string and is only stored once the call has succeeded.
    std::string pattern = (fs::temp_directory_path() / "dayarc-run-command-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the command with our standard error sent to a file, and gives back
  // what arrived there.
  std::string StderrDuring(const std::vector<std::string>& argv, std::string* output, int* status) {
    const std::string path = (dir_ / "stderr").string();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    std::FILE* capture = std::fopen(path.c_str(), "w");
    // The descriptor is swapped, not just the stream: a child inherits descriptor 2, so whatever
    // it leaks lands in the file.
    dup2(fileno(capture), STDERR_FILENO);
    *status = RunCommand(argv, output);
    // Put back before the capture is read, and the spare copy closed, so that repeated calls do
    // not pile up open descriptors.
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(capture);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(RunCommandTest, PassesArgumentsVerbatimWithoutAShell) {
  // Characters a shell would act on, plus a newline. Had a shell split the text, printf would
  // repeat its format for every word and the spaces would be lost.
  const std::string tricky = "a b; echo $(id) | * > 'x' \"y\" `z` \n end";
  std::string output;
  int status = -2;
  const std::string leaked = StderrDuring({"printf", "%s", tricky}, &output, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, tricky);
  EXPECT_EQ(leaked, "");
}

// Three kinds of result share one integer: an exit status as it is, a death by signal as a
// negative number offset by kCommandSignalBase, and -1 when no program could be run, which
// includes an empty argument list.
TEST_F(RunCommandTest, ReportsTheExitStatusAndKeepsTheChildsStreamsApart) {
  const struct {
    std::vector<std::string> argv;
    bool capture;
    int status;
    const char* output;
  } cases[] = {
      {{"sh", "-c", "echo out; echo err >&2; exit 3"}, true, 3, "out\n"},
      {{"sh", "-c", "echo out; echo err >&2"}, false, 0, ""},
      // Standard input is empty, not ours.
      {{"sh", "-c", "cat; echo done"}, true, 0, "done\n"},
      // A crash is told apart, with its signal.
      {{"sh", "-c", "kill -9 $$"}, true, -(kCommandSignalBase + SIGKILL), ""},
      {{"sh", "-c", "kill -SEGV $$"}, false, -(kCommandSignalBase + SIGSEGV), ""},
      {{"dayarc-no-such-program-anywhere"}, true, -1, ""},
      {{}, true, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? std::string("(no arguments)") : c.argv.back());
    // Old content shows that the output is replaced even when nothing ran: the last two rows
    // expect an empty text.
    std::string output = "stale";
    int status = -2;
    const std::string leaked = StderrDuring(c.argv, c.capture ? &output : nullptr, &status);
    EXPECT_EQ(status, c.status);
    if (c.capture) {
      EXPECT_EQ(output, c.output);
    }
    EXPECT_EQ(leaked, "");
    // Every child has been waited for: none is left, not even a zombie.
    errno = 0;
    // Asking for any child must fail with ECHILD. A return of 0 would mean one is still running,
    // and a positive number would be a finished one that nobody had waited for. errno is cleared
    // first because only a failing call sets it.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

TEST_F(RunCommandTest, AHungProgramIsKilledAtTheDeadline) {
  // sleep 30 would exit with status 0 if it were allowed to finish.
  EXPECT_EQ(RunCommand({"sleep", "30"}, nullptr, 200), kCommandTimedOut);
  std::string output;
  // exec makes the shell turn into sleep, so the process killed at 200 ms is the one that hangs
  // and no grandchild keeps the pipe open.
  EXPECT_EQ(RunCommand({"sh", "-c", "echo early; exec sleep 30"}, &output, 200), kCommandTimedOut);
  // What arrived before the deadline is kept although the command counts as timed out.
  EXPECT_EQ(output, "early\n");
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(RunCommandTest, ReadsLongOutputToTheEndWithoutBlockingTheChild) {
  std::string output;
  // Far more than a pipe holds: the child only exits once all was read.
  EXPECT_EQ(RunCommand({"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x; echo tail"}, &output), 0);
  // The kept text is capped at 65536 bytes of the 300005 written. The status of 0 above shows that
  // the rest was still read and dropped, not left to block the child.
  EXPECT_EQ(output.size(), 1u << 16);
  // Only x is present, so the cap keeps the beginning of the output and the closing "tail" is what
  // gets lost.
  EXPECT_EQ(output.find_first_not_of('x'), std::string::npos);
}

// Once a polite stop was asked, a hung helper is ended after the stop's
// short limit, whether the stop came before it started or while it ran, and
// once the helpers' share of the exit path is used up none is started. Run
// in a child process: the stop cannot be taken back.
TEST_F(RunCommandTest, AfterAStopHelpersGetAShortLimitAndThenNoneStarts) {
  // A marker that only the last helper would create; its path is fixed here so that the parent
  // process can look for it afterwards.
  const std::string trace = (dir_ / "started").string();
  // $PPID in the helper is the process that called RunCommand, here the child made for this check,
  // so the signal does not reach the test run itself. The expected line holds the stop flag
  // followed by the three statuses.
  EXPECT_EXIT(
      {
        InstallStopRequests();
        // The helper itself asks for the stop, then hangs: its 20 s limit
        // gives way to the stop's.
        const int during = RunCommand({"sh", "-c", "kill -TERM $PPID; exec sleep 30"}, nullptr, 20000);
        const bool stopped = PoliteStopRequested();
        const int after = RunCommand({"sleep", "30"}, nullptr, 20000);
        const int used_up = RunCommand({"sh", "-c", "touch " + trace}, nullptr, 20000);
        std::fprintf(stderr, "%d %d %d %d %s\n", stopped, during, after, used_up, CommandFailureText(during).c_str());
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^1 -3 -3 -3 did not finish within 1.5 s of the stop and was ended\n$");
  // A helper that was started and ended gives -3 just like one that was never started; the absent
  // marker is what tells the two apart.
  EXPECT_FALSE(fs::exists(trace));
}

// An empty answer means the folder can be used. In the message every byte that is not valid UTF-8
// is spelled out, E9 as the four characters \xE9, so the text itself stays printable.
TEST(Utf8FolderProblem, NamesAFolderThatIsNotUtf8ByItsBytesAndTheWayOut) {
  EXPECT_EQ(Utf8FolderProblem("lxqt", "/tmp/caf\xC3\xA9 \xE6\x97\xA5"), "");
  EXPECT_EQ(Utf8FolderProblem("mate", "/tmp/caf\xE9/x\xFF\xFE"),
            "The wallpaper folder /tmp/caf\\xE9/x\\xFF\\xFE has a name that is not valid UTF-8, which the mate "
            "desktop cannot take; set TMPDIR to a folder whose name is");
}

// Undoes the encoding of RunCommand's status: the negated value less kCommandSignalBase is the
// signal number, 11 for SIGSEGV on Linux.
TEST(CommandFailureText, SaysACrashWithItsSignal) {
  EXPECT_EQ(CommandFailureText(-(kCommandSignalBase + SIGSEGV)), "crashed with signal 11 (Segmentation fault)");
  EXPECT_EQ(CommandFailureText(kCommandNotRun), "could not be run");
  EXPECT_EQ(CommandFailureText(kCommandTimedOut), "did not finish in time and was ended");
  EXPECT_EQ(CommandFailureText(3), "exit status 3");
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
