// Any configuration text leaves the record within its limits, and no report shows what
// stands anywhere but right before the separator of the line it names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/base_url.h"
#include "config/config.h"
#include "recording_sink.h"
#include "text/fold_equal.h"

using namespace trampoline;

namespace {

void require(bool holds) {
  if (!holds) abort();
}

using testing::recordingSink;

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

uint32_t hexValue(std::string_view digits) {
  uint32_t value = 0;
  for (char d : digits) {
    require((d >= '0' && d <= '9') || (d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'));
    value = value * 16 + static_cast<uint32_t>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
  }
  return value;
}

// The bytes a %q text stands for.
std::string unquote(std::string_view quoted) {
  require(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\') {
      require(quoted[i] != '"');
      out.push_back(quoted[i]);
      continue;
    }
    require(i + 1 < quoted.size());
    const char e = quoted[++i];
    const std::string_view simple = "\"\\abfnrtv";
    const std::string_view bytes = "\"\\\a\b\f\n\r\t\v";
    if (simple.find(e) != std::string_view::npos) {
      out.push_back(bytes[simple.find(e)]);
      continue;
    }
    const size_t width = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
    require(width != 0 && i + width < quoted.size() + 1);
    const uint32_t value = hexValue(quoted.substr(i + 1, width));
    i += width;
    if (e == 'x') {
      out.push_back(static_cast<char>(value));
    } else {
      appendUtf8(out, value);
    }
  }
  return out;
}

constexpr std::string_view envHead = "murvo-desktop-trampoline: ignoring configured env ";
constexpr std::string_view envTail = " (not allowlisted, malformed, or too many)\n";
constexpr std::string_view headerHead = "murvo-desktop-trampoline: ignoring configured header ";
constexpr std::string_view headerTail = " (malformed, auth-bearing, or too many)\n";

// The name a report gives, or nothing when the report is not of the given form.
bool reportedName(std::string_view report, std::string_view head, std::string_view tail,
                  std::string& name) {
  if (!report.starts_with(head) || !report.ends_with(tail)) return false;
  name = unquote(report.substr(head.size(), report.size() - head.size() - tail.size()));
  return true;
}

bool isNameByte(char separator, char c) {
  if (separator == ':') return isHeaderTokenByte(c);
  return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The blanks that may stand around a name: for a header the White_Space characters (listed
// here by their UTF-8), for an env the space, tab and CR.
size_t blankAt(char separator, std::string_view text, size_t at) {
  if (text[at] == ' ' || text[at] == '\t' || text[at] == '\r') return 1;
  if (separator != ':') return 0;
  if (std::string_view("\n\v\f").find(text[at]) != std::string_view::npos) return 1;
  for (std::string_view space : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8",
                                 "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"}) {
    if (text.substr(at).starts_with(space)) return space.size();
  }
  if (text.substr(at).starts_with("\xE2\x80") && at + 2 < text.size() &&
      static_cast<unsigned char>(text[at + 2]) <= 0x8A)
    return 3;
  return 0;
}

bool onlyBlanks(char separator, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t blank = blankAt(separator, text, at);
    if (blank == 0) return false;
    at += blank;
  }
  return true;
}

// A report names a line by nothing, or by a run of name bytes that stands, blanks aside,
// right before the line's first separator (its first 40 bytes), or by an allow-listed env
// name that is the whole value.
void checkReportHidesTheValue(std::string_view line, const std::string& report) {
  const size_t equals = line.find('=');
  require(equals != std::string_view::npos);
  const std::string_view value = trim(line.substr(equals + 1));
  std::string name;
  char separator;
  if (reportedName(report, envHead, envTail, name)) {
    require(trim(line.substr(0, equals)) == "env");
    separator = '=';
    if (name == value && envAllowed(name)) return;
  } else {
    require(reportedName(report, headerHead, headerTail, name));
    require(trim(line.substr(0, equals)) == "header");
    separator = ':';
  }
  if (name.empty()) return;
  require(name.size() <= 40);
  for (char c : name) require(isNameByte(separator, c));
  const size_t cut = value.find(separator);
  require(cut != std::string_view::npos);
  const std::string_view before = value.substr(0, cut);
  const size_t at = before.find(name);
  require(at != std::string_view::npos && onlyBlanks(separator, before.substr(0, at)));
  size_t end = at + name.size();
  if (name.size() == 40) {
    while (end < before.size() && isNameByte(separator, before[end])) ++end;
  }
  require(onlyBlanks(separator, before.substr(end)));
}

void checkLimits(const config& record) {
  require(record.baseURL.size() <= maxBaseURLBytes);
  require(record.env.size() <= maxEnvVars);
  for (size_t i = 0; i < record.env.size(); ++i) {
    require(!envAssignmentFaultOf(record.env[i].key + "=" + record.env[i].val).refused());
    for (size_t j = 0; j < i; ++j) require(record.env[j].key != record.env[i].key);
  }
  const headerSet& headers = record.headers;
  require(headers.lines.size() <= maxHeaderLines && headers.dropped >= 0);
  // Two names are equal when their folded forms are: each is folded once and the folded
  // names sorted, rather than every pair compared (which folds each name 31 times).
  std::vector<std::string> names;
  for (const std::string& line : headers.lines) {
    require(line.size() <= maxHeaderLineBytes);
    require(line.find_first_of("\r\n") == std::string::npos);
    require(!headerSet().set(line).refused());
    appendSimpleFolded(names.emplace_back(), headerName(line));
  }
  std::sort(names.begin(), names.end());
  require(std::adjacent_find(names.begin(), names.end()) == names.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  config whole;
  recordingSink whole_reports;
  whole.parse(text, whole_reports);
  checkLimits(whole);

  // Line by line on one record gives the same result, so that each report can be laid
  // beside the one line that caused it.
  // The one byte order mark the whole text may begin with is not part of its first line.
  std::string_view body = text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  config stepwise;
  std::vector<std::string> stepwise_reports;
  for (size_t start = 0; start <= body.size();) {
    size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = body.substr(start, end - start);
    start = end + 1;
    recordingSink line_reports;
    // After an empty line, so that a byte order mark on it stays part of its key, as it
    // does anywhere but at the start of the whole text.
    stepwise.parse("\n" + std::string(line), line_reports);
    require(line_reports.lines.size() <= 1);
    for (const std::string& report : line_reports.lines) {
      checkReportHidesTheValue(trim(line), report);
      stepwise_reports.push_back(report);
    }
  }
  require(stepwise_reports == whole_reports.lines);
  require(stepwise.baseURL == whole.baseURL && stepwise.failClosed == whole.failClosed);
  require(stepwise.headers.lines == whole.headers.lines);
  require(stepwise.headers.dropped == whole.headers.dropped);
  require(stepwise.env.size() == whole.env.size());
  return 0;
}
