#include "config/config_location.h"

#include <gtest/gtest.h>

#include <string>

namespace dayarc {
namespace {

TEST(ChooseConfigLocationTest, Table) {
  const std::string path = "/usr/local/bin:/usr/bin:/bin:/home/ann/.local/bin/";
  struct TCase {
    const char* name;
    TConfigLocationFacts facts;
    const char* file;
    TDefaultFileForm form;
    bool make_folder;
  };
  // own: the folder is the user's to write; it no longer decides anything,
  // and the table shows that.
  const auto facts = [&](const char* folder, bool beside, [[maybe_unused]] bool own, const char* xdg = "",
                         const char* home = "/home/ann", bool windows = false) {
    TConfigLocationFacts f;
    f.Windows = windows;
    f.ProgramFolder = folder;
    f.BesideExists = beside;
    f.PathVariable = path;
    f.XdgConfigHome = xdg;
    f.Home = home;
    return f;
  };
  const TDefaultFileForm classic = TDefaultFileForm::Classic;
  const TDefaultFileForm unix_form = TDefaultFileForm::Unix;
  const TCase cases[] = {
      // A copy of the user's own keeps the settings in the user's folder, so
      // that removing a build folder never takes the place with it...
      {"portable copy", facts("/home/ann/dayarc", false, true), "/home/ann/.config/dayarc/Config.ini", unix_form, true},
      {"build folder", facts("/home/ann/src/dayarc/build", false, true), "/home/ann/.config/dayarc/Config.ini",
       unix_form, true},
      // ...unless a Config.ini lies beside it: a portable copy chooses
      // itself by its file.
      {"portable copy with its file", facts("/home/ann/dayarc", true, true), "/home/ann/dayarc/Config.ini", classic,
       false},
      {"system folder", facts("/usr/bin", false, false), "/home/ann/.config/dayarc/Config.ini", unix_form, true},
      {"system folder, XDG_CONFIG_HOME", facts("/usr/bin", false, false, "/home/ann/etc"),
       "/home/ann/etc/dayarc/Config.ini", unix_form, true},
      {"relative XDG_CONFIG_HOME is ignored", facts("/usr/bin", false, false, "etc"),
       "/home/ann/.config/dayarc/Config.ini", unix_form, true},
      // root owns /usr/local/bin and may write it, yet it is shared.
      {"command folder of root", facts("/usr/local/bin", false, true, "", "/root"), "/root/.config/dayarc/Config.ini",
       unix_form, true},
      {"own command folder on PATH", facts("/home/ann/.local/bin", false, true),
       "/home/ann/.config/dayarc/Config.ini", unix_form, true},
      {"a Config.ini already beside a command", facts("/home/ann/.local/bin", true, true),
       "/home/ann/.local/bin/Config.ini", classic, false},
      {"someone else's folder", facts("/opt/dayarc", false, false), "/home/ann/.config/dayarc/Config.ini", unix_form,
       true},
      {"read-only copy with its Config.ini", facts("/media/cd", true, false), "/media/cd/Config.ini", classic, false},
      {"no HOME at all", facts("/usr/bin", false, false, "", ""), "/usr/bin/Config.ini", classic, false},
      {"root folder", facts("/", false, true), "/home/ann/.config/dayarc/Config.ini", unix_form, true},
      {"root folder with its file", facts("/", true, true), "/Config.ini", classic, false},
      {"Windows installer folder", facts("C:/Users/ann/AppData/Local/Programs/dayarc", false, false, "", "", true),
       "C:/Users/ann/AppData/Local/Programs/dayarc/Config.ini", classic, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TConfigLocation location = ChooseConfigLocation(c.facts);
    EXPECT_EQ(location.File, c.file);
    EXPECT_EQ(location.Form, c.form);
    EXPECT_EQ(location.MakeFolder, c.make_folder);
    EXPECT_FALSE(location.Why.empty());
  }
}

}  // namespace
}  // namespace dayarc
