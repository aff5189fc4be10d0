// Each Linux theme unit's command lines against a recorded double: what it
// reads, what it sets for light and dark, what it puts back; and the hooks
// of theme.d, of which only the user's own run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/desktop_choice.h"
#include "platform/linux/theme_units.h"
#include "tests/platform/recorded_commands.h"
#include "tests/support/scoped_environment.h"

namespace dayarc::platform::linux_desktop {
namespace {

// Checks sibling lookup, theme channels and theme hooks. The channel tests pass a recorded runner,
// so what they compare are exact command lines in order. Current packs the user's theme into one
// tab-separated string, and Show and Restore get that string back as an argument, so a test can
// also hand them a made-up one. Take returns the command lines recorded since the last Take, which
// is why tests call it just to drop probes and reads. The hook tests run real shell scripts in a
// temporary folder, and the final test makes channels without a recorded runner.
TThemeInstalled Installed(std::set<std::string> names) {
  return [names](const std::string& name) { return names.count(name) > 0; };
}

// The lookup has to cope with several spellings: a "-dark" or "-Dark" suffix, and pairs that end
// in Light and Dark. The match is exact, so "Arc" finds "Arc-Dark" only because that very spelling
// is in the set.
TEST(ThemeSiblings, DarkAndLightNamesOfTheThemesPeopleInstall) {
  const TThemeInstalled installed = Installed({"Adwaita", "Adwaita-dark", "Yaru", "Yaru-dark", "Arc", "Arc-Dark",
                                               "BreezeLight", "BreezeDark", "Materia-light", "Materia-dark"});
  // Dark and Light are what the two lookups must return for Name. "Clearlooks" and "Nord-dark" are
  // not in the installed set, yet each comes back as its own light or dark name: only a sibling
  // has to be installed, not the theme the user already has.
  struct TCase {
    std::string Name, Dark, Light;
  } cases[] = {
      {"Adwaita", "Adwaita-dark", "Adwaita"},
      {"Adwaita-dark", "Adwaita-dark", "Adwaita"},
      {"Yaru", "Yaru-dark", "Yaru"},
      {"Arc", "Arc-Dark", "Arc"},
      {"Arc-Dark", "Arc-Dark", "Arc"},
      {"BreezeLight", "BreezeDark", "BreezeLight"},
      {"BreezeDark", "BreezeDark", "BreezeLight"},
      {"Materia-light", "Materia-dark", "Materia-light"},
      // Without a dark sibling installed: the fallback.
      {"Clearlooks", "FALLBACK", "Clearlooks"},
      // A dark theme whose light sibling is not installed.
      {"Nord-dark", "Nord-dark", "FALLBACK"},
      {"", "FALLBACK", "FALLBACK"},
  };
  // "FALLBACK" is the third argument handed back unchanged, so a result equal to it shows that no
  // sibling was found. An empty name has neither variant and gives the fallback both ways.
  for (const TCase& c : cases) {
    EXPECT_EQ(DarkSiblingOf(c.Name, installed, "FALLBACK"), c.Dark) << c.Name;
    EXPECT_EQ(LightSiblingOf(c.Name, installed, "FALLBACK"), c.Light) << c.Name;
  }
}

// One desktop's gsettings row with the answers of its double and the complete command lists
// expected of it. The lists are compared whole, so an extra read, a missing set or another order
// fails; where there is a colour scheme it is set before the GTK theme.
struct TGsettingsCase {
  const TGsettingsThemeRow* Row;
  // The keys the schemas have, as gsettings list-keys prints them.
  std::vector<std::pair<std::string, std::string>> Keys;
  // The fields are the unit's name, the colour scheme and the GTK theme, parted by tabs. The
  // values keep the quotes gsettings prints but lose its newline. Without a scheme key the middle
  // field is empty, which gives two tabs in a row, as in "mate\t\t'Yaru'".
  std::string UserValue;  // what Current gives with the user's values
  std::vector<std::string> Dark;
  std::vector<std::string> Light;
  // In these cases it equals Light, because the recorded user has the light theme 'Yaru' and,
  // where there is a scheme, 'default'.
  std::vector<std::string> Restore;
};

// The parameter is an index into GsettingsCases, not the case itself.
class GsettingsThemeTest : public ::testing::TestWithParam<int> {};

// The vector is built at the first call and lives to the end of the process, so the reference a
// test keeps to one of its elements stays valid.
const std::vector<TGsettingsCase>& GsettingsCases() {
  static const std::vector<TGsettingsCase> cases = {
      {&kGnomeThemeRow,
       {{"org.gnome.desktop.interface", "color-scheme\ngtk-theme\nicon-theme\n"}},
       "gnome\t'default'\t'Yaru'",
       {"gsettings set org.gnome.desktop.interface color-scheme 'prefer-dark'",
        "gsettings set org.gnome.desktop.interface gtk-theme 'Yaru-dark'"},
       {"gsettings set org.gnome.desktop.interface color-scheme 'default'",
        "gsettings set org.gnome.desktop.interface gtk-theme 'Yaru'"},
       {"gsettings set org.gnome.desktop.interface color-scheme 'default'",
        "gsettings set org.gnome.desktop.interface gtk-theme 'Yaru'"}},
      {&kCinnamonThemeRow,
       {{"org.cinnamon.desktop.interface", "gtk-theme\ngtk-theme-backup\n"}, {"org.x.apps.portal", "color-scheme\n"}},
       "cinnamon\t'default'\t'Yaru'",
       {"gsettings set org.x.apps.portal color-scheme 'prefer-dark'",
        "gsettings set org.cinnamon.desktop.interface gtk-theme 'Yaru-dark'"},
       {"gsettings set org.x.apps.portal color-scheme 'default'",
        "gsettings set org.cinnamon.desktop.interface gtk-theme 'Yaru'"},
       {"gsettings set org.x.apps.portal color-scheme 'default'",
        "gsettings set org.cinnamon.desktop.interface gtk-theme 'Yaru'"}},
      // Cinnamon without the XApp portal's schema: the GTK theme alone.
      {&kCinnamonThemeRow,
       {{"org.cinnamon.desktop.interface", "gtk-theme\n"}},
       "cinnamon\t\t'Yaru'",
       {"gsettings set org.cinnamon.desktop.interface gtk-theme 'Yaru-dark'"},
       {"gsettings set org.cinnamon.desktop.interface gtk-theme 'Yaru'"},
       {"gsettings set org.cinnamon.desktop.interface gtk-theme 'Yaru'"}},
      // A desktop without a theme setting of its own: GTK's and the
      // portal's keys, under the unit's own name.
      {&kGtkThemeRow,
       {{"org.gnome.desktop.interface", "color-scheme\ngtk-theme\n"}},
       "gtk\t'default'\t'Yaru'",
       {"gsettings set org.gnome.desktop.interface color-scheme 'prefer-dark'",
        "gsettings set org.gnome.desktop.interface gtk-theme 'Yaru-dark'"},
       {"gsettings set org.gnome.desktop.interface color-scheme 'default'",
        "gsettings set org.gnome.desktop.interface gtk-theme 'Yaru'"},
       {"gsettings set org.gnome.desktop.interface color-scheme 'default'",
        "gsettings set org.gnome.desktop.interface gtk-theme 'Yaru'"}},
      {&kMateThemeRow,
       {{"org.mate.interface", "gtk-theme\n"}},
       "mate\t\t'Yaru'",
       {"gsettings set org.mate.interface gtk-theme 'Yaru-dark'"},
       {"gsettings set org.mate.interface gtk-theme 'Yaru'"},
       {"gsettings set org.mate.interface gtk-theme 'Yaru'"}},
  };
  return cases;
}

// Walks one channel through a whole run: made, read, dark, light, put back. The user's value is
// read once and passed to each later call, so what is put back comes from that string and not from
// what the channel set in between.
TEST_P(GsettingsThemeTest, ReadsShowsAndPutsBack) {
  const TGsettingsCase& c = GsettingsCases()[GetParam()];
  TRecordedCommands commands;
  // A schema not listed is missing.
  commands.Answer("gsettings list-keys", {1, ""});
  // The narrower answer, added after the general failure, is the one in force for its schema. In
  // the third case org.x.apps.portal keeps the exit status 1, so the channel must do without the
  // scheme.
  for (const auto& [schema, keys] : c.Keys) commands.Answer("gsettings list-keys " + schema, {0, keys});
  commands.Answer("gsettings get " + std::string(c.Row->GtkSchema) + " gtk-theme", {0, "'Yaru'\n"});
  // SchemeSchema is null for a row without a colour scheme, and a std::string must not be made
  // from a null pointer. For Cinnamon without the portal this answer is recorded all the same, yet
  // the expected value has no scheme: the listed keys decide, not whether a get would succeed.
  if (c.Row->SchemeSchema) commands.Answer("gsettings get " + std::string(c.Row->SchemeSchema) + " color-scheme", {0, "'default'\n"});
  TRecordedReporter reporter;
  std::unique_ptr<TThemeChannel> theme =
      CreateGsettingsTheme(*c.Row, reporter, commands.Runner(), Installed({"Yaru", "Yaru-dark"}));
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->Name(), c.Row->Name);
  // Drops the list-keys probes made while the channel was created; the Take after Current drops
  // its reads in the same way. Without them the dark list would begin with commands that are not
  // Show's.
  commands.Take();
  const std::string user = theme->Current();
  EXPECT_EQ(user, c.UserValue);
  commands.Take();
  // The empty third argument names no themes, so the channel derives them: 'Yaru' gives
  // 'Yaru-dark', which is installed here.
  EXPECT_TRUE(theme->Show(TThemeMode::Dark, user, {}));
  EXPECT_EQ(commands.Take(), c.Dark);
  EXPECT_TRUE(theme->Show(TThemeMode::Light, user, {}));
  EXPECT_EQ(commands.Take(), c.Light);
  EXPECT_TRUE(theme->Restore(user));
  EXPECT_EQ(commands.Take(), c.Restore);
  EXPECT_TRUE(reporter.Reports.empty());
}

// Range leaves out its end, so 0 to 5 runs the indexes 0 to 4, one for each of the five cases. The
// end has to move with the list: a case added without it never runs, and an end that is too high
// reads past the vector, since operator[] does not check.
INSTANTIATE_TEST_SUITE_P(Rows, GsettingsThemeTest, ::testing::Range(0, 5));

TEST(GsettingsTheme, NamedThemesAndAUserInTheDarkAlready) {
  TRecordedCommands commands;
  commands.Answer("gsettings list-keys org.gnome.desktop.interface", {0, "color-scheme\ngtk-theme\n"});
  TRecordedReporter reporter;
  // Nothing counts as installed, so a sibling lookup can only end at a fallback. The named
  // 'Arc-Dark' is set all the same, which shows that named themes are not checked against the
  // installed ones. The checks look at the last command because the GTK theme is set after the
  // colour scheme.
  auto theme = CreateGsettingsTheme(kGnomeThemeRow, reporter, commands.Runner(), Installed({}));
  ASSERT_NE(theme, nullptr);
  commands.Take();
  // ThemeLight / ThemeDark win over the user's own.
  theme->Show(TThemeMode::Dark, "gnome\t'default'\t'Yaru'", {"Arc", "Arc-Dark"});
  EXPECT_EQ(commands.Take().back(), "gsettings set org.gnome.desktop.interface gtk-theme 'Arc-Dark'");
  // Started in the dark: light is Adwaita itself, not its dark variant.
  theme->Show(TThemeMode::Light, "gnome\t'prefer-dark'\t'Adwaita-dark'", {});
  EXPECT_EQ(commands.Take().back(), "gsettings set org.gnome.desktop.interface gtk-theme 'Adwaita'");
  // A theme without a dark sibling: GTK's own dark one.
  theme->Show(TThemeMode::Dark, "gnome\t'default'\t'Clearlooks'", {});
  EXPECT_EQ(commands.Take().back(), "gsettings set org.gnome.desktop.interface gtk-theme 'Adwaita-dark'");
}

// Two stages share one double and one reporter. First no schema is found, so no channel is made
// and the reason is reported once; then the schema is there but reads and sets fail, and the
// channel has to go on reporting without breaking off.
TEST(GsettingsTheme, FailuresAreSaidAndMissingSchemasRefused) {
  TRecordedCommands commands;
  commands.Answer("gsettings list-keys", {1, ""});
  TRecordedReporter reporter;
  EXPECT_EQ(CreateGsettingsTheme(kMateThemeRow, reporter, commands.Runner(), Installed({})), nullptr);
  ASSERT_EQ(reporter.Reports.size(), 1u);
  EXPECT_EQ(reporter.Reports[0], "theme-mate: The theme cannot follow the sun: gsettings has no org.mate.interface gtk-theme");

  // From here the key exists, so creation succeeds, while the two answers below make each get and
  // each set exit with 1.
  commands.Answer("gsettings list-keys org.mate.interface", {0, "gtk-theme\n"});
  commands.Answer("gsettings get", {1, ""});
  commands.Answer("gsettings set", {1, ""});
  reporter.Reports.clear();
  auto theme = CreateGsettingsTheme(kMateThemeRow, reporter, commands.Runner(), Installed({}));
  ASSERT_NE(theme, nullptr);
  // Each frame reads, then sets: both failures are there, each said once
  // by its own topic however many frames fail alike.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(theme->Current(), "");
    EXPECT_FALSE(theme->Show(TThemeMode::Dark, "mate\t\t'Menta'", {}));
  }
  // A cleared topic counts as settled, and the same failure after it would be shown anew. Reading
  // and setting have topics of their own, and neither may be cleared while its command goes on
  // failing.
  EXPECT_EQ(std::count(reporter.Cleared.begin(), reporter.Cleared.end(), "theme-mate"), 0);
  EXPECT_EQ(std::count(reporter.Cleared.begin(), reporter.Cleared.end(), "theme-mate-read"), 0);
  // Keeps the two reports of the first frame, one from Current and one from Show, and drops the
  // repeats, so that Restore's report lands at index 2. If there had been fewer than two, resize
  // would add empty strings and the comparisons below would fail.
  reporter.Reports.resize(2);
  EXPECT_FALSE(theme->Restore("gnome\t'default'\t'Adwaita'"));
  ASSERT_EQ(reporter.Reports.size(), 3u);
  EXPECT_EQ(reporter.Reports[0], "theme-mate-read: gsettings cannot read org.mate.interface gtk-theme: exit status 1");
  // rfind with position 0 tests for a prefix, so the end of the message is left open.
  // 'Adwaita-dark' is the fallback, as no sibling of 'Menta' is installed.
  EXPECT_EQ(reporter.Reports[1].rfind("theme-mate: gsettings could not set org.mate.interface gtk-theme to 'Adwaita-dark'", 0), 0u);
  EXPECT_EQ(reporter.Reports[2], "theme-mate: The theme of before is not one of mate's; left as it is");
}

TEST(XfceTheme, TheXsettingsThemeNameSetAndPutBack) {
  TRecordedCommands commands;
  commands.Answer("xfconf-query -c xsettings -p /Net/ThemeName", {0, "Greybird\n"});
  TRecordedReporter reporter;
  auto theme = CreateXfceTheme(reporter, commands.Runner(), Installed({"Greybird", "Greybird-dark"}));
  const std::string user = theme->Current();
  EXPECT_EQ(user, "xfce\tGreybird");
  EXPECT_EQ(commands.Take(), std::vector<std::string>{"xfconf-query -c xsettings -p /Net/ThemeName"});
  theme->Show(TThemeMode::Dark, user, {});
  theme->Show(TThemeMode::Light, user, {});
  theme->Restore(user);
  // Three calls give exactly three commands: Show and Restore set the property without reading it
  // first. Light and Restore write the same name because the user's theme is the light one.
  EXPECT_EQ(commands.Take(), (std::vector<std::string>{
                                 "xfconf-query -c xsettings -p /Net/ThemeName -n -t string -s Greybird-dark",
                                 "xfconf-query -c xsettings -p /Net/ThemeName -n -t string -s Greybird",
                                 "xfconf-query -c xsettings -p /Net/ThemeName -n -t string -s Greybird",
                             }));
  // A property that was never set is removed again at the hand-back.
  commands.Answer("xfconf-query -c xsettings -p /Net/ThemeName", {1, ""});
  // The trailing " -" matches the command lines that go on with an option, such as -n or -r, but
  // not the bare query. So the read fails as for a property that does not exist, while setting and
  // removing succeed.
  commands.Answer("xfconf-query -c xsettings -p /Net/ThemeName -", {0, ""});
  // The failed query is taken as a property without a value: the unit's prefix with an empty name,
  // and no report. That empty name is what later makes Restore remove the property with -r instead
  // of writing a theme.
  EXPECT_EQ(theme->Current(), "xfce\t");
  commands.Take();
  // The pair is the light name, then the dark one. Only the dark one is given here, and it is used
  // although it is not in the installed set.
  EXPECT_TRUE(theme->Show(TThemeMode::Dark, "xfce\t", {"", "Named-Dark"}));
  EXPECT_TRUE(theme->Restore("xfce\t"));
  EXPECT_EQ(commands.Take(), (std::vector<std::string>{
                                 "xfconf-query -c xsettings -p /Net/ThemeName -n -t string -s Named-Dark",
                                 "xfconf-query -c xsettings -p /Net/ThemeName -r",
                             }));
  EXPECT_TRUE(reporter.Reports.empty());
}

TEST(KdeTheme, ColourSchemesAppliedAndReadBack) {
  TRecordedCommands commands;
  // Show and Restore run this same command before they apply anything, so its recorded answer
  // stands for the scheme in force. The double does not change it when a scheme is applied; the
  // test has to set it by hand.
  const std::string read = "kreadconfig5 --file kdeglobals --group General --key ColorScheme";
  commands.Answer(read, {0, "BreezeLight\n"});
  TRecordedReporter reporter;
  auto theme = CreateKdeTheme(reporter, commands.Runner(), Installed({"BreezeLight", "BreezeDark"}));
  const std::string user = theme->Current();
  EXPECT_EQ(user, "kde\tBreezeLight");
  commands.Take();
  EXPECT_TRUE(theme->Show(TThemeMode::Dark, user, {}));
  EXPECT_EQ(commands.Take(), (std::vector<std::string>{read, "plasma-apply-colorscheme BreezeDark"}));
  // The scheme in force is not applied again (the tool refuses that).
  EXPECT_TRUE(theme->Show(TThemeMode::Light, user, {}));
  EXPECT_EQ(commands.Take(), std::vector<std::string>{read});
  // No scheme named in kdeglobals: Plasma's default is handed back.
  commands.Answer(read, {0, "BreezeDark\n"});
  EXPECT_TRUE(theme->Restore("kde\t"));
  EXPECT_EQ(commands.Take(), (std::vector<std::string>{read, "plasma-apply-colorscheme BreezeLight"}));
  // The user's scheme is dark and a light one is named: the named one wins over the sibling
  // BreezeLight. It differs from the recorded BreezeDark, so it is applied.
  EXPECT_TRUE(theme->Show(TThemeMode::Light, "kde\tBreezeDark", {"MyLight", ""}));
  EXPECT_EQ(commands.Take().back(), "plasma-apply-colorscheme MyLight");

  // The read still answers BreezeDark, so going light needs BreezeLight applied, and that now
  // fails. Cleared is emptied first so that only the failing tries are counted, not the successes
  // before them.
  commands.Answer("plasma-apply-colorscheme", {1, ""});
  reporter.Cleared.clear();
  EXPECT_FALSE(theme->Show(TThemeMode::Light, user, {}));
  // The next frame's try reads first; the failure's topic stays unsettled,
  // so the same failure is shown once.
  EXPECT_FALSE(theme->Show(TThemeMode::Light, user, {}));
  EXPECT_EQ(std::count(reporter.Cleared.begin(), reporter.Cleared.end(), "theme-kde"), 0);
  ASSERT_EQ(reporter.Reports.size(), 2u);
  EXPECT_EQ(reporter.Reports[0], reporter.Reports[1]);
  reporter.Reports.resize(1);
  EXPECT_EQ(reporter.Reports[0], "theme-kde: plasma-apply-colorscheme BreezeLight failed: exit status 1");
}

// An empty name and no name are different answers. "kde\t" is KDE's own value with no scheme
// named, while "kde" without the tab, or another unit's prefix, gives nullopt. Only the prefix is
// cut, so a later tab stays part of the name.
TEST(ThemeUnitValues, TheNameAfterAUnitsPrefix) {
  const struct {
    const char* value;
    std::optional<std::string> name;
  } cases[] = {
      {"kde\tBreezeDark", "BreezeDark"},
      {"kde\t", ""},
      {"kde\tName\twith tab", "Name\twith tab"},
      {"xfce\tBreezeDark", std::nullopt},
      {"kde", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NameAfterPrefix(c.value, "kde\t"), c.name) << c.value;
}

// A value of another unit's is neither followed nor handed back: the
// unit's own default stands in for the user's theme.
TEST(ThemeUnitValues, XfceAndKdeLeaveAnotherUnitsValueAsItIs) {
  const std::string other = "gnome\t'default'\t'Adwaita'";
  const struct {
    const char* name;
    // Both factories have this signature, so one loop can run the same checks on either unit.
    std::unique_ptr<TThemeChannel> (*create)(TReporter&, TCommandRunner, TThemeInstalled);
    std::string light;
  } units[] = {
      {"xfce", CreateXfceTheme, "xfconf-query -c xsettings -p /Net/ThemeName -n -t string -s Adwaita"},
      {"kde", CreateKdeTheme, "plasma-apply-colorscheme BreezeLight"},
  };
  for (const auto& unit : units) {
    TRecordedCommands commands;
    // The scheme in force must not be BreezeLight, or the KDE unit would find it already applied
    // and run no command for the light check below.
    commands.Answer("kreadconfig5", {0, "BreezeDark\n"});
    TRecordedReporter reporter;
    auto theme = unit.create(reporter, commands.Runner(), Installed({}));
    EXPECT_FALSE(theme->Restore(other)) << unit.name;
    // The refusal comes before any command is run, so not even a read is recorded.
    EXPECT_TRUE(commands.Take().empty()) << unit.name;
    ASSERT_EQ(reporter.Reports.size(), 1u) << unit.name;
    EXPECT_EQ(reporter.Reports[0], "theme-" + std::string(unit.name) + ": The theme of before is not one of " +
                                       unit.name + "'s; left as it is");
    // Unlike Restore, Show succeeds with a foreign value. The 'Adwaita' inside the gnome string is
    // not picked out; each unit goes to its own light default.
    EXPECT_TRUE(theme->Show(TThemeMode::Light, other, {})) << unit.name;
    EXPECT_EQ(commands.Take().back(), unit.light) << unit.name;
  }
}

// The hooks: a folder of the test's own as $XDG_CONFIG_HOME; each hook
// writes what it was given into a file of its own.
class ThemeHooksTest : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer. The
  // variable is set before any hook runs, since the hook folder is looked up through it. The
  // explicit chmod makes the folder's mode independent of the umask; a folder that others may
  // write to would run nothing.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dayarc-hooks-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    environment_.Set("XDG_CONFIG_HOME", root_);
    hooks_ = root_ + "/dayarc/theme.d";
    std::filesystem::create_directories(hooks_);
    chmod(hooks_.c_str(), 0700);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The marker goes into root_, outside the hook folder, so it is never taken for a hook itself.
  // The body comes after the echo, so a hook that ends with "exit 3" has still left its mark.
  void Hook(const std::string& name, mode_t mode, const std::string& body = "") {
    const std::string path = hooks_ + "/" + name;
    // The temporary stream is closed at the end of this statement. That matters for the run: Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\necho \"$1\" >> '" << root_ << "/ran-" << name << "'\n" << body;
    chmod(path.c_str(), mode);
  }
  // A file that does not exist reads as an empty string, which stands for a hook that did not run.
  // One that ran leaves at least a newline, even with an empty argument.
  std::string Ran(const std::string& name) {
    std::ifstream in(root_ + "/ran-" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing_support::TScopedEnvironment environment_;
  std::string root_;
  std::string hooks_;
};

TEST_F(ThemeHooksTest, OnlyTheUsersOwnExecutablesRunWithTheMode) {
  EXPECT_EQ(ThemeHookFolder(), hooks_);
  Hook("10-editor", 0700);
  Hook("20-failing", 0755, "exit 3\n");
  Hook("30-group-writable", 0770);
  Hook("40-others-writable", 0707);
  Hook("50-not-executable", 0600);
  // This hook and the backup below have a mode that would let them run, so only their names keep
  // them out.
  Hook(".hidden", 0700);
  Hook("60-backup~", 0700);
  std::filesystem::create_directory(hooks_ + "/70-folder");
  TRecordedReporter reporter;
  // The markers and exit statuses are checked right after the calls, so the run has to wait for
  // its hooks to end.
  RunThemeHooks(TThemeMode::Dark, reporter);
  RunThemeHooks(TThemeMode::Light, reporter);
  EXPECT_EQ(Ran("10-editor"), "dark\nlight\n");
  EXPECT_EQ(Ran("20-failing"), "dark\nlight\n");
  for (const char* name : {"30-group-writable", "40-others-writable", "50-not-executable", ".hidden", "60-backup~"}) {
    EXPECT_EQ(Ran(name), "") << name;
  }
  // Counts the reports that contain the text. With one run for dark and one for light, a complaint
  // made at each switch gives 2.
  const auto said = [&](const std::string& text) {
    return std::count_if(reporter.Reports.begin(), reporter.Reports.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  // The same failure at each switch: said to its topic alike, so shown once.
  EXPECT_EQ(said(hooks_ + "/20-failing failed: exit status 3"), 2);
  EXPECT_EQ(std::count(reporter.Cleared.begin(), reporter.Cleared.end(), "theme-hook:" + hooks_ + "/20-failing"), 0);
  // A hook that succeeds clears its topic each time, hence 2 for two switches, while the failing
  // one must not clear its own.
  EXPECT_EQ(std::count(reporter.Cleared.begin(), reporter.Cleared.end(), "theme-hook:" + hooks_ + "/10-editor"), 2);
  EXPECT_EQ(said(hooks_ + "/30-group-writable does not run: others may write to it"), 2);
  EXPECT_EQ(said(hooks_ + "/40-others-writable does not run: others may write to it"), 2);
  EXPECT_EQ(said(hooks_ + "/50-not-executable does not run: it is not executable"), 2);
  EXPECT_EQ(said(hooks_ + "/70-folder does not run: it is not a regular file"), 2);
}

TEST_F(ThemeHooksTest, AFolderOthersMayWriteToRunsNothing) {
  // The hook by itself would be allowed to run, so the folder's mode is the only thing that stops
  // it. The single report is about the folder, not about each hook in it.
  Hook("10-editor", 0700);
  chmod(hooks_.c_str(), 0777);
  TRecordedReporter reporter;
  RunThemeHooks(TThemeMode::Dark, reporter);
  EXPECT_EQ(Ran("10-editor"), "");
  ASSERT_EQ(reporter.Reports.size(), 1u);
  EXPECT_EQ(reporter.Reports[0], "theme-hooks: The theme hooks in " + hooks_ + " do not run: others may write to it");

  // A link in place of the folder is not followed.
  chmod(hooks_.c_str(), 0700);
  std::filesystem::rename(hooks_, root_ + "/elsewhere");
  // The mode is back to 0700 and the target is the same folder as before, so the link itself is
  // the one reason left to refuse.
  std::filesystem::create_directory_symlink(root_ + "/elsewhere", hooks_);
  reporter.Reports.clear();
  RunThemeHooks(TThemeMode::Dark, reporter);
  EXPECT_EQ(Ran("10-editor"), "");
  ASSERT_EQ(reporter.Reports.size(), 1u);
  EXPECT_EQ(reporter.Reports[0], "theme-hooks: The theme hooks in " + hooks_ + " do not run: it is not a folder");
}

TEST_F(ThemeHooksTest, AHookOfSomeoneElseDoesNotRun) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to someone else";
  // Mode 0755 gives nobody but the owner write access, so after the chown the owner is the only
  // ground for refusal.
  Hook("10-planted", 0755);
  ASSERT_EQ(chown((hooks_ + "/10-planted").c_str(), 65534, 65534), 0);
  TRecordedReporter reporter;
  RunThemeHooks(TThemeMode::Dark, reporter);
  EXPECT_EQ(Ran("10-planted"), "");
  ASSERT_EQ(reporter.Reports.size(), 1u);
  EXPECT_EQ(reporter.Reports[0],
            "theme-hook:" + hooks_ + "/10-planted: The theme hook " + hooks_ + "/10-planted does not run: it belongs to someone else");
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop

namespace dayarc::platform::linux_desktop {
namespace {

// Every row of the bindings' table has its theme unit, GTK's own keys for
// the desktops without a theme setting; only the file-alone row has none.
TEST(ThemeChoice, EveryBindingHasItsUnit) {
  // Channels are made here without a recorded runner, so the outcome depends on the machine's
  // schemas. A status other than 0 also covers a machine without gsettings.
  if (std::system("gsettings list-keys org.gnome.desktop.interface >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GSettings has no org.gnome.desktop.interface here";
  }
  TRecordedReporter reporter;
  for (const TBinding& binding : Bindings()) {
    const std::string name = binding.Name;
    const std::unique_ptr<TThemeChannel> theme = CreateThemeChannel(name, reporter);
    if (name == "none") {
      EXPECT_EQ(theme, nullptr);
      continue;
    }
    if (name == "cinnamon" || name == "mate") {
      // Their schemas come with their desktops.
      if (!theme) continue;
    }
    ASSERT_NE(theme, nullptr) << name;
    // These five names come back as the channel's own; any other binding that gets a channel must
    // get the one called "gtk". Cinnamon and MATE may have no channel, but if they have one, its
    // name is checked too.
    const bool own = name == "gnome" || name == "xfce" || name == "kde" || name == "cinnamon" || name == "mate";
    EXPECT_EQ(theme->Name(), own ? name : std::string("gtk")) << name;
  }
  EXPECT_EQ(CreateThemeChannel("windows", reporter), nullptr);
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
