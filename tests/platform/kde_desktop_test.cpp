/*
 * Checks how the Plasma binding reads the screens, writes its scripts and hands the user's
 * wallpaper back, with no Plasma running. The first tests take the parser, the saved token and the
 * script builders by themselves. The others build a desktop on a double that answers the list
 * script with text a test can change midway and records the other scripts, while a second double
 * collects the reports. Frames are real files in a temporary folder, because the binding makes and
 * removes links to them. The steps of the longer tests build on each other, so the records are
 * cleared before a step that counts them.
 */
#include "platform/linux/kde_desktop.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/desktop_choice.h"
#include "platform/linux/linux_desktop.h"

namespace dayarc::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

TEST(KdeDesktop, ReadsTheScreensPlasmaPrints) {
  // Each line has seven fields parted by tabs: number, x, y, width, height, plugin and the
  // percent-encoded image. Of the five lines two remain: the second line for screen 0 loses to the
  // first, one has no fields, and one has a letter for its x. The result is ordered by number,
  // although screen 1 is printed first.
  const std::string printed =
      "1\t1920\t0\t1280\t1024\torg.kde.image\tfile%3A%2F%2F%2Fhome%2Fann%2Fa%20b.jpg\n"
      "0\t0\t0\t1920\t1080\torg.kde.slideshow\t\n"
      "0\t0\t0\t1920\t1080\torg.kde.image\tduplicate%20screen\n"
      "garbage line\n"
      "2\tx\t0\t1\t1\torg.kde.image\t\n";
  const std::vector<TKdeScreen> screens = ParseKdeList(printed);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], (TKdeScreen{0, {0, 0, 1920, 1080}, "org.kde.slideshow", ""}));
  EXPECT_EQ(screens[1], (TKdeScreen{1, {1920, 0, 1280, 1024}, "org.kde.image", "file:///home/ann/a b.jpg"}));
}

TEST(KdeDesktop, ATokenCarriesEveryScreensPluginAndImage) {
  // The image holds a tab and a newline, which also part the fields and lines of a token, so they
  // must be encoded to come back whole. The numbers 0 and 3 leave a gap on purpose of the case:
  // screens need not be consecutive.
  const std::vector<TKdeScreen> screens = {{0, {}, "org.kde.image", "file:///home/ann/\"quoted\"\ttab\nline.jpg"},
                                           {3, {}, "org.kde.color", ""}};
  const std::string token = FormatKdeToken(screens);
  EXPECT_TRUE(token.starts_with(KDE_SAVED_PREFIX));
  const std::optional<std::vector<TKdeScreen>> back = ParseKdeToken(token);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].Image, screens[0].Image);
  EXPECT_EQ((*back)[1].Plugin, "org.kde.color");
  // One bad line spoils the whole token, unlike the list above, where it is skipped. A value
  // without the prefix is no token at all.
  EXPECT_FALSE(ParseKdeToken("kde-wallpaper:\nzero\tplugin\timage").has_value());
  EXPECT_FALSE(ParseKdeToken("/home/ann/a.jpg").has_value());
}

TEST(KdeDesktop, NoValueCanChangeWhatAScriptDoes) {
  // Put into a script as it stands, this text would end the string literal and add a call of its
  // own.
  const std::string hostile = "\"); desktops()[0].remove(); (\"";
  for (const std::string& script : {KdeShowScript({{0, hostile}}), KdeRestoreScript({{0, {}, hostile, hostile}})}) {
    EXPECT_EQ(script.find(hostile), std::string::npos) << script;
    EXPECT_EQ(script.find("remove()"), std::string::npos) << script;
    // Quotes, brackets, semicolons and spaces are percent-encoded, so the value stays inside its
    // literal and is decoded only when the script runs. The encoded brackets are also why
    // "remove()" is not found.
    EXPECT_NE(script.find("decodeURIComponent(\"%22%29%3B%20desktops"), std::string::npos) << script;
  }
}

// Plasma as the double sees it: answers the list script with its screens
// and records every other script.
struct TPlasmaDouble {
  // Two screens side by side that show the same picture. A test assigns new text here to change
  // what Plasma shows next.
  std::string Screens = "0\t0\t0\t1920\t1080\torg.kde.image\tfile%3A%2F%2F%2Fhome%2Fann%2Flake.jpg\n"
                        "1\t1920\t0\t1280\t1024\torg.kde.image\tfile%3A%2F%2F%2Fhome%2Fann%2Flake.jpg\n";
  std::vector<std::string> Scripts;
  // While false, every script fails, the list script included.
  bool Answers = true;

  // The runner holds a pointer to this double, so the double must stay in place and outlive the
  // desktop. Changes to the fields count from the next script on.
  TPlasmaScriptRunner Runner() {
    return [this](const std::string& script, std::string* problem) -> std::optional<std::string> {
      if (!Answers) {
        *problem = "The name org.kde.plasmashell was not provided by any .service files";
        return std::nullopt;
      }
      // The list script is not recorded, so the size of Scripts counts only the scripts that
      // change something.
      if (script == KdeListScript()) return Screens;
      Scripts.push_back(script);
      return std::string();
    };
  }
};

// Keeps every message, repeated ones too, so a test can count how often the binding reports.
class TRecordingReporter : public TReporter {
 public:
  std::vector<std::string> Lines;
  void Report(std::string_view, std::string_view message) override { Lines.emplace_back(message); }
  void Clear(std::string_view) override {}
};

TEST(KdeDesktop, EachScreenGetsItsOwnFrameThroughAlternatingLinksAndTheUsersComesBack) {
  std::string pattern = (fs::temp_directory_path() / "dayarc-kde-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so the folder's path is read from the
  // string only afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string first = (dir / "Wallpaper.bmp").string();
  const std::string second = (dir / "Wallpaper-1280x1024.bmp").string();
  std::ofstream(first) << "frame";
  std::ofstream(second) << "frame";

  TPlasmaDouble plasma;
  TRecordingReporter reporter;
  const std::unique_ptr<TDesktop> desktop = CreateKdeDesktopWith(plasma.Runner(), reporter, "test");
  ASSERT_NE(desktop, nullptr);
  const TDesktopLayout layout = desktop->Layout();
  ASSERT_EQ(layout.Mode, TPictureMode::PerMonitor);
  ASSERT_EQ(layout.Monitors.size(), 2u);
  EXPECT_EQ(layout.Monitors[1], (TMonitor{"screen1", {1920, 0, 1280, 1024}, false}));

  const std::string previous = desktop->GetDesktopWallpaper();
  EXPECT_TRUE(previous.starts_with(KDE_SAVED_PREFIX)) << previous;

  plasma.Scripts.clear();
  // The files go in the order of the layout's monitors, the first to screen 0 and the second to
  // screen 1, and one script carries both.
  desktop->SetWallpapers(layout, {first, second});
  ASSERT_EQ(plasma.Scripts.size(), 1u);
  EXPECT_NE(plasma.Scripts[0].find("images[0] = decodeURIComponent(\"" ), std::string::npos);
  EXPECT_TRUE(fs::exists(FrameLinkPath(first, 0)));
  EXPECT_TRUE(fs::exists(FrameLinkPath(second, 0)));
  desktop->SetWallpapers(layout, {first, second});
  // The next frame under the other name; the older name goes.
  EXPECT_TRUE(fs::exists(FrameLinkPath(first, 1)));
  EXPECT_FALSE(fs::exists(FrameLinkPath(first, 0)));

  // A start after a kill finds our own frame and says which file it was.
  plasma.Screens = "0\t0\t0\t1920\t1080\torg.kde.image\t" +
                   std::string("file%3A%2F%2F") + FileUri(FrameLinkPath(first, 1)).substr(7) + "\n";
  // The list names the link, but the answer is the plain file and no token. Otherwise the
  // program's own frame would be saved as the user's picture.
  EXPECT_EQ(desktop->GetDesktopWallpaper(), first);

  // Plasma takes the script but still shows our frame: not handed back.
  plasma.Scripts.clear();
  // The list now has screen 0 alone, still with the frame, so the script was accepted and the
  // check afterwards fails.
  EXPECT_FALSE(desktop->SetDesktopWallpaper(previous));
  ASSERT_EQ(reporter.Lines.size(), 1u);
  EXPECT_NE(reporter.Lines[0].find("on screen 0 after it was handed file:///home/ann/lake.jpg"), std::string::npos)
      << reporter.Lines[0];
  reporter.Lines.clear();
  // Where it shows the user's picture again, it is.
  plasma.Screens = "0\t0\t0\t1920\t1080\torg.kde.image\tfile%3A%2F%2F%2Fhome%2Fann%2Flake.jpg\n";
  plasma.Scripts.clear();
  EXPECT_TRUE(desktop->SetDesktopWallpaper(previous));
  ASSERT_EQ(plasma.Scripts.size(), 1u);
  // The saved value has two screens and the list only one. The script still carries the entry for
  // screen 1, and its absence from the list does not make the hand-back fail.
  EXPECT_NE(plasma.Scripts[0].find("saved[1] = ["), std::string::npos) << plasma.Scripts[0];
  EXPECT_FALSE(fs::exists(FrameLinkPath(first, 1)));
  EXPECT_FALSE(fs::exists(FrameLinkPath(second, 1)));
  EXPECT_TRUE(reporter.Lines.empty());

  // A value that is no file and no setting of Plasma's: its default.
  plasma.Scripts.clear();
  // The default is the image plugin with an empty image. The call still returns false, because the
  // value asked for was not restored.
  EXPECT_FALSE(desktop->SetDesktopWallpaper("x11-pixmap:0xZZ"));
  ASSERT_EQ(plasma.Scripts.size(), 1u);
  EXPECT_NE(plasma.Scripts[0].find("saved[0] = [decodeURIComponent(\"org.kde.image\"), decodeURIComponent(\"\")]"),
            std::string::npos)
      << plasma.Scripts[0];
  ASSERT_EQ(reporter.Lines.size(), 1u);
  EXPECT_NE(reporter.Lines[0].find("\"x11-pixmap:0xZZ\""), std::string::npos) << reporter.Lines[0];
  reporter.Lines.clear();

  plasma.Answers = false;
  desktop->SetWallpapers(layout, {first, second});
  desktop->SetWallpapers(layout, {first, second});
  // Each refusal goes to the reporter, which says it once.
  ASSERT_EQ(reporter.Lines.size(), 2u);
  // The text the runner left in its problem argument reaches the report.
  EXPECT_NE(reporter.Lines[0].find("not provided"), std::string::npos);
  fs::remove_all(dir);
}

TEST(KdeDesktop, ARunAfterAKillNeverHandsOverTheNameAScreenHolds) {
  std::string pattern = (fs::temp_directory_path() / "dayarc-kde-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string file = (dir / "Wallpaper.bmp").string();
  std::ofstream(file) << "frame";
  // kill -9 and a restart: Plasma shows the killed run's frame under the
  // first name, whose link is gone (or still there).
  for (const bool link_left : {false, true}) {
    SCOPED_TRACE(link_left ? "link left" : "link gone");
    if (link_left) {
      // A hard link, so the frame's data is there under both names. The call fails if the name
      // exists, so the first pass must leave none behind.
      ASSERT_EQ(link(file.c_str(), FrameLinkPath(file, 0).c_str()), 0);
    }
    TPlasmaDouble plasma;
    plasma.Screens = "0\t0\t0\t1920\t1080\torg.kde.image\t" + PercentEncode(FileUri(FrameLinkPath(file, 0))) + "\n";
    TRecordingReporter reporter;
    const std::unique_ptr<TDesktop> desktop = CreateKdeDesktopWith(plasma.Runner(), reporter, "test");
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->GetDesktopWallpaper(), file);
    plasma.Scripts.clear();
    // A fresh desktop would begin with name 0, which the screen already holds, so name 1 has to be
    // used. Name 0 must be gone afterwards in both passes.
    desktop->SetWallpapers(desktop->Layout(), {file});
    ASSERT_EQ(plasma.Scripts.size(), 1u);
    EXPECT_NE(plasma.Scripts[0].find(PercentEncode(FileUri(FrameLinkPath(file, 1)))), std::string::npos)
        << plasma.Scripts[0];
    EXPECT_FALSE(fs::exists(FrameLinkPath(file, 0)));
    // The double goes on listing the old frame, so the result is not looked at; what counts is
    // that the link goes.
    desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
    EXPECT_FALSE(fs::exists(FrameLinkPath(file, 1)));
  }
  fs::remove_all(dir);
}

TEST(KdeDesktop, PlasmasDefaultOrAGoneFileIsNothingToKeep) {
  TPlasmaDouble plasma;
  TRecordingReporter reporter;
  const std::unique_ptr<TDesktop> desktop = CreateKdeDesktopWith(plasma.Runner(), reporter, "test");
  ASSERT_NE(desktop, nullptr);
  // Screen 1 always has the default with no image, so the answer depends on screen 0.
  const auto token = [](const std::string& plugin, const std::string& image) {
    return FormatKdeToken({{0, {}, plugin, image}, {1, {}, "org.kde.image", ""}});
  };
  EXPECT_TRUE(desktop->NamesNoPicture(token("org.kde.image", "")));
  EXPECT_TRUE(desktop->NamesNoPicture(token("org.kde.image", "file:///no/such/picture.jpg")));
  // A path that is there.
  EXPECT_FALSE(desktop->NamesNoPicture(token("org.kde.image", FileUri(fs::temp_directory_path().string()))));
  // A plugin other than the image one is a choice of the user's even without an image, so it is
  // kept.
  EXPECT_FALSE(desktop->NamesNoPicture(token("org.kde.color", "")));
  EXPECT_TRUE(desktop->NamesNoPicture(desktop->NeutralWallpaper()));
  // The URI is decoded to a path, %20 to a space, and the screen without an image adds nothing.
  EXPECT_EQ(desktop->DescribeWallpaper(token("org.kde.image", "file:///home/ann/lake%20x.jpg")),
            "/home/ann/lake x.jpg");
}

TEST(KdeDesktop, NotChosenWhenPlasmaDoesNotAnswer) {
  TPlasmaDouble plasma;
  plasma.Answers = false;
  TRecordingReporter reporter;
  EXPECT_EQ(CreateKdeDesktopWith(plasma.Runner(), reporter, "test"), nullptr);
  ASSERT_EQ(reporter.Lines.size(), 1u);

  // The choice goes by the session's variables alone and asks no Plasma. The name may be in either
  // spelling, or one of several parted by colons.
  TSessionEnvironment env;
  env.Display = ":0";
  for (const char* names : {"KDE", "plasma", "X-Generic:KDE"}) {
    env.CurrentDesktop = names;
    const TChoice choice = ChooseBinding(env, Bindings());
    ASSERT_NE(choice.Binding, nullptr);
    EXPECT_STREQ(choice.Binding->Name, "kde") << names;
  }
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
