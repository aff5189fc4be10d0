// The user's theme hooks: programs in theme.d run with "light" or "dark".
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/command_runner.h"
#include "platform/linux/linux_desktop.h"
#include "platform/theme.h"

namespace dayarc::platform {
namespace {

// A hook holds up the next frame while it runs.
constexpr int HOOK_TIME_LIMIT_MS = 10000;

// Only what no one but the user (or root) could have put or changed may
// run: anything else could be someone else's program run as the user.
std::string WhyNotTrusted(const struct stat& status, bool folder) {
  if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
    return folder ? "it is not a folder" : "it is not a regular file";
  }
  if (status.st_uid != geteuid() && status.st_uid != 0) return "it belongs to someone else";
  if (status.st_mode & (S_IWGRP | S_IWOTH)) return "others may write to it";
  if (!folder && !(status.st_mode & S_IXUSR)) return "it is not executable";
  return std::string();
}

}  // namespace

std::string ThemeHookFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/dayarc/theme.d";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/dayarc/theme.d";
}

void RunThemeHooks(TThemeMode mode, TReporter& reporter) {
  const std::string folder = ThemeHookFolder();
  struct stat folder_status {};
  if (lstat(folder.c_str(), &folder_status) != 0) return;
  // The folder itself is not followed through a link.
  if (const std::string why = WhyNotTrusted(folder_status, true); !why.empty()) {
    reporter.Report("theme-hooks", "The theme hooks in " + folder + " do not run: " + why);
    return;
  }
  reporter.Clear("theme-hooks");
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // Editors' backups and hidden files are no hooks.
      if (name.empty() || name[0] == '.' || name.back() == '~') continue;
      names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    const std::string topic = "theme-hook:" + path;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) continue;
    if (const std::string why = WhyNotTrusted(status, false); !why.empty()) {
      reporter.Report(topic, "The theme hook " + path + " does not run: " + why);
      continue;
    }
    const int exit_status = linux_desktop::RunCommand({path, ThemeModeName(mode)}, nullptr, HOOK_TIME_LIMIT_MS);
    if (exit_status == 0) {
      reporter.Clear(topic);
    } else {
      reporter.Report(topic, "The theme hook " + path + " failed: " +
                                 linux_desktop::CommandFailureText(exit_status));
    }
  }
}

}  // namespace dayarc::platform
