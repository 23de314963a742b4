#include "checker/check.h"

#include "checker/hints.h"
#include "checker/refusals.h"
#include "checker/wording.h"
#include "config/config.h"
#include "config/parse_lines.h"

namespace trampoline::checker {
namespace {

// The parser's refusal reports go to standard error in the trampoline; here the reasons
// are told line by line instead.
class discardSink final : public messageSink {
 public:
  void writeLine(std::string_view) override {}
};

size_t offsetIn(std::string_view whole, std::string_view part) {
  return static_cast<size_t>(part.data() - whole.data());
}

// The name an "env" assignment sets, as setEnv reads it.
std::string_view assignedName(std::string_view assignment) {
  return trim(assignment.substr(0, assignment.find('=')));
}

class recorder final : public lineObserver {
 public:
  // Without line hints for a text that is not UTF-8 at all, whose every line would get some.
  recorder(report& out, bool hinted) : out_(out), hinted_(hinted) {}

  void seen(const configLine& line, const config& cfg) override {
    lineReport r;
    r.number = line.number;
    r.key = shownKey(line.key);
    std::string_view env_name;
    bool used = true;
    switch (line.kind) {
      case lineKind::blank:
        r.what = verdict::blank;
        break;
      case lineKind::comment:
        r.what = verdict::comment;
        break;
      case lineKind::noEquals:
        r.what = verdict::noEquals;
        used = false;
        break;
      case lineKind::unknownKey:
        r.what = verdict::unknownKey;
        used = false;
        break;
      case lineKind::baseURL:
        supersede(r, baseURLLine_);
        r.cut = line.value.size() > maxBaseURLBytes;
        break;
      case lineKind::failurePolicy:
        supersede(r, policyLine_);
        break;
      case lineKind::header:
        used = header(r, line, cfg);
        break;
      case lineKind::env:
        env_name = assignedName(line.value);
        used = env(r, line, cfg, env_name);
        break;
    }
    if (hinted_) r.hints = lineHints(line.text, used, line.key, env_name);
    out_.lines.push_back(std::move(r));
  }

 private:
  static void supersede(lineReport& r, size_t& last) {
    r.what = last == 0 ? verdict::admitted : verdict::replaced;
    r.replacesLine = last;
    last = r.number;
  }

  bool header(lineReport& r, const configLine& line, const config& cfg) {
    const headerSet& held = cfg.headers;
    if (line.headerFault.refused()) {
      r.what = verdict::refused;
      r.name = std::string(refusedHeaderName(line.value));
      r.refused = describe(line.headerFault, line.value, offsetIn(line.text, line.value));
      return false;
    }
    r.name = std::string(headerName(line.value));
    if (held.lines.size() > headerLines_.size()) {
      r.what = verdict::admitted;
      headerLines_.push_back(r.number);
      return true;
    }
    // The line took the place of the one of the same name, which now holds its text.
    for (size_t i = 0; i < held.lines.size(); ++i) {
      if (held.lines[i] == line.value) {
        r.what = verdict::replaced;
        r.replacesLine = headerLines_[i];
        headerLines_[i] = r.number;
      }
    }
    return true;
  }

  bool env(lineReport& r, const configLine& line, const config& cfg, std::string_view name) {
    if (line.envFault.refused()) {
      r.what = verdict::refused;
      r.name = std::string(refusedEnvName(line.value));
      r.refused = describe(line.envFault, line.value, offsetIn(line.text, line.value));
      return false;
    }
    r.name = std::string(name);
    if (cfg.env.size() > envLines_.size()) {
      r.what = verdict::admitted;
      envLines_.push_back(r.number);
      return true;
    }
    for (size_t i = 0; i < cfg.env.size(); ++i) {
      if (cfg.env[i].key == name) {
        r.what = verdict::replaced;
        r.replacesLine = envLines_[i];
        envLines_[i] = r.number;
      }
    }
    return true;
  }

  report& out_;
  bool hinted_;
  size_t baseURLLine_ = 0;
  size_t policyLine_ = 0;
  std::vector<size_t> headerLines_;  // the line that set each held header, by index
  std::vector<size_t> envLines_;
};

}  // namespace

report checkText(std::string_view text) {
  report out;
  if (std::optional<hint> mark = utf16Mark(text)) out.fileHints.push_back(*mark);
  config cfg;
  discardSink sink;
  recorder lines(out, out.fileHints.empty());
  cfg.parse(text, sink, lines);
  // After a final line feed the parser sees one more, empty line, which no editor shows.
  if (text.ends_with('\n')) out.lines.pop_back();

  out.outcome = routeFor(cfg);
  out.baseURL = cfg.baseURL;
  if (!cfg.baseURL.empty()) out.url = judgeBaseURL(cfg.baseURL);
  out.failClosed = cfg.failClosed;
  for (const std::string& line : cfg.headers.lines) out.headerNames.emplace_back(headerName(line));
  for (const envVar& assignment : cfg.env) out.envNames.push_back(assignment.key);
  return out;
}

}  // namespace trampoline::checker
