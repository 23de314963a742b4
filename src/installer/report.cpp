#include "installer/report.h"

#include "base/build_info.h"
#include "text/format.h"
#include "text/json_string.h"
#include "text/quote.h"

namespace trampoline::installer {
namespace {

constexpr int formatVersion = 1;

}  // namespace

bool succeeded(command what, const outcome& out) {
  if (!out.result.ok) return false;
  if (what == command::uninstall) return out.after == versionState::notInstalled;
  return out.after == versionState::routed;
}

std::string textLine(command what, bool dryRun, const outcome& out) {
  std::string line;
  if (what == command::status) {
    line = std::string(stateName(out.before)) + ": " + shownPath(out.path);
    if (!out.detail.empty()) line += ": " + out.detail;
    return line + "\n";
  }
  const std::string_view verb = out.result.ok ? actionWords(out.done, dryRun) : "failed";
  line = std::string(verb) + ": " + shownPath(out.path) + " (" + std::string(stateName(out.before));
  if (out.after != out.before) line += std::string(", now ") + std::string(stateName(out.after));
  line += ")";
  if (!out.result.ok) {
    line += ": " + out.result.failure;
  } else if (out.done == action::refuse) {
    line += ": " + out.detail;
  }
  if (!out.result.note.empty()) line += "; " + out.result.note;
  return line + "\n";
}

std::string jsonReport(command what, bool dryRun, const std::vector<folderLooked>& looked,
                       const std::vector<outcome>& outcomes,
                       const std::vector<unreadable>& failures, int status) {
  std::string out = "{\"format\":\"murvo-desktop-install\",\"version\":";
  out += formatMessage("%d", {formatVersion});
  out += ",\"build\":";
  appendJsonString(out, buildId);
  out += ",\"command\":";
  appendJsonString(out, commandKey(what));
  out += std::string(",\"dry_run\":") + (dryRun ? "true" : "false");
  out += ",\"folders\":[";
  for (size_t i = 0; i < looked.size(); ++i) {
    if (i > 0) out += ",";
    out += "{\"path\":";
    appendJsonString(out, looked[i].folder.path);
    out += ",\"taken\":";
    appendJsonString(out, sourceKey(looked[i].folder.source));
    out += std::string(",\"exists\":") + (looked[i].exists ? "true" : "false") + "}";
  }
  out += "],\"directories\":[";
  for (size_t i = 0; i < outcomes.size(); ++i) {
    const outcome& one = outcomes[i];
    if (i > 0) out += ",";
    out += "{\"path\":";
    appendJsonString(out, one.path);
    out += ",\"state\":";
    appendJsonString(out, stateKey(one.before));
    out += ",\"detail\":";
    appendJsonString(out, one.detail);
    if (what != command::status) {
      out += ",\"action\":";
      appendJsonString(out, actionKey(one.done));
      out += ",\"after\":";
      appendJsonString(out, stateKey(one.after));
      out += std::string(",\"ok\":") + (succeeded(what, one) ? "true" : "false");
      out += ",\"error\":";
      if (one.result.ok) {
        out += "null";
      } else {
        appendJsonString(out, one.result.failure);
      }
      out += ",\"note\":";
      appendJsonString(out, one.result.note);
    }
    out += "}";
  }
  out += "],\"unreadable\":[";
  for (size_t i = 0; i < failures.size(); ++i) {
    if (i > 0) out += ",";
    out += "{\"path\":";
    if (failures[i].path.empty()) {
      out += "null";
    } else {
      appendJsonString(out, failures[i].path);
    }
    out += ",\"error\":";
    appendJsonString(out, failures[i].reason);
    out += "}";
  }
  out += "],\"status\":" + formatMessage("%d", {status}) + "}\n";
  return out;
}

}  // namespace trampoline::installer
