#include "assets/builtin_resources.h"

#include <cstdint>

#include "image/resource_store.h"
#include "platform/memory.h"

#define DAYARC_DECLARE_RESOURCE(n)                            \
  extern "C" const uint8_t dayarc_resource_##n##_begin[]; \
  extern "C" const uint8_t dayarc_resource_##n##_end[];

DAYARC_DECLARE_RESOURCE(0)
DAYARC_DECLARE_RESOURCE(1)
DAYARC_DECLARE_RESOURCE(2)
DAYARC_DECLARE_RESOURCE(3)
DAYARC_DECLARE_RESOURCE(4)
DAYARC_DECLARE_RESOURCE(5)
DAYARC_DECLARE_RESOURCE(6)
DAYARC_DECLARE_RESOURCE(7)
DAYARC_DECLARE_RESOURCE(8)
DAYARC_DECLARE_RESOURCE(9)
DAYARC_DECLARE_RESOURCE(10)
DAYARC_DECLARE_RESOURCE(11)
DAYARC_DECLARE_RESOURCE(12)
DAYARC_DECLARE_RESOURCE(13)
DAYARC_DECLARE_RESOURCE(14)
DAYARC_DECLARE_RESOURCE(15)

namespace dayarc {
namespace {

struct TEmbedded {
  const uint8_t* begin;
  const uint8_t* end;
};

#define DAYARC_RESOURCE(n) TEmbedded{dayarc_resource_##n##_begin, dayarc_resource_##n##_end}

// Same order as kBuiltinResourceNames, which is the order of registration.
const TEmbedded kEmbedded[16] = {
    DAYARC_RESOURCE(0),  DAYARC_RESOURCE(1),  DAYARC_RESOURCE(2),  DAYARC_RESOURCE(3),
    DAYARC_RESOURCE(4),  DAYARC_RESOURCE(5),  DAYARC_RESOURCE(6),  DAYARC_RESOURCE(7),
    DAYARC_RESOURCE(8),  DAYARC_RESOURCE(9),  DAYARC_RESOURCE(10), DAYARC_RESOURCE(11),
    DAYARC_RESOURCE(12), DAYARC_RESOURCE(13), DAYARC_RESOURCE(14), DAYARC_RESOURCE(15),
};

}  // namespace

void RegisterBuiltinResources() {
  for (std::size_t i = 0; i < kBuiltinResourceNames.size(); ++i) {
    RegisterResource(kBuiltinResourceNames[i],
                     TResourceBytes(kEmbedded[i].begin, static_cast<std::size_t>(kEmbedded[i].end - kEmbedded[i].begin)));
  }
}

void ForgetBuiltinResourcePages() {
  for (const TEmbedded& blob : kEmbedded) {
    platform::ForgetProgramPages(blob.begin, static_cast<std::size_t>(blob.end - blob.begin));
  }
}

}  // namespace dayarc
