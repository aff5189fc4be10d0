/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into readable messages. Both
 * strict conversions ask the system for the length first, then fill a string of exactly that size,
 * and give nullopt on failure. The helpers built on them return plain strings, so there invalid
 * text becomes "" and cannot be told from empty text. Error messages take the same path, with the
 * bare code in place of a missing text.
 */
#include "platform/windows/windows_text.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace dayarc::platform::windows_desktop {

std::optional<std::wstring> ToWide(const std::string& text) {
  // Handled apart because MultiByteToWideChar treats a length of 0 as an error.
  if (text.empty()) return std::wstring();
  // A zero inside the text would end the name early in a Windows call and so name another file.
  // The size limit keeps the cast to int below from overflowing.
  if (text.find('\0') != std::string::npos || text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(text.size());
  // The length is passed explicitly, so no terminating zero is counted; std::wstring adds its own.
  const int wide_length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wide_length) != wide_length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> ToUtf8(const wchar_t* text, std::size_t size) {
  if (size == 0) return std::string();
  if (size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(size);
  const int narrow_length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
  if (narrow_length <= 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(narrow_length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, narrow.data(), narrow_length, nullptr,
                          nullptr) != narrow_length) {
    return std::nullopt;
  }
  return narrow;
}

std::string Utf8Of(const wchar_t* text) {
  if (!text) return std::string();
  return ToUtf8(text, wcslen(text)).value_or(std::string());
}

namespace {

std::string MessageText(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
  // pointer, hence LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
  // arguments are given.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text) message = ToUtf8(text, length).value_or(std::string());
  if (text) LocalFree(text);
  // The full stop goes too, so that the text can stand inside a longer sentence.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

std::string ErrorText(DWORD error) {
  std::string message = MessageText(error);
  if (message.empty()) message = "error " + std::to_string(error);
  return message;
}

std::string HresultText(HRESULT result) {
  std::string message = MessageText(static_cast<DWORD>(result));
  // COM's own codes, which not every system's message table holds (Wine's
  // does not).
  if (message.empty() && result == REGDB_E_CLASSNOTREG) message = "Class not registered";
  // "0x" and eight digits with the terminating zero take 11 characters.
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
  return message.empty() ? std::string("error ") + code : message + " (" + code + ")";
}

std::string EnvironmentVariable(const wchar_t* name) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // Too small: length is the size needed, terminating zero included.
    if (length >= buffer.size()) {
      buffer.resize(length + 1);
      continue;
    }
    return ToUtf8(buffer.data(), length).value_or(std::string());
  }
}

}  // namespace dayarc::platform::windows_desktop
