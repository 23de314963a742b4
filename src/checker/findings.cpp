#include "checker/findings.h"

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

void add(findingList& list, finding f) {
  (f.level == severity::error ? list.errors : list.warnings) += 1;
  list.all.push_back(f);
}

void lineFindings(findingList& list, const lineReport& l) {
  switch (l.what) {
    case verdict::refused:
      add(list, {severity::error, subject::line, &l, nullptr, l.refused->at - 1});
      break;
    case verdict::replaced:
    case verdict::unknownKey:
    case verdict::noEquals:
      add(list, {severity::warning, subject::line, &l, nullptr, firstNonBlank(l.text)});
      break;
    default:
      break;
  }
  if (l.cut) {
    add(list, {severity::warning, subject::cut, &l, nullptr,
               static_cast<uint32_t>(l.valueAt + maxBaseURLBytes)});
  }
  for (const hint& h : l.hints) {
    add(list, {severity::warning, subject::hint, &l, &h, static_cast<uint32_t>(h.at - 1)});
  }
}

// The line the gateway comes from: the last base_url line.
const lineReport* gatewayLine(const report& r) {
  for (size_t i = r.lines.size(); i-- > 0;) {
    // An unknown key's shown part may read "base_url" too.
    const lineReport& l = r.lines[i];
    if (l.key == "base_url" && l.what != verdict::unknownKey) return &l;
  }
  return nullptr;
}

void appendKeyAndName(std::string& out, const lineReport& l) {
  out += l.key;
  if (l.key == "header" || l.key == "env") {
    out += ' ';
    appendQuoted(out, l.name);
  }
}

std::string_view appendLineVerdict(std::string& out, const lineReport& l) {
  switch (l.what) {
    case verdict::refused:
      appendKeyAndName(out, l);
      out += " refused: ";
      return appendReason(out, *l.refused);
    case verdict::replaced:
      appendKeyAndName(out, l);
      out += " replaces line ";
      appendNumber(out, l.replacesLine);
      return "replaced";
    case verdict::unknownKey:
      out += "unknown key ";
      appendQuoted(out, l.key);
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
  if (from.readError) {
    add(list, {severity::error, subject::unreadable});
    return list;
  }
  list.all.reserve(r.lines.size() + 1);
  for (const lineReport& l : r.lines) lineFindings(list, l);
  if (r.outcome != route::routed) {
    list.gateway = urlProblem(r);
    finding f{severity::error, subject::gateway, gatewayLine(r)};
    if (f.line) f.byte = f.line->valueAt + (list.gateway.at == 0 ? 0 : list.gateway.at - 1);
    add(list, f);
  }
  return list;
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
      return appendLineVerdict(out, *f.line);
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
    case subject::unreadable:
      out += "cannot read it: ";
      out += *from.readError;
      return "unreadable";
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
  const std::string_view path = from.path;
  bool plain = path.front() != '"';
  for (size_t i = 0; plain && i < path.size();) {
    const utf8Char c = decodeUtf8(path, i);
    plain = c.valid && isPrintable(c.codepoint);
    i += c.length;
  }
  if (plain) {
    out += path;
  } else {
    appendQuoted(out, path);
  }
}

}  // namespace trampoline::checker
