#include "base/format.h"
#include "checker/output.h"
#include "checker/wording.h"

namespace trampoline::checker {
namespace {

void line(std::string& out, std::string_view format, std::initializer_list<fmtArg> args = {}) {
  out += formatMessage(format, args);
  out += '\n';
}

std::string described(const lineReport& l) {
  switch (l.what) {
    case verdict::blank:
      return "blank";
    case verdict::comment:
      return "comment";
    case verdict::noEquals:
      return "skipped: no \"=\"";
    case verdict::unknownKey:
      return formatMessage("skipped: unknown key %q", {l.key});
    default:
      break;
  }
  const bool named = l.key == "header" || l.key == "env";
  std::string text = named ? formatMessage("%s %q: ", {l.key, l.name}) : l.key + ": ";
  if (l.what == verdict::refused) return text + "refused: " + l.refused->text;
  text += "admitted";
  if (l.what == verdict::replaced) text += formatMessage(", replaces line %d", {l.replacesLine});
  if (l.cut) text += " (only its first 1024 bytes count)";
  return text;
}

std::string listed(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string& name : names) {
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
    line(out, "line %d: %s", {l.number, described(l)});
    for (const hint& h : l.hints) line(out, "  note: %s", {hintText(h)});
  }

  if (r.outcome == route::routed) {
    line(out, "gateway: %s", {withHiddenUserinfo(r.baseURL)});
  } else {
    line(out, "gateway: not usable: %s", {urlProblem(r).text});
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
  line(out, "status: %d", {status});
  return out;
}

}  // namespace trampoline::checker
