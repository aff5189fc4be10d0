// The instruction sets the pixel loops may use, chosen once at run time: one
// program runs on every x86-64 machine and takes the widest level that both
// the processor and the system (which must save the wide registers) offer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace dayarc {

enum class TSimdLevel { Scalar, Sse2, Avx2 };

inline constexpr TSimdLevel ALL_SIMD_LEVELS[] = {TSimdLevel::Scalar, TSimdLevel::Sse2, TSimdLevel::Avx2};

// "scalar", "sse2", "avx2".
const char* SimdLevelName(TSimdLevel level);
std::optional<TSimdLevel> ParseSimdLevel(std::string_view name);

// The widest level this processor and system support.
TSimdLevel SupportedSimdLevel();

// A table of loops for each level, made once by make(level), which puts in
// the code of every level up to that one, lowest first. A level the machine
// lacks gets the table of the widest one it has, so that its code is not
// even entered.
template <typename Table>
using TSimdTables = std::array<Table, std::size(ALL_SIMD_LEVELS)>;

template <typename Table, typename Make>
TSimdTables<Table> MakeSimdTables(Make make) {
  TSimdTables<Table> tables{};
  for (const TSimdLevel level : ALL_SIMD_LEVELS) {
    tables[static_cast<std::size_t>(level)] = make(std::min(level, SupportedSimdLevel()));
  }
  return tables;
}

// The table of level, or of the widest level the machine has below it.
template <typename Table>
const Table& SimdTableFor(const TSimdTables<Table>& tables, TSimdLevel level) {
  return tables[static_cast<std::size_t>(std::min(level, SupportedSimdLevel()))];
}

// The level the pixel loops use: the supported one, capped by the value of
// DAYARC_SIMD (cap, or nullptr when unset). An unknown cap is an error whose
// text names the setting; the caller reports it once and keeps `supported`.
struct TSimdChoice {
  TSimdLevel level;
  std::string_view error;  // empty when the cap was understood
};
TSimdChoice ChooseSimdLevel(TSimdLevel supported, const char* cap);

// The level in use: the first call reads DAYARC_SIMD and says on the
// standard error stream, once, when it cannot be understood.
TSimdLevel ActiveSimdLevel();
// Its name, for start-up reports.
const char* SimdLevelName();

// Switches the pixel loops to another level (tests and benchmarks); false,
// and nothing changes, when the machine lacks it. Not to be called while a
// frame is being painted.
bool UseSimdLevel(TSimdLevel level);

}  // namespace dayarc
