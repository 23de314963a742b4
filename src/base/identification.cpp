#include "base/identification.h"

#include "base/build_info.h"

namespace trampoline {

bool carriesIdentificationMarker(std::string_view bytes) {
  return bytes.find(std::string_view(identificationMarker, sizeof identificationMarker - 1)) !=
         std::string_view::npos;
}

}  // namespace trampoline
