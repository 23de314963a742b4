#include "checker/output.h"
#include "checker/wording.h"
#include "text/utf8.h"

namespace trampoline::checker {
namespace {

constexpr std::string_view head =
    "{\"format\":\"murvo-desktop-gateway-check\",\"version\":2,\"files\":[";

// A JSON string: valid UTF-8 as it is, every byte that is not part of it as U+FFFD. Runs of
// bytes that need no escape are copied whole, since most text is such a run.
void appendString(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;  // where the run of bytes not yet copied begins
  for (size_t i = 0; i < text.size();) {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      ++i;
      continue;
    }
    const utf8Char c = decodeUtf8(text, i);
    if (c.valid && c.codepoint >= 0x80) {
      i += c.length;
      continue;
    }
    out.append(text.substr(plain, i - plain));
    if (!c.valid) {
      out += "\\ufffd";
    } else if (c.codepoint == '"' || c.codepoint == '\\') {
      out += '\\';
      out += static_cast<char>(c.codepoint);
    } else {
      out += "\\u00";
      out += hexNumber(static_cast<uint32_t>(c.codepoint), 2);
    }
    i += c.length;
    plain = i;
  }
  out.append(text.substr(plain));
  out += '"';
}

// A member of an object: its name, for every member but the first after a comma.
void member(std::string& out, std::string_view name, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

void text(std::string& out, std::string_view name, std::string_view value, bool first = false) {
  member(out, name, first);
  appendString(out, value);
}

void number(std::string& out, std::string_view name, size_t value) {
  member(out, name);
  appendNumber(out, value);
}

void names(std::string& out, std::string_view name, const std::vector<std::string_view>& items) {
  member(out, name);
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    appendString(out, items[i]);
  }
  out += ']';
}

void counts(std::string& out, size_t errors, size_t warnings) {
  member(out, "counts");
  out += '{';
  member(out, "errors", true);
  appendNumber(out, errors);
  number(out, "warnings", warnings);
  out += '}';
}

// The path as a JSON value: null when no file was found.
void path(std::string& out, std::string_view name, const source& from, bool first = false) {
  if (from.path.empty()) {
    member(out, name, first);
    out += "null";
  } else {
    text(out, name, from.path, first);
  }
}

void findingJSON(std::string& out, std::string& message, const finding& f, const report& r,
                 const findingList& all, const source& from) {
  out += '{';
  path(out, "file", from, true);
  if (f.line) {
    number(out, "line", f.line->number);
    number(out, "column", columnOf(f));
    number(out, "offset", offsetOf(r, f));
  } else {
    out += ",\"line\":null,\"column\":null,\"offset\":null";
  }
  text(out, "severity", severityName(f.level));
  message.clear();
  const std::string_view code = appendMessage(message, f, all, from);
  text(out, "code", code);
  text(out, "message", message);
  out += '}';
}

}  // namespace

std::string_view jsonHead() {
  return head;
}

void appendJsonFile(std::string& out, const source& from, const report& r, const findingList& found,
                    int status) {
  out += '{';
  path(out, "path", from, true);
  member(out, "given");
  out += from.given ? "true" : "false";
  member(out, "consulted");
  out += '[';
  for (size_t i = 0; i < from.consulted.size(); ++i) {
    if (i > 0) out += ',';
    out += '{';
    text(out, "name", from.consulted[i].name, true);
    member(out, "set");
    out += from.consulted[i].set ? "true" : "false";
    out += '}';
  }
  out += ']';
  member(out, "findings");
  out += '[';
  std::string message;
  for (size_t i = 0; i < found.all.size(); ++i) {
    if (i > 0) out += ',';
    findingJSON(out, message, found.all[i], r, found, from);
  }
  out += ']';
  counts(out, found.errors, found.warnings);
  if (!from.readError) {
    member(out, "gateway");
    if (r.outcome == route::routed) {
      appendString(out, shownGateway(r.baseURL));
    } else {
      out += "null";
    }
    text(out, "failure_policy", r.failClosed ? "closed" : "open");
  }
  text(out, "run", routeCode(from.readError ? route::unrouted : r.outcome));
  if (!from.readError && r.outcome == route::routed) {
    names(out, "headers", r.headerNames);
    names(out, "env", r.envNames);
  }
  number(out, "status", static_cast<size_t>(status));
  out += '}';
}

void appendJsonTail(std::string& out, size_t errors, size_t warnings, int status) {
  out += ']';
  counts(out, errors, warnings);
  number(out, "status", static_cast<size_t>(status));
  out += "}\n";
}

std::string jsonReport(const source& from, const report& r, const findingList& found, int status) {
  std::string out(head);
  out.reserve(256 * (found.all.size() + 4));
  appendJsonFile(out, from, r, found, status);
  appendJsonTail(out, found.errors, found.warnings, status);
  return out;
}

}  // namespace trampoline::checker
