#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "checker/report.h"

namespace trampoline::checker {

// What a check found, as validators word it: an error where a line is refused, no gateway
// is usable or the file cannot be read; a warning where a line is skipped or replaced, only
// looks right, or sends requests where they do not belong.
enum class severity : uint8_t { error, warning };

enum class subject : uint8_t {
  line,        // the line's verdict: refused, replaced, an unknown key, no "="
  hint,        // one of the line's hints
  cut,         // a base_url value longer than the trampoline keeps
  gateway,     // no usable gateway
  query,       // a usable gateway URL with a query or fragment
  unreadable,  // the file cannot be read
  joined,      // the inherited header lines alone are longer than a variable holds
};

struct finding {
  severity level;
  subject about;
  const lineReport* line = nullptr;  // nothing: the file as a whole
  const hint* note = nullptr;        // of a hint
  uint32_t byte = 0;                 // of the line, from 0
  const lineFault* fault = nullptr;  // of a refused line, or of the inherited lines joined
};

// What a check found, counted; the findings themselves are gone through when they are
// written (eachFinding), so that a file of thousands of findings costs no list of them.
struct findingList {
  size_t errors = 0;
  size_t warnings = 0;
  refusal gateway;  // why there is no usable gateway; empty when there is one
  size_t size() const { return errors + warnings; }
};

// The findings of a check of the text (from.readError: of a file that could not be read).
findingList findingsOf(const source& from, const report& r);

// Told of each finding in turn: one of the file as a whole first, then the lines' in their
// order, what the gateway URL gives with the line it comes from. A finding points
// into the report, and lives only for the call.
class findingVisitor {
 public:
  virtual void seen(const finding& f) = 0;

 protected:
  ~findingVisitor() = default;
};
void eachFinding(const source& from, const report& r, const findingList& found,
                 findingVisitor& visit);

// The place of a finding in the checked text: its column counted in characters from 1 (a
// tab, and each byte that begins no UTF-8 character, counts as one), and its byte offset
// from the start of the text, from 0. Only for a finding of a line.
uint32_t columnOf(const finding& f);
size_t offsetOf(const report& r, const finding& f);

// The message of a finding appended to out; gives its code, a stable name for tools.
std::string_view appendMessage(std::string& out, const finding& f, const findingList& all,
                               const source& from);

std::string_view severityName(severity level);

// The file's name as a finding's prefix shows it: as it is when it is UTF-8 of printable
// characters, else quoted as the report quotes names, so that no path can break a line.
// The checker's own name when no file was found.
void appendShownPath(std::string& out, const source& from);

}  // namespace trampoline::checker
