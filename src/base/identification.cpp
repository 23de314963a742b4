#include "base/identification.h"

#include <cstring>

#include "base/build_info.h"

namespace trampoline {

bool carriesIdentificationMarker(std::string_view bytes) {
  constexpr size_t length = sizeof identificationMarker - 1;
  // Only the places that hold the marker's first byte are compared whole.
  for (size_t at = 0; at + length <= bytes.size(); ++at) {
    const void* first =
        std::memchr(bytes.data() + at, identificationMarker[0], bytes.size() - length + 1 - at);
    if (first == nullptr) return false;
    at = static_cast<size_t>(static_cast<const char*>(first) - bytes.data());
    if (std::memcmp(bytes.data() + at, identificationMarker, length) == 0) return true;
  }
  return false;
}

}  // namespace trampoline
