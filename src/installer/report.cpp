/*
 * Turns the record of one installer run into an exit status, a text line for each directory and a
 * JSON document. A directory's own state is joined through statusOf with the one configuration
 * verdict that the whole run shares, and both report forms word their reasons from that joined
 * state. The exit status is worked out apart from the JSON, which takes it as an argument, so a
 * caller needs statusOfRun's answer before it asks for the document. The record itself is only
 * read.
 */
#include "installer/report.h"

#include "base/build_info.h"
#include "base/enum_table.h"
#include "base/exit_status.h"
#include "text/format.h"
#include "text/json_string.h"
#include "text/quote.h"
#include "text/utc_time.h"

namespace trampoline::installer {
namespace {

// Stands at the top level of the JSON document, apart from the installer's own version, which goes
// under "installer".
constexpr int formatVersion = 2;

// The switch has no default, so a compiler that checks enum switches can point out a new verdict;
// a value that matches no case reads as "unrouted".
std::string_view routeKey(route runs) {
  switch (runs) {
    case route::routed:
      return "routed";
    case route::refused:
      return "refused";
    case route::unrouted:
      break;
  }
  return "unrouted";
}

// Why a configured line does not reach Claude Code: in words, and as JSON carries it.
struct lossRow {
  lineLoss value;
  std::string_view words, key;
};
constexpr lossRow losses[] = {
    {lineLoss::refused, "refused by its rule", "refused"},
    {lineLoss::noRoom, "no room beside the inherited header lines", "no-room"},
    {lineLoss::joinTooLong, "the header lines joined are longer than a variable holds",
     "join-too-long"},
};
// Stops the build when the rows leave the enum's order, so a new lineLoss value needs its row at
// the matching place.
static_assert(inEnumOrder(losses, &lossRow::value));

std::string_view kindWord(lineKind kind) {
  return kind == lineKind::env ? "env" : "header";
}

// One lost line, named as the refused-name rule names it: never more of it.
std::string lostWords(const lostLine& line) {
  const std::string number = formatMessage("%d", {static_cast<int>(line.number)});
  return std::string(kindWord(line.kind)) +
         (line.name.empty() ? " on line " + number + " ("
                            : " " + formatMessage("%q", {line.name}) + " (line " + number + ": ") +
         std::string(rowOf(losses, line.why).words) + ")";
}

// What every start does where the trampoline is in place and its runs are not routed, or
// routed without some configured lines, with the trampoline's own reason and the file it
// read.
std::string runWords(const startJudgement& runs) {
  const std::string& location = runs.choice.location;
  const std::string where =
      location.empty() ? std::string("no gateway.conf located") : shownPath(location);
  // This wording needs at least one lost line, or the list in the sentence would be empty;
  // startsOf calls exactly that case incomplete.
  if (runs.outcome == route::routed) {
    std::string lines;
    for (const lostLine& line : runs.lost) lines += (lines.empty() ? "" : ", ") + lostWords(line);
    return "the trampoline is in place and every start is routed, but these configured lines do "
           "not reach Claude Code: " +
           lines + " (" + where + ")";
  }
  if (runs.outcome == route::refused) {
    // The text names the setting that closed the start: the policy's FailurePolicy or the file's
    // failure_policy. The file is shown in both cases.
    return "the trampoline is in place, but every start is refused (status 78): " + runs.reason +
           (runs.choice.closedByPolicy ? " (FailurePolicy=closed by policy; " + where + ")"
                                       : " (failure_policy=closed in " + where + ")");
  }
  return "the trampoline is in place, but every start is unrouted: " + runs.reason + " (" + where +
         ")";
}

// The plan's words, or, where this build's trampoline is in place, what its runs do.
std::string detailOf(const runReport& run, statusState state, const outcome& out) {
  // In these three states the configuration explains the result, so the plan's own words give way
  // to the verdict's.
  if (state == statusState::unrouted || state == statusState::refused ||
      state == statusState::incomplete) {
    return runWords(run.runs);
  }
  return out.detail;
}

// The version directory's own name: Claude Code's version.
std::string_view nameOf(std::string_view path) {
  // "C:\a\1.2" gives "1.2", and a path that ends in a separator gives an empty name. The result is
  // a view into the path and must not outlive it.
  const size_t last = path.find_last_of("\\/");
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

// Text that is present but empty is still written as a string, so callers that want null for it
// must pass nullopt.
void appendJsonOrNull(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    appendJsonString(out, *text);
  } else {
    out += "null";
  }
}

// Where a trampoline stands in front of Claude Code, which is where the configuration's
// verdict means anything.
bool trampolineInPlace(versionState state) {
  return state == versionState::routed || state == versionState::otherBuild;
}

// Each policy value: whether it is set, in which key, and whether every start takes it or
// ignores it, and why; never its text.
void appendPolicy(std::string& out, const configChoice& policy) {
  out += "{";
  // The names, scopes and problems are parallel arrays: one index must mean the same policy value
  // in all three.
  for (size_t name = 0; name < policyValueCount; ++name) {
    const policyScope from = policy.from[name];
    const policyProblem problem = policy.problem[name];
    if (name > 0) out += ",";
    appendJsonString(out, policyValueNames[name]);
    out += std::string(":{\"present\":") + (from != policyScope::none ? "true" : "false");
    out += ",\"from\":";
    appendJsonOrNull(out, from != policyScope::none
                              ? std::optional<std::string>(policyScopeName(from))
                              : std::nullopt);
    out += std::string(",\"in_effect\":") + (policy.inEffect(name) ? "true" : "false");
    out += ",\"ignored\":";
    appendJsonOrNull(out, problem != policyProblem::none
                              ? std::optional<std::string>(policyProblemText(problem))
                              : std::nullopt);
    out += "}";
  }
  out += "}";
}

void appendWatcher(std::string& out, const watcherSeen& watcher) {
  out += "{\"running\":";
  // Three answers: null when the system could not tell, else true or false. The optional is tested
  // first because reading an empty one is undefined.
  out += !watcher.running ? "null" : *watcher.running ? "true" : "false";
  out += ",\"build\":";
  appendJsonOrNull(out, watcher.build
                            ? std::optional<std::string>(image::versionText(*watcher.build))
                            : std::nullopt);
  out += ",\"error\":";
  appendJsonOrNull(
      out, watcher.problem.empty() ? std::nullopt : std::optional<std::string>(watcher.problem));
  out += "}";
}

}  // namespace

// Lost lines count only under a routed verdict; a refused or unrouted start keeps its verdict
// whatever the list holds.
startsAre startsOf(const startJudgement& runs) {
  switch (runs.outcome) {
    case route::routed:
      return runs.lost.empty() ? startsAre::routed : startsAre::incomplete;
    case route::refused:
      return startsAre::refused;
    case route::unrouted:
      break;
  }
  return startsAre::unrouted;
}

// Before and after are both joined with the same verdict, so a difference between them can come
// only from the directory's own state.
statusState statusBefore(const runReport& run, const outcome& out) {
  return statusOf(out.before, startsOf(run.runs));
}

statusState statusAfter(const runReport& run, const outcome& out) {
  return statusOf(out.after, startsOf(run.runs));
}

// Each command has its own measure. An install also accepts a directory that ended as removed. A
// repair is judged by what is left, not by result.ok, so a directory left for an administrator
// passes. An uninstall needs both a change that went well and no files of its own left.
bool succeeded(command what, const outcome& out) {
  switch (what) {
    case command::status:
      return out.found == remedy::none;
    case command::install:
      return out.result.ok &&
             (out.after == versionState::routed || out.after == versionState::removed);
    case command::repair:
      return out.left != remedy::repair;
    case command::uninstall:
      break;
  }
  return out.result.ok && !out.ownFilesLeft;
}

int statusOfRun(const runReport& run) {
  int status = exitSuccess;
  for (const outcome& one : run.outcomes) {
    // For status, an administrator's case outranks a repairable one and ends the loop at once,
    // wherever it stands in the list. A run without outcomes gives exitSuccess.
    if (run.what == command::status && one.found == remedy::administrator) {
      return exitForAdministrator;
    }
    if (!succeeded(run.what, one)) status = exitRepairable;
  }
  return status;
}

std::string textLine(const runReport& run, const outcome& out) {
  const statusState before = statusBefore(run, out), after = statusAfter(run, out);
  std::string line;
  if (run.what == command::status) {
    line = std::string(stateName(before)) + ": " + shownPath(out.path);
    const std::string detail = detailOf(run, before, out);
    if (!detail.empty()) line += ": " + detail;
    return line + "\n";
  }
  // A failed change is reported as "failed" whatever action was recorded, so the line never claims
  // work that did not succeed.
  const std::string_view verb = out.result.ok ? actionWords(out.done, run.dryRun) : "failed";
  line = std::string(verb) + ": " + shownPath(out.path) + " (" + std::string(stateName(before));
  // The second state appears only when it differs: "(A, now B)" after a real run, "(A, would then
  // be B)" after a dry one.
  if (after != before) {
    line += std::string(run.dryRun ? ", would then be " : ", now ") + std::string(stateName(after));
  }
  line += ")";
  // Only one reason is given, in this order: the failure, the plan's refusal, then the
  // configuration's verdict. A note is added after any of them.
  if (!out.result.ok) {
    line += ": " + out.result.failure;
  } else if (out.done == action::refuse) {
    line += ": " + out.detail;
  } else if (after == statusState::unrouted || after == statusState::refused ||
             after == statusState::incomplete) {
    line += ": " + runWords(run.runs);
  }
  if (!out.result.note.empty()) line += "; " + out.result.note;
  return line + "\n";
}

std::string jsonReport(const runReport& run, int status) {
  std::string out = "{\"format\":\"murvo-desktop-install\",\"version\":";
  out += formatMessage("%d", {formatVersion});
  out += ",\"host\":";
  appendJsonString(out, run.host);
  out += ",\"user\":";
  appendJsonString(out, run.user);
  out += ",\"time\":";
  appendJsonString(out, utcTimeText(run.time));
  out += ",\"installer\":{\"version\":";
  appendJsonString(out, projectVersion);
  out += ",\"build\":";
  appendJsonString(out, buildId);
  out += "},\"command\":";
  appendJsonString(out, commandKey(run.what));
  out += std::string(",\"dry_run\":") + (run.dryRun ? "true" : "false");
  out += ",\"folders\":[";
  for (size_t i = 0; i < run.folders.size(); ++i) {
    if (i > 0) out += ",";
    out += "{\"path\":";
    appendJsonString(out, run.folders[i].folder.path);
    out += ",\"taken\":";
    appendJsonString(out, sourceKey(run.folders[i].folder.source));
    out += std::string(",\"exists\":") + (run.folders[i].exists ? "true" : "false") + "}";
  }
  // The configuration's verdict, the same for every directory of the run: its path and
  // reason, never its content.
  std::string verdict = "{\"verdict\":";
  // Built once in a string of its own, then copied into each directory's object that needs it.
  appendJsonString(verdict, routeKey(run.runs.outcome));
  verdict += ",\"reason\":";
  appendJsonString(verdict, run.runs.reason);
  verdict += ",\"path\":";
  appendJsonOrNull(verdict, run.runs.choice.location.empty()
                                ? std::nullopt
                                : std::optional<std::string>(run.runs.choice.location));
  // The configured lines a routed run does not hand over, by line and name, never more.
  verdict += ",\"lost\":[";
  // Under another verdict the count is 0, so "lost" is an empty array even when the record lists
  // lines.
  const size_t lost = run.runs.outcome == route::routed ? run.runs.lost.size() : 0;
  for (size_t i = 0; i < lost; ++i) {
    const lostLine& line = run.runs.lost[i];
    if (i > 0) verdict += ",";
    verdict += formatMessage("{\"line\":%d,\"kind\":", {static_cast<int>(line.number)});
    appendJsonString(verdict, kindWord(line.kind));
    verdict += ",\"name\":";
    appendJsonOrNull(verdict,
                     line.name.empty() ? std::nullopt : std::optional<std::string>(line.name));
    verdict += ",\"why\":";
    appendJsonString(verdict, rowOf(losses, line.why).key);
    verdict += "}";
  }
  verdict += "]";
  verdict += "}";
  // Closes the "folders" array, which stayed open while the verdict was put together apart.
  out += "],\"directories\":[";
  for (size_t i = 0; i < run.outcomes.size(); ++i) {
    const outcome& one = run.outcomes[i];
    const statusState before = statusBefore(run, one);
    if (i > 0) out += ",";
    out += "{\"path\":";
    appendJsonString(out, one.path);
    out += ",\"name\":";
    appendJsonString(out, nameOf(one.path));
    out += ",\"state\":";
    appendJsonString(out, stateKey(before));
    out += ",\"detail\":";
    appendJsonString(out, detailOf(run, before, one));
    out += ",\"build\":";
    appendJsonOrNull(
        out, one.build ? std::optional<std::string>(image::versionText(*one.build)) : std::nullopt);
    // A status run looks only at the state before. Other commands also look at the state after, so
    // a fresh install carries the verdict, and an uninstall still does for the trampoline it
    // found.
    if (trampolineInPlace(one.before) ||
        (run.what != command::status && trampolineInPlace(one.after))) {
      out += ",\"config\":" + verdict;
    }
    if (run.what != command::status) {
      out += ",\"action\":";
      appendJsonString(out, actionKey(one.done));
      out += ",\"after\":";
      appendJsonString(out, stateKey(statusAfter(run, one)));
      // "ok" is the command's measure and "error" the change's failure, so they can differ: an
      // install that ran well but ended neither routed nor removed gives false with a null error.
      out += std::string(",\"ok\":") + (succeeded(run.what, one) ? "true" : "false");
      out += ",\"error\":";
      appendJsonOrNull(
          out, one.result.ok ? std::nullopt : std::optional<std::string>(one.result.failure));
      out += ",\"note\":";
      appendJsonString(out, one.result.note);
    }
    out += "}";
  }
  out += "],\"unreadable\":[";
  for (size_t i = 0; i < run.failures.size(); ++i) {
    if (i > 0) out += ",";
    out += "{\"path\":";
    appendJsonOrNull(out, run.failures[i].path.empty()
                              ? std::nullopt
                              : std::optional<std::string>(run.failures[i].path));
    out += ",\"error\":";
    appendJsonString(out, run.failures[i].reason);
    out += "}";
  }
  out += "],\"repair_log\":";
  appendJsonOrNull(out, run.repairLog);
  out += ",\"policy\":";
  appendPolicy(out, run.runs.choice);
  out += ",\"watcher\":";
  appendWatcher(out, run.watcher);
  // The status is written as passed in, not worked out again, so it must be the one the run exits
  // with.
  out += ",\"status\":" + formatMessage("%d", {status}) + "}\n";
  return out;
}

}  // namespace trampoline::installer
