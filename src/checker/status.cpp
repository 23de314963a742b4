#include "checker/status.h"

namespace trampoline::checker {
namespace {

int rank(int status) {
  switch (status) {
    case statusClean:
      return 0;
    case statusWarned:
      return 1;
    case statusFailed:
      return 2;
    case statusUnreadable:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

int exitStatus(const source& from, const report& r, const findingList& found) {
  // A closed policy refuses a run whatever the file: that outranks an unreadable file.
  if (r.outcome == route::refused) return statusRefused;
  if (from.readError) return statusUnreadable;
  if (r.outcome == route::unrouted || found.errors > 0) return statusFailed;
  return found.warnings > 0 ? statusWarned : statusClean;
}

int worseStatus(int a, int b) {
  return rank(b) > rank(a) ? b : a;
}

}  // namespace trampoline::checker
