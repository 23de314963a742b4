#include "checker/report.h"

namespace trampoline::checker {

int exitStatus(const source& from, const report& r) {
  if (from.readError) return statusUnreadable;
  if (r.outcome == route::refused) return statusRefused;
  if (r.outcome == route::unrouted) return statusAttention;
  for (const lineReport& line : r.lines) {
    const bool aside = line.what == verdict::blank || line.what == verdict::comment;
    if (!aside && line.what != verdict::admitted && line.what != verdict::replaced) {
      return statusAttention;
    }
  }
  return statusClean;
}

}  // namespace trampoline::checker
