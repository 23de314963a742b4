/*
 * Words the diagnostics of a routed run as warnf lines. The caller runs it after the hand-off, so
 * env already holds the prepared variables, while the URL, header counts and assignments are taken
 * from cfg and merged.
 */
#include "driver/diagnostics_report.h"

#include "base/build_info.h"
#include "config/base_url.h"
#include "config/variables.h"
#include "driver/routing.h"

namespace trampoline {
namespace {

const char* yesNo(bool value) {
  return value ? "yes" : "no";
}

}  // namespace

void writeDiagnosticsReport(messageSink& out, environmentView& env, const config& cfg,
                            const headerSet& merged, bool clearedFirstParty,
                            const configChoice& choice, const std::string& realPath) {
  // An absent token and an empty one both come out as length 0, so both print oauth_present=no.
  const size_t token_length = env.get(oauthTokenVariable).value_or(std::string()).size();

  warnf(out, "build=%s", buildId);
  std::string url;
  appendShownURL(url, cfg.baseURL);
  warnf(out, "base_url=%s header_lines=%d dropped_headers=%d oauth_present=%s oauth_len=%d conf=%s",
        url, merged.lines.size(), merged.dropped, yesNo(token_length != 0), token_length,
        orUnresolved(choice.location));
  writePolicyLines(out, choice, false);

  std::string assignments;
  // The space goes in only once text exists: two entries get one between them, and no entries
  // print env=[].
  for (const envVar& entry : cfg.env) {
    if (!assignments.empty()) assignments.push_back(' ');
    assignments += entry.key;
    assignments.push_back('=');
    // An allow-listed value may be a URL too, and then may hold a password.
    appendShownURL(assignments, entry.val);
  }
  warnf(out, "env=[%s]", assignments);
  if (clearedFirstParty) {
    warnf(out, "cleared inherited %s; exec %s", firstPartyVariable, realPath);
  } else {
    warnf(out, "exec %s", realPath);
  }
  warnf(out, "id=%s", identificationMarker);
}

}  // namespace trampoline
