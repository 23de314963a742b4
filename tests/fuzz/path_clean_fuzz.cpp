// A cleaned path is clean: cleaning it again changes nothing, and past the leading "\\" of
// a share it holds no "/" and no run of separators. Cleaning only ever takes separators
// away, and a join adds at most the one between base and relative path. A join is clean.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "paths/windows_path.h"

using namespace trampoline;

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "path invariant broken: %s\n", what);
    abort();
  }
}

void requireClean(const std::string& path) {
  check(cleanPath(path) == path, "cleaning a clean path changed it");
  check(path.find('/') == std::string::npos, "a '/' in a clean path");
  check(path.find("\\\\", 1) == std::string::npos, "a run of separators in a clean path");
  check(!path.empty(), "an empty clean path");
}

size_t separators(std::string_view path) {
  return std::count(path.begin(), path.end(), '\\') + std::count(path.begin(), path.end(), '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string clean = cleanPath(text);
  requireClean(clean);
  check(separators(clean) <= separators(text), "cleaning added a separator");
  // The first NUL, if any, parts a base from the relative path to join to it.
  const size_t split = text.find('\0');
  if (split != std::string_view::npos) {
    const std::string joined = joinPath(text.substr(0, split), text.substr(split + 1));
    requireClean(joined);
    check(separators(joined) <= separators(text) + 1, "a join added more than one separator");
  }
  return 0;
}
