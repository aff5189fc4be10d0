/*
 * Ties image bytes linked into the program to their names. One list macro is expanded first into
 * symbol declarations, then into a table of byte ranges, which both functions walk.
 */
#include "assets/builtin_resources.h"

#include <cstdint>
#include <iterator>

#include "image/resource_store.h"
#include "platform/memory.h"

// The symbols are declared as arrays so that each name yields an address; extern "C" keeps C++
// name mangling off them.
#define DAYARC_DECLARE_RESOURCE(n, name)                  \
  extern "C" const uint8_t dayarc_resource_##n##_begin[]; \
  extern "C" const uint8_t dayarc_resource_##n##_end[];
DAYARC_BUILTIN_RESOURCES(DAYARC_DECLARE_RESOURCE)
#undef DAYARC_DECLARE_RESOURCE

namespace dayarc {
namespace {

struct TEmbedded {
  const uint8_t* begin;
  const uint8_t* end;
};

#define DAYARC_RESOURCE(n, name) TEmbedded{dayarc_resource_##n##_begin, dayarc_resource_##n##_end},
// Same order as kBuiltinResourceNames, which is the order of registration.
const TEmbedded kEmbedded[] = {DAYARC_BUILTIN_RESOURCES(DAYARC_RESOURCE)};
#undef DAYARC_RESOURCE
// Name and bytes are paired by index alone, so differing counts must stop the build.
static_assert(std::size(kEmbedded) == kBuiltinResourceNames.size());

}  // namespace

void RegisterBuiltinResources() {
  for (std::size_t i = 0; i < kBuiltinResourceNames.size(); ++i) {
    RegisterResource(kBuiltinResourceNames[i],
                     TResourceBytes(kEmbedded[i].begin, static_cast<std::size_t>(kEmbedded[i].end - kEmbedded[i].begin)),
                     TResourceOrigin::Build);
  }
}

// Passes on the same ranges that were registered; the store's entries are not touched here.
void ForgetBuiltinResourcePages() {
  for (const TEmbedded& blob : kEmbedded) {
    platform::ForgetProgramPages(blob.begin, static_cast<std::size_t>(blob.end - blob.begin));
  }
}

}  // namespace dayarc
