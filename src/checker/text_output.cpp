#include "checker/output.h"
#include "checker/wording.h"
#include "text/format.h"
#include "text/quote.h"

namespace trampoline::checker {
namespace {

void line(std::string& out, std::string_view format, std::initializer_list<fmtArg> args = {}) {
  out += formatMessage(format, args);
  out += '\n';
}

// One line per finding, written straight into out: a file of thousands of lines is
// reported in about the time the trampoline takes to parse it.
void describe(std::string& out, std::string_view path, const finding& f, const findingList& all,
              const source& from) {
  out += path;
  if (f.line) {
    out += ':';
    appendNumber(out, f.line->number);
    out += ':';
    appendNumber(out, columnOf(f));
  }
  out += f.level == severity::error ? std::string_view(": error: ") : ": warning: ";
  appendMessage(out, f, all, from);
  out += '\n';
}

std::string listed(const std::vector<std::string_view>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    appendQuoted(text, name);
  }
  return text;
}

void location(std::string& out, const source& from) {
  if (!from.given) {
    std::string asked;
    for (const lookup& variable : from.consulted) {
      if (!asked.empty()) asked += ", ";
      asked += variable.name + (variable.set ? " (set)" : " (not set)");
    }
    line(out, "looked at: %s", {asked});
  }
  if (from.path.empty()) {
    line(out, "file: none found");
  } else {
    line(out, "file: %q", {from.path});
  }
}

void outcome(std::string& out, const report& r) {
  if (r.outcome == route::routed) {
    line(out, "gateway: %q", {shownGateway(r.baseURL)});
  } else {
    line(out, "gateway: none usable");
  }
  line(out, "failure policy: %s", {r.failClosed ? "closed" : "open"});
  switch (r.outcome) {
    case route::routed:
      line(out, "a run would: start Claude Code routed through the gateway");
      line(out, "headers the child gets: %s (and any inherited ANTHROPIC_CUSTOM_HEADERS lines)",
           {listed(r.headerNames)});
      line(out, "env the child gets: \"ANTHROPIC_BASE_URL\"%s%s",
           {r.envNames.empty() ? "" : ", ", r.envNames.empty() ? "" : listed(r.envNames)});
      break;
    case route::unrouted:
      line(out, "a run would: start Claude Code unrouted, its environment untouched");
      break;
    case route::refused:
      line(out, "a run would: refuse to start Claude Code (status 78)");
      break;
  }
}

}  // namespace

std::string textReport(const source& from, const report& r, const findingList& found, int status) {
  std::string out;
  out.reserve(96 * found.all.size() + 1024);
  location(out, from);
  // The path as each finding shows it, worked out once.
  std::string path;
  appendShownPath(path, from);
  for (const finding& f : found.all) describe(out, path, f, found, from);
  if (from.readError) {
    line(out, "a run would: start Claude Code unrouted");
  } else {
    outcome(out, r);
  }
  line(out, "summary: %d %s, %d %s",
       {found.errors, found.errors == 1 ? "error" : "errors", found.warnings,
        found.warnings == 1 ? "warning" : "warnings"});
  line(out, "status: %d", {status});
  return out;
}

}  // namespace trampoline::checker
