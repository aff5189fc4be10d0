// Where Config.ini lies: beside the program where one lies there already (a
// portable copy chooses itself by its file), else in the user's
// configuration folder.
#pragma once

#include <string>

#include "config/config.h"

namespace dayarc {

// What the choice depends on, gathered by FindConfigLocation.
struct TConfigLocationFacts {
  bool Windows = false;
  // The folder that holds the program file, "/" separators.
  std::string ProgramFolder;
  // Something named Config.ini lies there already (a file, a link, anything).
  bool BesideExists = false;
  // $PATH, $XDG_CONFIG_HOME and $HOME ("" when unset).
  std::string PathVariable;
  std::string XdgConfigHome;
  std::string Home;
};

struct TConfigLocation {
  std::string File;
  // How to write the default file there, and whether to make its folder.
  TDefaultFileForm Form = TDefaultFileForm::Classic;
  bool MakeFolder = false;
  // Why this place, in a few words for the start-up report.
  std::string Why;
};

// Windows: always beside the program (an installer puts it into
// %LOCALAPPDATA%\Programs\dayarc, which is the user's). Elsewhere: a
// Config.ini already beside the program is used; else
// $XDG_CONFIG_HOME/dayarc/Config.ini, or ~/.config/dayarc/Config.ini, written
// with LF and UTF-8; beside the program only without HOME and
// XDG_CONFIG_HOME.
TConfigLocation ChooseConfigLocation(const TConfigLocationFacts& facts);

// The facts of this process for program_file (the full path of the program).
TConfigLocationFacts GatherConfigLocationFacts(const std::string& program_file);

// ChooseConfigLocation of GatherConfigLocationFacts.
TConfigLocation FindConfigLocation(const std::string& program_file);

}  // namespace dayarc
