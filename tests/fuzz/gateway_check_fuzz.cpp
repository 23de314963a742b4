// Whatever the file holds, and whatever ANTHROPIC_CUSTOM_HEADERS the run inherits, both forms
// of the checker's report are clean text: valid UTF-8 with no control byte but the line feeds
// of the text form, one line of the text form per finding, each finding at a place in the
// file, and the route the run itself would take.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checker/check.h"
#include "checker/output.h"
#include "checker/status.h"
#include "config/config.h"
#include "config/config_file.h"
#include "config/route.h"
#include "http_headers/header_set.h"
#include "text/utf8.h"

using namespace trampoline;

namespace {

class nullSink final : public messageSink {
 public:
  void writeLine(std::string_view) override {}
};

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool cleanText(std::string_view text, bool lineFeeds) {
  for (size_t i = 0; i < text.size();) {
    const utf8Char c = decodeUtf8(text, i);
    if (!c.valid) return false;
    if ((c.codepoint < 0x20 && !(lineFeeds && c.codepoint == '\n')) || c.codepoint == 0x7F) {
      return false;
    }
    i += c.length;
  }
  return true;
}

size_t count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Each finding at a place of the file, its column no further than its byte.
class placesChecked final : public checker::findingVisitor {
 public:
  placesChecked(const checker::report& r, std::string_view text) : r_(r), text_(text) {}
  void seen(const checker::finding& f) override {
    ++count;
    if (f.line == nullptr) return;
    if (checker::offsetOf(r_, f) > text_.size() || f.byte > f.line->text.size()) {
      broken("a finding outside the file");
    }
    if (checker::columnOf(f) > f.byte + 1) broken("a column past the finding's byte");
  }
  size_t count = 0;

 private:
  const checker::report& r_;
  std::string_view text_;
};

// After this mark the input gives the run's inherited ANTHROPIC_CUSTOM_HEADERS: a count, a
// length, then a piece that the value holds that many times, each copy after a name part of
// its own and before 16 bytes of value for each unit of the length (the piece once, as it is,
// for a count of 0). So two bytes make lines of distinct names that are longer together than
// a variable holds, which a fuzzer would not grow an input to for a long time.
constexpr std::string_view inheritedMark = "\n\xFF\xFFinherited\xFF\xFF";

std::string inheritedOf(std::string_view given) {
  if (given.size() < 2) return std::string(given);
  const auto copies = static_cast<uint8_t>(given[0]);
  const std::string padding(static_cast<uint8_t>(given[1]) * size_t{16}, 'v');
  const std::string_view piece = given.substr(2);
  if (copies == 0) return std::string(piece);
  std::string value;
  for (unsigned i = 0; i < copies; ++i) {
    value += "X-" + std::to_string(i) + std::string(piece) + padding + "\n";
  }
  return value;
}

// Whether the run refuses at its hand-off: the lines inherited and configured, merged as a run
// merges them, are longer together than a variable holds under a closed policy.
bool handOffRefuses(const config& cfg, std::string_view inherited) {
  if (!cfg.failClosed) return false;
  headerSet merged;
  merged.addMultiline(inherited);
  for (const std::string& line : cfg.headers.lines) merged.set(line);
  return !handOffOfHeaders(merged).fits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t mark = input.find(inheritedMark);
  const std::string inherited = mark == std::string_view::npos
                                    ? std::string()
                                    : inheritedOf(input.substr(mark + inheritedMark.size()));
  // The file's bytes read as both programs read them: UTF-16 converted, or unreadable.
  const result<std::string> read = configText(std::string(input.substr(0, mark)));
  const std::string text = read.ok() ? read.value() : std::string();
  const checker::report r = checker::checkText(text, configChoice(), inherited);
  checker::source from{"gateway.conf", true, {}, {}, {}, {}};
  if (!read.ok()) from.readError = read.failure().message;
  const checker::findingList found = checker::findingsOf(from, r);
  const int status = checker::exitStatus(from, r, found);
  const std::string shown = checker::textReport(from, r, found, status);
  std::string json = checker::jsonReport(from, r, found, status);
  if (!cleanText(shown, true)) broken("the text report holds a control byte or invalid UTF-8");
  if (json.empty() || json.back() != '\n') broken("the JSON report does not end its line");
  json.pop_back();
  if (!cleanText(json, false)) broken("the JSON report holds a control byte or invalid UTF-8");
  if (found.size() != count("\n" + shown, "\ngateway.conf")) broken("not one line per finding");
  placesChecked places(r, text);
  checker::eachFinding(from, r, found, places);
  if (places.count != found.size()) broken("the counts miss a finding");

  config plain;
  nullSink sink;
  plain.parse(text, sink);
  const route run = routeFor(plain) == route::routed && handOffRefuses(plain, inherited)
                        ? route::refused
                        : routeFor(plain);
  if (read.ok() && r.outcome != run) broken("the checker's route is not the run's");
  if (!read.ok() && (status != checker::statusUnreadable || found.size() != 1)) {
    broken("an unreadable file is not reported as one");
  }
  return 0;
}
