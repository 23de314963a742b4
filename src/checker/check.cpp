#include "checker/check.h"

#include <algorithm>

#include "checker/hints.h"
#include "checker/refusals.h"
#include "checker/wording.h"
#include "config/config.h"
#include "config/parse_lines.h"

namespace trampoline::checker {
namespace {

size_t offsetIn(std::string_view whole, std::string_view part) {
  return static_cast<size_t>(part.data() - whole.data());
}

// The refusals that a look-alike separator, or a name in another letter case, can cause.
bool lookalikeMayExplain(headerFaultKind kind) {
  return kind == headerFaultKind::noColon || kind == headerFaultKind::emptyName ||
         kind == headerFaultKind::nameNotToken;
}
bool lookalikeMayExplain(envFaultKind kind) {
  return kind == envFaultKind::noEquals || kind == envFaultKind::nameNotAllowed;
}

// Byte for byte, written out: the held lines are short and most differ early, where a call
// to compare each would cost more than the comparing.
bool sameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

std::string_view beforeFirst(std::string_view text, char separator) {
  return text.substr(0, text.find(separator));
}

class recorder final : public lineObserver {
 public:
  explicit recorder(report& out) : out_(out) {}

  void seen(const configLine& line, const config& cfg) override {
    lineReport r;
    r.number = static_cast<uint32_t>(line.number);
    r.key = shownKey(line.key);
    r.text = line.text;
    r.valueAt = static_cast<uint32_t>(line.value.data() ? offsetIn(line.text, line.value) : 0);
    // Where a look-alike separator would explain a line the trampoline makes no use of; which
    // key or name in another letter case would.
    std::string_view separator_part;
    std::string_view key;
    std::string_view env_name;
    switch (line.kind) {
      case lineKind::blank:
        r.what = verdict::blank;
        break;
      case lineKind::comment:
        r.what = verdict::comment;
        break;
      case lineKind::noEquals:
        r.what = verdict::noEquals;
        separator_part = line.text;
        break;
      case lineKind::unknownKey:
        r.what = verdict::unknownKey;
        separator_part = line.key;
        key = line.key;
        break;
      case lineKind::baseURL:
        supersede(r, baseURLLine_);
        r.cut = line.value.size() > maxBaseURLBytes;
        break;
      case lineKind::failurePolicy:
        supersede(r, policyLine_);
        break;
      case lineKind::header:
        header(r, line, cfg);
        if (lookalikeMayExplain(line.headerFault.kind)) {
          separator_part = beforeFirst(line.value, ':');
        }
        break;
      case lineKind::env:
        env(r, line, cfg);
        if (lookalikeMayExplain(line.envFault.kind)) {
          separator_part = beforeFirst(line.value, '=');
          env_name = envAssignmentName(line.value);
        }
        break;
    }
    r.hints = lineHints(line.text, separator_part, key, env_name);
    out_.lines.push_back(std::move(r));
  }

  // The line that set each held header and env assignment, in the record's order.
  const std::vector<uint32_t>& headerLines() const { return headerLines_; }
  const std::vector<uint32_t>& envLines() const { return envLines_; }

 private:
  static void supersede(lineReport& r, uint32_t& last) {
    r.what = last == 0 ? verdict::admitted : verdict::replaced;
    r.replacesLine = last;
    last = r.number;
  }

  void header(lineReport& r, const configLine& line, const config& cfg) {
    const headerSet& held = cfg.headers;
    if (line.headerFault.refused()) {
      r.what = verdict::refused;
      r.name = refusedHeaderName(line.value);
      r.refused = faultOf(line.headerFault, line.value, offsetIn(line.text, line.value));
      return;
    }
    r.name = headerName(line.value);
    if (held.lines.size() > headerLines_.size()) {
      r.what = verdict::admitted;
      headerLines_.push_back(r.number);
      return;
    }
    // The line took the place of the one of the same name, which now holds its text; no
    // other held line can, since each holds a name of its own.
    for (size_t i = 0; i < held.lines.size(); ++i) {
      if (sameBytes(held.lines[i], line.value)) {
        r.what = verdict::replaced;
        r.replacesLine = headerLines_[i];
        headerLines_[i] = r.number;
        return;
      }
    }
  }

  void env(lineReport& r, const configLine& line, const config& cfg) {
    const std::string_view name = envAssignmentName(line.value);
    if (line.envFault.refused()) {
      r.what = verdict::refused;
      r.name = refusedEnvName(line.value);
      r.refused = faultOf(line.envFault, line.value, offsetIn(line.text, line.value));
      return;
    }
    r.name = name;
    if (cfg.env.size() > envLines_.size()) {
      r.what = verdict::admitted;
      envLines_.push_back(r.number);
      return;
    }
    for (size_t i = 0; i < cfg.env.size(); ++i) {
      if (cfg.env[i].key == name) {
        r.what = verdict::replaced;
        r.replacesLine = envLines_[i];
        envLines_[i] = r.number;
        return;
      }
    }
  }

  report& out_;
  uint32_t baseURLLine_ = 0;
  uint32_t policyLine_ = 0;
  std::vector<uint32_t> headerLines_;  // the line that set each held header, by index
  std::vector<uint32_t> envLines_;
};

}  // namespace

report checkText(std::string_view text) {
  report out;
  out.text = text;
  out.lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  config cfg;
  recorder lines(out);
  cfg.parse(text, lines);
  // After a final line feed the parser sees one more, empty line, which no editor shows.
  if (text.ends_with('\n')) out.lines.pop_back();

  out.outcome = routeFor(cfg);
  out.baseURL = cfg.baseURL;
  if (!cfg.baseURL.empty()) out.url = judgeBaseURL(cfg.baseURL);
  out.failClosed = cfg.failClosed;
  // Named by the lines that set them, which the report's views point into.
  for (uint32_t number : lines.headerLines()) out.headerNames.push_back(out.lines[number - 1].name);
  for (uint32_t number : lines.envLines()) out.envNames.push_back(out.lines[number - 1].name);
  return out;
}

}  // namespace trampoline::checker
