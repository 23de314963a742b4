#include "checker/output.h"
#include "checker/refusals.h"
#include "checker/wording.h"
#include "config/variables.h"
#include "text/format.h"
#include "text/quote.h"

namespace trampoline::checker {
namespace {

void line(std::string& out, std::string_view format, std::initializer_list<fmtArg> args = {}) {
  out += formatMessage(format, args);
  out += '\n';
}

// One line of the report per line of the file, written straight into out: a file of
// thousands of lines is reported in about the time the trampoline takes to parse it.
void describeLine(std::string& out, const lineReport& l) {
  out += "line ";
  appendNumber(out, l.number);
  out += ": ";
  switch (l.what) {
    case verdict::blank:
      out += "blank\n";
      return;
    case verdict::comment:
      out += "comment\n";
      return;
    case verdict::noEquals:
      out += "skipped: no \"=\"\n";
      return;
    case verdict::unknownKey:
      out += "skipped: ";
      appendUnknownKey(out, l);
      out += '\n';
      return;
    default:
      break;
  }
  out += l.key;
  if (l.key == "header" || l.key == "env") {
    out += ' ';
    appendQuoted(out, l.name);
  }
  out += ": ";
  if (l.what == verdict::refused) {
    out += "refused: ";
    appendReason(out, *l.refused);
  } else {
    out += "admitted";
    if (l.what == verdict::replaced) {
      out += ", replaces line ";
      appendNumber(out, l.replacesLine);
    }
    if (l.cut) {
      out += " (only its first ";
      appendNumber(out, maxBaseURLBytes);
      out += " bytes count)";
    }
  }
  out += '\n';
}

std::string listed(const std::vector<std::string_view>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += formatMessage("%q", {name});
  }
  return text;
}

void location(std::string& out, const source& from) {
  if (from.given) return;
  std::string asked;
  for (const lookup& variable : from.consulted) {
    if (!asked.empty()) asked += ", ";
    asked += variable.name + (variable.set ? " (set)" : " (not set)");
  }
  line(out, "looked at: %s", {asked});
}

}  // namespace

std::string textReport(const source& from, const report& r, int status) {
  std::string out;
  out.reserve(128 * (r.lines.size() + 8));
  location(out, from);
  if (from.path.empty()) {
    line(out, "file: none found");
  } else {
    line(out, "file: %s", {from.path});
  }
  if (from.readError) {
    line(out, "cannot read it: %s", {*from.readError});
    line(out, "a run would: start Claude Code unrouted");
    line(out, "status: %d", {status});
    return out;
  }
  for (const hint& h : r.fileHints) line(out, "note: %s", {hintText(h)});
  for (const lineReport& l : r.lines) {
    describeLine(out, l);
    for (const hint& h : l.hints) line(out, "  note: %s", {hintText(h)});
  }

  if (r.gatewayUsable()) {
    line(out, "gateway: %q", {shownGateway(r.baseURL)});
  } else {
    line(out, "gateway: not usable: %s", {urlProblem(r).text});
  }
  line(out, "failure policy: %s", {r.failClosed ? "closed" : "open"});
  switch (r.outcome) {
    case route::routed:
      line(out, "a run would: start Claude Code routed through the gateway");
      line(out, "headers the child gets: %s (and any inherited %s lines)",
           {listed(r.headerNames), std::string_view(customHeadersVariable)});
      line(out, "env the child gets: %q%s%s",
           {std::string_view(baseURLVariable), r.envNames.empty() ? "" : ", ",
            r.envNames.empty() ? "" : listed(r.envNames)});
      break;
    case route::unrouted:
      line(out, "a run would: start Claude Code unrouted, its environment untouched");
      break;
    case route::refused:
      line(out, "a run would: refuse to start Claude Code (status 78)");
      break;
  }
  line(out, "status: %d", {status});
  return out;
}

}  // namespace trampoline::checker
