/*
 * Keeps named byte blocks in one process-wide vector, in order of registration, and finds them by
 * comparing names one after another. An entry copies the name but holds only a span of the bytes,
 * so the registered memory must outlive the entry.
 */
#include "image/resource_store.h"

#include <utility>

namespace dayarc {
namespace {

struct TEntry {
  std::string name;
  TResourceBytes bytes;
  TResourceOrigin origin;
};

// Built on the first call, so registration from another file's static initialiser finds it ready.
std::vector<TEntry>& Store() {
  static std::vector<TEntry> store;
  return store;
}

}  // namespace

bool RegisterResource(std::string_view name, TResourceBytes bytes, TResourceOrigin origin) {
  // Refusing a taken name keeps names unique, so the first match in a look-up is the only one.
  if (OpenResource(name)) return false;
  Store().push_back(TEntry{std::string(name), bytes, origin});
  return true;
}

bool ResourceFromBuild(std::string_view name) {
  for (const TEntry& entry : Store()) {
    if (entry.name == name) return entry.origin == TResourceOrigin::Build;
  }
  return false;
}

std::optional<TResourceBytes> OpenResource(std::string_view name) {
  // Sixteen entries: a linear look-up beats any index.
  for (const TEntry& entry : Store()) {
    if (entry.name == name) return entry.bytes;
  }
  return std::nullopt;
}

std::vector<std::string> ResourceNames() {
  std::vector<std::string> names;
  for (const TEntry& entry : Store()) names.push_back(entry.name);
  return names;
}

void ClearResources() { Store().clear(); }

}  // namespace dayarc
