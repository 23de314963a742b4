#include "checker/findings.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "checker/program.h"
#include "checker/refusals.h"
#include "checker/wording.h"
#include "config/base_url.h"
#include "text/properties.h"
#include "text/quote.h"
#include "text/utf8.h"

namespace trampoline::checker {
namespace {

// Where a line's own words begin: past the blanks the parser trims.
uint32_t firstNonBlank(std::string_view line) {
  size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
  return static_cast<uint32_t>(at);
}

template <class Visitor>
void lineFindings(const report& r, const lineReport& l, Visitor& visit) {
  switch (l.what) {
    case verdict::refused: {
      // The joined headers' length is told at the line's beginning, as is an unlocated fault
      // at its value's.
      const lineFault& fault = r.faultOf(l);
      visit.seen({severity::error, subject::line, &l, nullptr,
                  fault.at == 0 ? firstNonBlank(l.text) : fault.at - 1, &fault});
      break;
    }
    case verdict::unknownKey:
      visit.seen({severity::warning, subject::line, &l, nullptr, l.keyAt - 1});
      break;
    case verdict::replaced:
    case verdict::noEquals:
      visit.seen({severity::warning, subject::line, &l, nullptr, firstNonBlank(l.text)});
      break;
    default:
      break;
  }
  if (l.cut) {
    visit.seen({severity::warning, subject::cut, &l, nullptr,
                static_cast<uint32_t>(l.valueAt + maxBaseURLBytes)});
  }
  for (const hint& h : r.hintsOf(l)) {
    visit.seen({severity::warning, subject::hint, &l, &h, static_cast<uint32_t>(h.at - 1)});
  }
}

class counter final : public findingVisitor {
 public:
  explicit counter(findingList& list) : list_(list) {}
  void seen(const finding& f) override {
    (f.level == severity::error ? list_.errors : list_.warnings) += 1;
  }

 private:
  findingList& list_;
};

// The line the gateway comes from: the last base_url line.
const lineReport* gatewayLine(const report& r) {
  for (size_t i = r.lines.size(); i-- > 0;) {
    // An unknown key's shown part may read "base_url" too.
    const lineReport& l = r.lines[i];
    if (l.key == "base_url" && l.what != verdict::unknownKey) return &l;
  }
  return nullptr;
}

// Each finding in turn, as eachFinding tells them. A template over the visitor, so that the
// count of findingsOf is made in place rather than by a call for each finding.
template <class Visitor>
void visitFindings(const source& from, const report& r, const findingList& found, Visitor& visit) {
  if (from.readError) {
    visit.seen({severity::error, subject::unreadable});
    return;
  }
  // What the gateway URL gives, told with the line it comes from, or first of all when no
  // line names it.
  if (r.joinedWithoutLine) {
    visit.seen({severity::error, subject::joined, nullptr, nullptr, 0, &*r.joinedWithoutLine});
  }
  const lineReport* gateway = gatewayLine(r);
  const auto gatewayFindings = [&] {
    if (!r.gatewayUsable()) {
      finding f{severity::error, subject::gateway, gateway};
      if (f.line) f.byte = f.line->valueAt + (found.gateway.at == 0 ? 0 : found.gateway.at - 1);
      visit.seen(f);
    } else if (const size_t query = queryOrFragment(r.baseURL); query != std::string_view::npos) {
      visit.seen({severity::warning, subject::query, gateway, nullptr,
                  static_cast<uint32_t>(gateway->valueAt + query)});
    }
  };
  if (!gateway) gatewayFindings();
  for (const lineReport& l : r.lines) {
    lineFindings(r, l, visit);
    if (&l == gateway) gatewayFindings();
  }
}

void appendKeyAndName(std::string& out, const lineReport& l) {
  out += l.key;
  if (l.key == "header" || l.key == "env") {
    out += ' ';
    // A name is nearly always of bytes that are shown as they are: then it goes in whole,
    // between its quotes, without appendQuoted's look at each character.
    if (std::all_of(l.name.begin(), l.name.end(), quotedAsItIs)) {
      out += '"';
      out += l.name;
      out += '"';
    } else {
      appendQuoted(out, l.name);
    }
  }
}

std::string_view appendLineVerdict(std::string& out, const finding& f) {
  const lineReport& l = *f.line;
  switch (l.what) {
    case verdict::refused:
      appendKeyAndName(out, l);
      out += f.fault->noRoom ? " dropped: " : " refused: ";
      return appendReason(out, *f.fault);
    case verdict::replaced: {
      appendKeyAndName(out, l);
      // The words and the line's number put together first, then added in one piece: a file
      // of thousands of findings is mostly these.
      constexpr std::string_view words = " replaces line ";
      char piece[words.size() + 10];
      char* const end = std::to_chars(std::copy(words.begin(), words.end(), piece), std::end(piece),
                                      l.replacesLine)
                            .ptr;
      out.append(piece, static_cast<size_t>(end - piece));
      return "replaced";
    }
    case verdict::unknownKey:
      appendUnknownKey(out, l);
      out += ": the trampoline skips the line";
      return "unknown-key";
    default:
      out += "no \"=\": the trampoline skips the line";
      return "no-equals";
  }
}

}  // namespace

findingList findingsOf(const source& from, const report& r) {
  findingList list;
  if (!from.readError && !r.gatewayUsable()) list.gateway = urlProblem(r);
  counter count(list);
  visitFindings(from, r, list, count);
  return list;
}

void eachFinding(const source& from, const report& r, const findingList& found,
                 findingVisitor& visit) {
  visitFindings(from, r, found, visit);
}

uint32_t columnOf(const finding& f) {
  const std::string_view before = f.line->text.substr(0, f.byte);
  uint32_t column = 1;
  for (size_t i = 0; i < before.size(); ++column) i += decodeUtf8(before, i).length;
  return column;
}

size_t offsetOf(const report& r, const finding& f) {
  return static_cast<size_t>(f.line->text.data() - r.text.data()) + f.byte;
}

std::string_view appendMessage(std::string& out, const finding& f, const findingList& all,
                               const source& from) {
  switch (f.about) {
    case subject::line:
      return appendLineVerdict(out, f);
    case subject::hint:
      out += hintText(*f.note);
      return hintCode(f.note->kind);
    case subject::cut:
      out += "base_url is longer than ";
      appendNumber(out, maxBaseURLBytes);
      out += " bytes: only those count";
      return "url-cut";
    case subject::gateway:
      out += "no usable gateway: ";
      out += all.gateway.text;
      return all.gateway.code;
    case subject::query:
      out +=
          "the url has a query or fragment: Claude Code appends its request paths to the base "
          "url, so every request would go to the wrong place";
      return "url-query";
    case subject::unreadable:
      out += "cannot read it: ";
      out += *from.readError;
      return "unreadable";
    case subject::joined:
      return appendReason(out, *f.fault);
  }
  return {};
}

std::string_view severityName(severity level) {
  return level == severity::error ? "error" : "warning";
}

void appendShownPath(std::string& out, const source& from) {
  if (from.path.empty()) {
    out += programName;
    return;
  }
  out += shownPath(from.path);
}

}  // namespace trampoline::checker
