// The user's theme hooks on Windows: the .exe programs in
// %LOCALAPPDATA%\dayarc\theme.d, run with "light" or "dark". Only programs:
// a script would need a shell to run it.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/theme.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {
namespace {

using namespace windows_desktop;

constexpr DWORD HOOK_TIME_LIMIT_MS = 10000;

bool EndsWithExe(const std::wstring& name) {
  if (name.size() < 5) return false;
  std::wstring end = name.substr(name.size() - 4);
  for (wchar_t& c : end) c = static_cast<wchar_t>(towlower(c));
  return end == L".exe";
}

// The exit code, or why the hook did not run to its end.
std::string RunHook(const std::wstring& path, TThemeMode mode) {
  // One argument after the quoted program's path: CommandLineToArgvW gives
  // the two words back, whatever the path holds ('"' is no file name's).
  std::wstring command = L"\"" + path + L"\" " + (mode == TThemeMode::Dark ? L"dark" : L"light");
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    return "it could not be started: " + ErrorText(GetLastError());
  }
  CloseHandle(process.hThread);
  std::string problem;
  if (WaitForSingleObject(process.hProcess, HOOK_TIME_LIMIT_MS) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 1000);
    problem = "it was still running after " + std::to_string(HOOK_TIME_LIMIT_MS / 1000) + " s";
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 0) problem = "exit status " + std::to_string(code);
  }
  CloseHandle(process.hProcess);
  return problem;
}

}  // namespace

std::string ThemeHookFolder() {
  std::string base = EnvironmentVariable(L"LOCALAPPDATA");
  std::replace(base.begin(), base.end(), '/', '\\');
  while (!base.empty() && base.back() == '\\') base.pop_back();
  return base.empty() ? std::string() : base + "\\dayarc\\theme.d";
}

void RunThemeHooks(TThemeMode mode, TReporter& reporter) {
  const std::string folder = ThemeHookFolder();
  const std::optional<std::wstring> wide = ToWide(folder);
  if (folder.empty() || !wide) return;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A link or junction is not followed to someone else's folder.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    reporter.Report("theme-hooks", "The theme hooks in " + folder + " do not run: it is not a plain folder");
    return;
  }
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((*wide + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name.empty() || name[0] == L'.' || !EndsWithExe(name)) continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      reporter.Report("theme-hook:" + Utf8Of(name.c_str()),
                      "The theme hook " + folder + "\\" + Utf8Of(name.c_str()) + " does not run: it is not a plain file");
      continue;
    }
    names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  for (const std::wstring& name : names) {
    const std::string path = folder + "\\" + Utf8Of(name.c_str());
    const std::string topic = "theme-hook:" + path;
    const std::string problem = RunHook(*wide + L"\\" + name, mode);
    if (problem.empty()) {
      reporter.Clear(topic);
    } else {
      reporter.Report(topic, "The theme hook " + path + " failed: " + problem);
    }
  }
}

}  // namespace dayarc::platform
