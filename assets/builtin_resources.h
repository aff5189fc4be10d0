// The sixteen images compiled into the program.
#pragma once

#include <array>
#include <string_view>

// Made by the build from the list of images in assets/CMakeLists.txt.
#include "assets/builtin_resource_list.h"

namespace dayarc {

#define DAYARC_RESOURCE_NAME(index, name) name,
inline constexpr std::array<std::string_view, DAYARC_BUILTIN_RESOURCE_COUNT> kBuiltinResourceNames{
    DAYARC_BUILTIN_RESOURCES(DAYARC_RESOURCE_NAME)};
#undef DAYARC_RESOURCE_NAME

// Whether name is one of the built-in images.
constexpr bool IsBuiltinResourceName(std::string_view name) {
  for (std::string_view builtin : kBuiltinResourceNames) {
    if (builtin == name) return true;
  }
  return false;
}

// Registers every built-in image in the store, in the order above. A name
// already there keeps its first registration.
void RegisterBuiltinResources();

// Once the images are decoded, their encoded bytes need not stay in memory
// until they are decoded again; they stay in the program file.
void ForgetBuiltinResourcePages();

}  // namespace dayarc
