/*
 * Recognises a real executable that is the trampoline itself, by file identity first and by the
 * marker in its head otherwise. Status and head are read through one open file.
 */
#include "driver/self_start.h"

#include "base/identification.h"

namespace trampoline {

bool sameFile(const std::optional<fileIdentity>& a, const std::optional<fileIdentity>& b) {
  // Either half may be 0: high 0 with low 5 counts, 0 with 0 does not.
  return a && b && *a == *b && (a->fileIndexHigh | a->fileIndexLow) != 0;
}

bool startsATrampoline(platform& sys, const std::string& own_path, const std::string& real_path) {
  result<std::unique_ptr<openFile>> opened = sys.files().openForReading(real_path);
  if (!opened.ok() || !opened.value()) return false;
  openFile& real = *opened.value();
  const result<fileStatus> status = real.status();
  if (status.ok() && sameFile(sys.files().entryIdentity(own_path), status.value().identity)) {
    return true;
  }
  // Also reached when the status failed; a failed read answers false.
  const result<std::string> head = real.read(trampolineHeadBytes);
  return head.ok() && carriesIdentificationMarker(head.value());
}

}  // namespace trampoline
