// A cleaned path is clean: cleaning it again changes nothing, and past the leading "\\" of
// a share it holds no "/" and no run of separators. A join is clean as well.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "paths/windows_path.h"

using namespace trampoline;

namespace {

void requireClean(const std::string& path) {
  if (cleanPath(path) != path) abort();
  if (path.find('/') != std::string::npos) abort();
  if (path.find("\\\\", 1) != std::string::npos) abort();
  if (path.empty()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  requireClean(cleanPath(text));
  // The first NUL, if any, parts a base from the relative path to join to it.
  const size_t split = text.find('\0');
  if (split != std::string_view::npos) {
    requireClean(joinPath(text.substr(0, split), text.substr(split + 1)));
  }
  return 0;
}
