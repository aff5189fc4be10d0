// UTF-8 (the seam's strings) to UTF-16 (the Windows API's) and back, and
// the system's texts for its error codes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/windows/win32.h"

namespace dayarc::platform::windows_desktop {

// Strict conversions: a string that is not valid UTF-8 (or UTF-16) names no
// file, rather than some other file after a replacement character.
std::optional<std::wstring> ToWide(const std::string& text);
std::optional<std::string> ToUtf8(const wchar_t* text, std::size_t size);
// A zero-terminated UTF-16 text as UTF-8; "" when it is null or not valid.
std::string Utf8Of(const wchar_t* text);

// FormatMessage's text for a Win32 error or an HRESULT, without the line
// break it ends with; "error 1234" when the system has none.
std::string ErrorText(DWORD error);
std::string HresultText(HRESULT result);

// The value of an environment variable of the process; "" when unset.
std::string EnvironmentVariable(const wchar_t* name);

}  // namespace dayarc::platform::windows_desktop
