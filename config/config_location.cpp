#include "config/config_location.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "config/utf8_path.h"

namespace dayarc {
namespace {

namespace fs = std::filesystem;

// "/usr/bin/" and "/usr/bin" are one folder; "." and "" in $PATH are the
// working directory, never the program's folder as such.
std::string FolderKey(std::string_view folder) {
  std::string key = Utf8OfPath(PathOfUtf8(std::string(folder)).lexically_normal());
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

bool IsOnPath(const std::string& folder, std::string_view path_variable) {
  const std::string key = FolderKey(folder);
  while (!path_variable.empty()) {
    const std::size_t colon = path_variable.find(':');
    const std::string_view entry = path_variable.substr(0, colon);
    if (entry.starts_with('/') && FolderKey(entry) == key) return true;
    if (colon == std::string_view::npos) break;
    path_variable.remove_prefix(colon + 1);
  }
  return false;
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

TConfigLocation ChooseConfigLocation(const TConfigLocationFacts& facts) {
  TConfigLocation beside;
  beside.File = Join(facts.ProgramFolder, CONFIG_FILE_NAME);
  beside.Form = TDefaultFileForm::Classic;
  if (facts.Windows) {
    beside.Why = "beside the program";
    return beside;
  }
  if (facts.BesideExists) {
    beside.Why = "beside the program, where it was found";
    return beside;
  }
  // Every other copy, from a package, an install or a build folder, keeps
  // the file where the user's settings live, so that a new build or a
  // removed build folder never takes the place away.
  const bool shared = IsOnPath(facts.ProgramFolder, facts.PathVariable);

  // Relative values are to be ignored, as the XDG base directory rules say.
  std::string base;
  if (facts.XdgConfigHome.starts_with('/')) {
    base = facts.XdgConfigHome;
  } else if (facts.Home.starts_with('/')) {
    base = Join(facts.Home, ".config");
  } else {
    beside.Why = "beside the program, for want of HOME and XDG_CONFIG_HOME";
    return beside;
  }
  TConfigLocation user;
  user.File = Join(Join(base, "dayarc"), CONFIG_FILE_NAME);
  user.Form = TDefaultFileForm::Unix;
  user.MakeFolder = true;
  user.Why = shared ? "in the user's configuration folder, as the program lies in a command folder (" +
                          FolderKey(facts.ProgramFolder) + ")"
                    : "in the user's configuration folder, as no Config.ini lies beside the program in " +
                          FolderKey(facts.ProgramFolder);
  return user;
}

TConfigLocationFacts GatherConfigLocationFacts(const std::string& program_file) {
  TConfigLocationFacts facts;
#ifdef _WIN32
  facts.Windows = true;
#endif
  facts.ProgramFolder = Utf8OfPath(PathOfUtf8(program_file).parent_path());
  std::error_code error;
  facts.BesideExists = fs::exists(fs::symlink_status(PathOfUtf8(Join(facts.ProgramFolder, CONFIG_FILE_NAME)), error));
  facts.PathVariable = Variable("PATH");
  facts.XdgConfigHome = Variable("XDG_CONFIG_HOME");
  facts.Home = Variable("HOME");
  return facts;
}

TConfigLocation FindConfigLocation(const std::string& program_file) {
  return ChooseConfigLocation(GatherConfigLocationFacts(program_file));
}

}  // namespace dayarc
