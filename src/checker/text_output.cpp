#include <algorithm>
#include <charconv>

#include "checker/output.h"
#include "checker/wording.h"
#include "config/variables.h"
#include "text/format.h"
#include "text/quote.h"

namespace trampoline::checker {
namespace {

// The size of the pieces the report is written in.
constexpr size_t pieceBytes = 16384;

void line(std::string& out, std::string_view format, std::initializer_list<fmtArg> args = {}) {
  out += formatMessage(format, args);
  out += '\n';
}

// One line per finding, written straight into out: a file of thousands of lines is
// reported in about the time the trampoline takes to parse it.
class describer final : public findingVisitor {
 public:
  describer(reportSink& to, std::string& out, const findingList& all, const source& from)
      : to_(to), out_(out), all_(all), from_(from) {
    appendShownPath(path_, from);  // as each finding shows it, worked out once
    // The path and the colon, with room after them for LINE:COLUMN and the severity.
    head_ = path_ + ':';
    pathBytes_ = head_.size();
    head_.resize(pathBytes_ + placeBytes);
  }
  // Hands what is written so far to the sink; false once the sink has failed.
  bool flush() {
    if (ok_ && !out_.empty()) ok_ = to_.write(out_);
    out_.clear();
    return ok_;
  }
  void seen(const finding& f) override {
    if (out_.size() >= pieceBytes) flush();
    if (f.line) {
      // The path, LINE:COLUMN and the severity put together first, then added in one piece: a
      // file of thousands of findings is mostly these.
      char* const place = head_.data() + pathBytes_;
      char* end = std::to_chars(place, place + 24, f.line->number).ptr;
      *end++ = ':';
      if (f.byte == 0) {  // most findings are at a line's first byte, in column 1
        *end++ = '1';
      } else {
        end = std::to_chars(end, end + 24, columnOf(f)).ptr;
      }
      // Each word copied by its length, known here, rather than by a call.
      end = f.level == severity::error ? std::copy_n(errorWord.data(), errorWord.size(), end)
                                       : std::copy_n(warningWord.data(), warningWord.size(), end);
      out_.append(head_.data(), static_cast<size_t>(end - head_.data()));
    } else {
      out_ += path_;
      out_ += f.level == severity::error ? errorWord : warningWord;
    }
    appendMessage(out_, f, all_, from_);
    out_ += '\n';
  }

 private:
  reportSink& to_;
  bool ok_ = true;
  std::string& out_;
  const findingList& all_;
  const source& from_;
  static constexpr std::string_view errorWord = ": error: ";
  static constexpr std::string_view warningWord = ": warning: ";
  static constexpr size_t placeBytes = 64;  // two numbers of 20 digits, ':' and a severity
  std::string path_;
  std::string head_;  // the path and the colon before a line number, and the room after them
  size_t pathBytes_ = 0;
};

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
    if (from.choice.byPolicy) {
      asked = "the ConfigFile policy";
      if (!from.consulted.empty()) asked += " (expanded by";
    }
    for (const lookup& variable : from.consulted) {
      if (!asked.empty()) asked += ", ";
      asked += variable.name + (variable.set ? " (set)" : " (not set)");
    }
    if (from.choice.byPolicy && !from.consulted.empty()) asked += ")";
    line(out, "looked at: %s", {asked});
  }
  if (from.path.empty()) {
    line(out, "file: none found");
  } else {
    out += "file: ";
    appendQuotedPath(out, from.path);
    out += '\n';
  }
  // The policy values as the trampoline takes them: each present, and why one does not count.
  for (size_t name = 0; name < policyValueCount; ++name) {
    const policyScope scope = from.choice.from[name];
    if (scope == policyScope::none) continue;
    const policyProblem problem = from.choice.problem[name];
    if (problem == policyProblem::none) {
      line(out, "policy: %s from %s", {policyValueNames[name], policyScopeName(scope)});
    } else {
      // The ConfigFile value is a path, and shows as one.
      std::string value;
      if (name == static_cast<size_t>(policyName::configFile)) {
        appendQuotedPath(value, from.policyText[name]);
      } else {
        appendQuoted(value, from.policyText[name]);
      }
      line(out, "policy: %s from %s ignored: %s (%s)",
           {policyValueNames[name], policyScopeName(scope), policyProblemText(problem), value});
    }
  }
}

void outcome(std::string& out, const report& r) {
  if (r.gatewayUsable()) {
    line(out, "gateway: %q", {shownGateway(r.baseURL)});
  } else {
    line(out, "gateway: none usable");
  }
  line(out, "failure policy: %s%s",
       {r.closed ? "closed" : "open", r.closedByPolicy ? " (FailurePolicy policy)" : ""});
  switch (r.outcome) {
    case route::routed:
      line(out, "a run would: start Claude Code routed through the gateway");
      if (r.inheritedAsItIs == inheritedKept::noLineAdmitted) {
        line(out,
             "headers the child gets: the inherited %s as it came: none of its %d %s is one the "
             "trampoline admits and no configured line is admitted, so it sets nothing",
             {std::string_view(customHeadersVariable), r.inheritedRefused,
              r.inheritedRefused == 1 ? "line" : "lines"});
      } else if (r.inheritedAsItIs == inheritedKept::joinTooLong) {
        line(out,
             "headers the child gets: the inherited %s as it came: the header lines joined are "
             "longer than a variable holds, so it sets none",
             {std::string_view(customHeadersVariable)});
      } else if (r.inheritedHeaders == 0) {
        line(out, "headers the child gets: %s (and any inherited %s lines)",
             {listed(r.headerNames), std::string_view(customHeadersVariable)});
      } else {
        line(out, "headers the child gets: %d inherited %s %s of this environment, then %s",
             {r.inheritedHeaders, std::string_view(customHeadersVariable),
              r.inheritedHeaders == 1 ? "line" : "lines", listed(r.headerNames)});
      }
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
}

}  // namespace

bool writeTextReport(reportSink& to, const source& from, const report& r, const findingList& found,
                     int status) {
  std::string out;
  out.reserve(pieceBytes + 4096);
  location(out, from);
  describer describe(to, out, found, from);
  eachFinding(from, r, found, describe);
  if (from.readError) {
    line(out, r.outcome == route::refused ? "a run would: refuse to start Claude Code (status 78)"
                                          : "a run would: start Claude Code unrouted");
  } else {
    outcome(out, r);
  }
  line(out, "summary: %d %s, %d %s",
       {found.errors, found.errors == 1 ? "error" : "errors", found.warnings,
        found.warnings == 1 ? "warning" : "warnings"});
  line(out, "status: %d", {status});
  return describe.flush();
}

std::string textReport(const source& from, const report& r, const findingList& found, int status) {
  class collector final : public reportSink {
   public:
    bool write(std::string_view piece) override {
      text += piece;
      return true;
    }
    std::string text;
  } whole;
  writeTextReport(whole, from, r, found, status);
  return std::move(whole.text);
}

}  // namespace trampoline::checker
