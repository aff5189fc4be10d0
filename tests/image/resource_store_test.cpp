/*
 * Checks a table of named resources that is shared by all callers: names are registered against
 * byte arrays, then looked up and listed. The table outlives a single test, so each test clears it
 * before registering anything and again at its end.
 */
#include "image/resource_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/builtin_resources.h"

namespace dayarc {
namespace {

TEST(ResourceStoreTest, FirstRegistrationStands) {
  ClearResources();
  static const uint8_t first[] = {1, 2, 3};
  static const uint8_t second[] = {9};
  EXPECT_TRUE(RegisterResource("A", first));
  EXPECT_FALSE(RegisterResource("A", second));
  EXPECT_TRUE(RegisterResource("B", second));
  const auto a = OpenResource("A");
  ASSERT_TRUE(a.has_value());
  // The address itself is compared, not equal bytes: the store hands back a view of the registered
  // array, so that array has to outlive its registration.
  EXPECT_EQ(a->data(), first);
  EXPECT_EQ(a->size(), 3u);
  EXPECT_FALSE(OpenResource("a").has_value()) << "names are matched exactly";
  EXPECT_FALSE(OpenResource("C").has_value());
  EXPECT_EQ(ResourceNames(), (std::vector<std::string>{"A", "B"}));
  ClearResources();
}

TEST(ResourceStoreTest, BuiltinImagesAreRegisteredInTheirOrder) {
  ClearResources();
  RegisterBuiltinResources();
  RegisterBuiltinResources();  // a second registration changes nothing
  const std::vector<std::string> names = ResourceNames();
  ASSERT_EQ(names.size(), kBuiltinResourceNames.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], kBuiltinResourceNames[i]);
    const auto bytes = OpenResource(names[i]);
    ASSERT_TRUE(bytes.has_value()) << names[i];
    ASSERT_GT(bytes->size(), 8u) << names[i];
    const bool jpeg = names[i].ends_with(".jpg");
    // The embedded bytes start with the file's own signature.
    EXPECT_EQ((*bytes)[0], jpeg ? 0xFF : 0x89) << names[i];
    EXPECT_EQ((*bytes)[1], jpeg ? 0xD8 : 'P') << names[i];
  }
  // "Day/" sorts after "Canvas", so these two ends also show that the list is not alphabetical.
  EXPECT_EQ(names.front(), "Day/Zadovaza.png");
  EXPECT_EQ(names.back(), "CanvasTexture.jpg");
  ClearResources();
}

}  // namespace
}  // namespace dayarc
