// Environment variables changed for a test and put back as they were, set
// or not, when it ends. POSIX only (setenv and unsetenv).
#pragma once

#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dayarc::testing_support {

class TScopedEnvironment {
 public:
  TScopedEnvironment() = default;
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;
  ~TScopedEnvironment() { Restore(); }

  // Keeps the value name has now (or that it has none) for Restore; a name
  // already kept keeps its first value.
  void Save(const std::string& name) {
    for (const auto& [kept, value] : saved_) {
      if (kept == name) return;
    }
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  void Set(const std::string& name, const std::string& value) {
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    unsetenv(name.c_str());
  }
  // Every kept variable as it was; nothing is kept afterwards.
  void Restore() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    saved_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// TZ for the life of the object, the C library told each time.
class TScopedZone {
 public:
  explicit TScopedZone(const std::string& zone) { Set(zone); }
  TScopedZone(const TScopedZone&) = delete;
  TScopedZone& operator=(const TScopedZone&) = delete;
  ~TScopedZone() {
    environment_.Restore();
    tzset();
  }
  void Set(const std::string& zone) {
    environment_.Set("TZ", zone);
    tzset();
  }

 private:
  TScopedEnvironment environment_;
};

}  // namespace dayarc::testing_support
