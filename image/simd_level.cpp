/*
 * Finds the widest instruction set that processor and system both offer, lets DAYARC_SIMD lower
 * it, and keeps the result as the level in use. Detection and choice each run once, on first need;
 * UseSimdLevel may replace the choice later, within what is supported. Comparisons rely on the
 * enum running from narrowest to widest.
 */
#include "image/simd_level.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>


#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define DAYARC_X86 1
#endif

namespace dayarc {
namespace {

#ifdef DAYARC_X86
// The extended state the system saves on a thread switch (XCR0).
uint64_t SavedExtendedState() {
  // The instruction faults unless the system has enabled it, so the OSXSAVE bit must be tested
  // before this is called.
  uint32_t eax = 0;
  uint32_t edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<uint64_t>(edx) << 32) | eax;
}
#endif

TSimdLevel DetectSimdLevel() {
#ifdef DAYARC_X86
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return TSimdLevel::Scalar;
  if (!(edx & (1u << 26))) return TSimdLevel::Scalar;
  const bool osxsave = ecx & (1u << 27);
  const bool avx = ecx & (1u << 28);
  // The processor may have AVX while the system does not save the YMM
  // registers (XMM and YMM state bits of XCR0); the instructions would then
  // fault or corrupt other threads' values.
  if (!osxsave || !avx || (SavedExtendedState() & 0x6) != 0x6) return TSimdLevel::Sse2;
  // AVX2 has its own bit in leaf 7, which a processor with AVX alone may lack.
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return TSimdLevel::Sse2;
  if (!(ebx & (1u << 5))) return TSimdLevel::Sse2;
  return TSimdLevel::Avx2;
#else
  return TSimdLevel::Scalar;
#endif
}

TSimdLevel active_level = TSimdLevel::Scalar;
std::once_flag active_chosen;

void ChooseActiveLevel() {
  const TSimdChoice choice = ChooseSimdLevel(SupportedSimdLevel(), std::getenv("DAYARC_SIMD"));
  if (!choice.error.empty())
    std::fprintf(stderr, "dayarc: %.*s\n", static_cast<int>(choice.error.size()), choice.error.data());
  active_level = choice.level;
}

}  // namespace

const char* SimdLevelName(TSimdLevel level) {
  switch (level) {
    case TSimdLevel::Scalar:
      return "scalar";
    case TSimdLevel::Sse2:
      return "sse2";
    case TSimdLevel::Avx2:
      return "avx2";
  }
  return "scalar";
}

std::optional<TSimdLevel> ParseSimdLevel(std::string_view name) {
  for (TSimdLevel level : ALL_SIMD_LEVELS) {
    if (name == SimdLevelName(level)) return level;
  }
  return std::nullopt;
}

TSimdLevel SupportedSimdLevel() {
  static const TSimdLevel supported = DetectSimdLevel();
  return supported;
}

TSimdChoice ChooseSimdLevel(TSimdLevel supported, const char* cap) {
  if (cap == nullptr || *cap == '\0') return {supported, {}};
  const std::optional<TSimdLevel> wanted = ParseSimdLevel(cap);
  if (!wanted) return {supported, "DAYARC_SIMD: not one of scalar, sse2, avx2; the widest level is used"};
  // The cap can only lower the level: "avx2" on a machine with SSE2 gives Sse2, while "scalar"
  // gives Scalar everywhere.
  return {*wanted < supported ? *wanted : supported, {}};
}

TSimdLevel ActiveSimdLevel() {
  std::call_once(active_chosen, ChooseActiveLevel);
  return active_level;
}

const char* SimdLevelName() { return SimdLevelName(ActiveSimdLevel()); }

bool UseSimdLevel(TSimdLevel level) {
  // Makes the first choice happen now; otherwise a later ActiveSimdLevel would run it and
  // overwrite the level set here.
  ActiveSimdLevel();
  if (level > SupportedSimdLevel()) return false;
  active_level = level;
  return true;
}

}  // namespace dayarc
