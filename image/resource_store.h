// The store of built-in resources: byte blocks registered under names at
// start-up and opened by those names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dayarc {

using TResourceBytes = std::span<const uint8_t>;

// Where a block comes from: built into the program, whose build vouches for
// every byte, or from anywhere else.
enum class TResourceOrigin : uint8_t { Outside, Build };

// Registers a block under name. A name already in the store keeps its first
// registration; returns whether this one was taken.
bool RegisterResource(std::string_view name, TResourceBytes bytes,
                      TResourceOrigin origin = TResourceOrigin::Outside);

// Whether the block under name was registered as built into the program.
bool ResourceFromBuild(std::string_view name);

// The block registered under name, if any.
std::optional<TResourceBytes> OpenResource(std::string_view name);

// Names in the order of registration.
std::vector<std::string> ResourceNames();

// Empties the store (tests start from a known store).
void ClearResources();

}  // namespace dayarc
