// Tests run at each SIMD level: skipped on a machine without the level, with
// the pixel loops switched to it for the test's duration.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "image/simd_level.h"

namespace dayarc::testing_support {

class TSimdLevelTest : public ::testing::TestWithParam<TSimdLevel> {
 protected:
  void SetUp() override {
    if (GetParam() > SupportedSimdLevel()) {
      GTEST_SKIP() << SimdLevelName(GetParam()) << " is not offered by this machine";
    }
    previous_ = ActiveSimdLevel();
    ASSERT_TRUE(UseSimdLevel(GetParam()));
  }
  void TearDown() override { UseSimdLevel(previous_); }

 private:
  TSimdLevel previous_ = TSimdLevel::Scalar;
};

// "scalar", "sse2", "avx2" as the tests' names.
inline std::string SimdLevelTestName(const ::testing::TestParamInfo<TSimdLevel>& info) {
  return SimdLevelName(info.param);
}

}  // namespace dayarc::testing_support
