/*
 * Looks up a built-in resource, picks the JPEG or PNG decoder from its first two bytes, and passes
 * on decoding failures with the resource's name put in front.
 */
#include <stdexcept>
#include <string>

#include "image/image_decoder.h"

namespace dayarc {

PPixmap LoadPixmap(std::string_view name) {
  const std::optional<TResourceBytes> bytes = OpenResource(name);
  if (!bytes) throw std::runtime_error("Resource not found: " + std::string(name));
  try {
    if (bytes->size() >= 2 && (*bytes)[0] == 0xFF && (*bytes)[1] == 0xD8) return DecodeJpeg(*bytes);
    return DecodePng(*bytes, ResourceFromBuild(name) ? TStreamCheck::TrustBuild : TStreamCheck::Verify);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(name) + ": " + e.what());
  }
}

}  // namespace dayarc
