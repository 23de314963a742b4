#include "checker/check.h"

#include <algorithm>

#include "checker/hints.h"
#include "checker/refusals.h"
#include "checker/wording.h"
#include "config/refused_name.h"
#include "config/start_judgement.h"

namespace trampoline::checker {
namespace {

// The refusals that a look-alike separator, or a name in another letter case, can cause.
bool lookalikeMayExplain(headerFaultKind kind) {
  return kind == headerFaultKind::noColon || kind == headerFaultKind::emptyName ||
         kind == headerFaultKind::nameNotToken;
}
bool lookalikeMayExplain(envFaultKind kind) {
  return kind == envFaultKind::noEquals || kind == envFaultKind::nameNotAllowed;
}

// At most the lines whose reports are kept: every line but the empty ones, which carry nothing
// to report. Counted in blocks whose sums fit in a byte, which the compiler adds many at a time.
size_t linesToKeep(std::string_view text) {
  size_t starts = 0;
  char before = '\n';
  for (size_t start = 0; start < text.size(); start += 255) {
    uint8_t inBlock = 0;
    for (const char c : text.substr(start, 255)) {
      inBlock += before == '\n' && c != '\n';
      before = c;
    }
    starts += inBlock;
  }
  return starts;
}

std::string_view beforeFirst(std::string_view text, char separator) {
  return text.substr(0, text.find(separator));
}

class recorder final : public lineObserver {
 public:
  explicit recorder(report& out)
      : out_(out), textHoldsCR_(out.text.find('\r') != std::string_view::npos) {}

  void seen(const configLine& line, const config&) override {
    // A blank line or a comment is kept only for a hint: no other finding and no name points
    // to one, and a file may be made of nothing else.
    std::vector<hint> hints;
    const bool blankOrComment = line.kind == lineKind::blank || line.kind == lineKind::comment;
    if (blankOrComment) {
      hints = lineHints(line.text, {}, {}, {}, textHoldsCR_);
      if (hints.empty()) return;
    }
    // Filled in its place: a line's report is too large to be built aside and moved in.
    lineReport& r = out_.lines.emplace_back();
    r.number = static_cast<uint32_t>(line.number);
    // A known key is shown as it is; only an unknown one must look like a key to be shown.
    r.key = line.kind == lineKind::unknownKey ? shownKey(line.key) : line.key;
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
        r.keyBytes = static_cast<uint32_t>(line.key.size());
        r.keyAt = static_cast<uint32_t>(offsetIn(line.text, line.key) + 1);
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
        header(r, line);
        if (lookalikeMayExplain(line.headerResult.fault.kind)) {
          separator_part = beforeFirst(line.value, ':');
        }
        break;
      case lineKind::env:
        env(r, line);
        if (lookalikeMayExplain(line.envResult.fault.kind)) {
          separator_part = beforeFirst(line.value, '=');
          env_name = envAssignmentName(line.value);
        }
        break;
    }
    if (!blankOrComment) hints = lineHints(line.text, separator_part, key, env_name, textHoldsCR_);
    r.firstHint = static_cast<uint32_t>(out_.hints.size());
    r.hintCount = static_cast<uint8_t>(hints.size());
    out_.hints.insert(out_.hints.end(), hints.begin(), hints.end());
  }

  // The report of the line that set each held header and env assignment, in the record's
  // order, by its place among the reports.
  const std::vector<uint32_t>& headerLines() const { return headerLines_; }
  const std::vector<uint32_t>& envLines() const { return envLines_; }

 private:
  // The place of a refused line's fault among the report's, from 1.
  uint32_t kept(const lineFault& fault) {
    out_.faults.push_back(fault);
    return static_cast<uint32_t>(out_.faults.size());
  }

  static void supersede(lineReport& r, uint32_t& last) {
    r.what = last == 0 ? verdict::admitted : verdict::replaced;
    r.replacesLine = last;
    last = r.number;
  }

  // Words what the header set or setEnv answered; lines holds the report of the line that
  // set each held entry, by its slot.
  template <class Fault>
  void admitted(lineReport& r, const admissionAnswer<Fault>& answer, std::vector<uint32_t>& lines) {
    const auto place = static_cast<uint32_t>(out_.lines.size() - 1);
    if (answer.what == admission::appended) {
      r.what = verdict::admitted;
      lines.push_back(place);
      return;
    }
    r.what = verdict::replaced;
    r.replacesLine = out_.lines[lines[answer.slot]].number;
    lines[answer.slot] = place;
  }

  void header(lineReport& r, const configLine& line) {
    if (line.headerResult.refused()) {
      r.what = verdict::refused;
      r.name = refusedHeaderName(line.value);
      r.fault = kept(faultOf(line.headerResult.fault, line.value, offsetIn(line.text, line.value)));
      return;
    }
    r.name = headerName(line.value);
    admitted(r, line.headerResult, headerLines_);
  }

  void env(lineReport& r, const configLine& line) {
    if (line.envResult.refused()) {
      r.what = verdict::refused;
      r.name = refusedEnvName(line.value);
      r.fault = kept(faultOf(line.envResult.fault, line.value, offsetIn(line.text, line.value)));
      return;
    }
    r.name = envAssignmentName(line.value);
    admitted(r, line.envResult, envLines_);
  }

  report& out_;
  const bool textHoldsCR_;  // searched once, for the whole text
  uint32_t baseURLLine_ = 0;
  uint32_t policyLine_ = 0;
  std::vector<uint32_t> headerLines_;
  std::vector<uint32_t> envLines_;
};

// A line the merge refuses, though the header set admitted it; its fault, to be filled in.
lineFault& refuse(report& out, lineReport& line) {
  line.what = verdict::refused;
  line.fault = static_cast<uint32_t>(out.faults.size() + 1);
  return out.faults.emplace_back();
}

// The report of a line that set a header: every such line has one, in the order of lines.
lineReport& reportOfLine(report& out, uint32_t number) {
  return *std::lower_bound(
      out.lines.begin(), out.lines.end(), number,
      [](const lineReport& line, uint32_t wanted) { return line.number < wanted; });
}

// Fills in the report what the start was judged to do; lines recorded its parse.
void fillIn(report& out, const startJudgement& judged, const recorder& lines) {
  out.outcome = judged.outcome;
  out.baseURL = judged.record.baseURL;
  if (!out.baseURL.empty()) out.url = judgeBaseURL(out.baseURL);
  out.failClosed = judged.record.failClosed;
  out.closedByPolicy = judged.choice.closedByPolicy;
  out.closed = judged.closed;
  for (uint32_t place : lines.envLines()) out.envNames.push_back(out.lines[place].name);
  const bool routed = judged.byRules == route::routed;
  if (routed) out.inheritedHeaders = static_cast<uint32_t>(judged.inheritedLines);

  // What the merge and the join leave out of the configured lines, each told at the line
  // that set it; the join at the last of them, which took the joined lines past the bound.
  lineReport* last_joined = nullptr;
  for (const lostLine& lost : judged.lost) {
    if (lost.why == lineLoss::refused) continue;
    lineReport& line = reportOfLine(out, lost.number);
    if (lost.why == lineLoss::joinTooLong) {
      if (!last_joined || line.number > last_joined->number) last_joined = &line;
      continue;
    }
    // Only a new name beyond those the inherited lines hold: the line itself was admitted.
    lineFault& fault = refuse(out, line);
    fault.header = headerFaultKind::tooMany;
    fault.noRoom = true;
    fault.inheritedLines = out.inheritedHeaders;
  }
  const bool fits = !routed || judged.joined.fits;
  if (!fits) {
    lineFault joined;
    joined.joinedUnits = static_cast<uint32_t>(judged.joined.units);
    joined.failClosed = judged.closed;
    joined.inheritedLines = out.inheritedHeaders;
    if (last_joined) {
      refuse(out, *last_joined) = joined;
    } else {
      // The inherited lines alone are too long: no line of the file is to blame.
      out.joinedWithoutLine = joined;
    }
  }
  if (judged.leavesInheritedAsItIs()) {
    out.inheritedAsItIs = fits ? inheritedKept::noLineAdmitted : inheritedKept::joinTooLong;
    out.inheritedRefused = static_cast<uint32_t>(judged.inheritedRefused);
  }
  if (!fits) return;
  // The configured names in the record's order, but those the merge leaves out.
  for (uint32_t place : lines.headerLines()) {
    const lineReport& line = out.lines[place];
    if (line.what != verdict::refused) out.headerNames.push_back(line.name);
  }
}

}  // namespace

report checkText(std::string_view text, const configChoice& choice, std::string_view inherited) {
  report out;
  out.text = text;
  out.lines.reserve(linesToKeep(text));
  recorder lines(out);
  // After a final line feed the parser sees one more, empty line, which no editor shows: a
  // blank line, of which no report is kept.
  const startJudgement judged = judgeRead(choice, nullptr, text, inherited, &lines);
  fillIn(out, judged, lines);
  return out;
}

report checkUnread(const configChoice& choice, const std::string& readError) {
  report out;
  recorder lines(out);
  fillIn(out, judgeRead(choice, &readError, {}, {}), lines);
  return out;
}

}  // namespace trampoline::checker
