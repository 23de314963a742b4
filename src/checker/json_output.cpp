/*
 * Writes the result of a check as one JSON document, appended piece by piece to a string. The head
 * opens the object and its array of files, appendJsonFile adds one element, and appendJsonTail
 * closes the array and adds the totals, so they have to come in that order. appendJsonFile puts no
 * comma before its element: a caller that writes several has to. The findings of a file are not
 * collected first but written as eachFinding tells them to findingWriter. jsonReport runs the
 * whole sequence for a single file.
 */
#include "checker/output.h"
#include "checker/wording.h"
#include "text/json_string.h"

namespace trampoline::checker {
namespace {

// Ends inside the open array; appendJsonTail closes both the array and the object.
constexpr std::string_view head =
    "{\"format\":\"murvo-desktop-gateway-check\",\"version\":2,\"files\":[";

// The members are written with their names as they stand in the document (",\"name\":"),
// each in one piece.
void text(std::string& out, std::string_view member, std::string_view value) {
  out += member;
  appendJsonString(out, value);
}

void number(std::string& out, std::string_view member, size_t value) {
  out += member;
  appendNumber(out, value);
}

void flag(std::string& out, std::string_view member, bool value) {
  out += member;
  out += value ? std::string_view("true") : "false";
}

void names(std::string& out, std::string_view member, const std::vector<std::string_view>& items) {
  out += member;
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, items[i]);
  }
  out += ']';
}

// The first literal opens the nested object that the last brace closes. It begins with a comma, so
// something must already stand before it in the enclosing object.
void counts(std::string& out, size_t errors, size_t warnings) {
  number(out, ",\"counts\":{\"errors\":", errors);
  number(out, ",\"warnings\":", warnings);
  out += '}';
}

// The path as a JSON value: null when no file was found.
void appendPath(std::string& out, const source& from) {
  if (from.path.empty()) {
    out += "null";
  } else {
    appendJsonString(out, from.path);
  }
}

// Writes the elements of an array that its user opens and closes. It holds references only, so the
// string, report, list and source must outlive it.
class findingWriter final : public findingVisitor {
 public:
  findingWriter(std::string& out, const report& r, const findingList& all, const source& from)
      : out_(out), r_(r), all_(all), from_(from) {
    appendPath(file_, from);  // as each finding gives it, worked out once
  }
  void seen(const finding& f) override {
    // The comma goes before every element but the first, so no findings leave a plain [].
    if (!first_) out_ += ',';
    first_ = false;
    findingJSON(out_, file_, message_, f, r_, all_, from_);
  }

 private:
  static void findingJSON(std::string& out, std::string_view file, std::string& message,
                          const finding& f, const report& r, const findingList& all,
                          const source& from);
  std::string& out_;
  const report& r_;
  const findingList& all_;
  const source& from_;
  std::string file_;
  std::string message_;
  bool first_ = true;
};

void findingWriter::findingJSON(std::string& out, std::string_view file, std::string& message,
                                const finding& f, const report& r, const findingList& all,
                                const source& from) {
  out += "{\"file\":";
  out += file;
  // columnOf and offsetOf read the finding's line, so a finding of the whole file gets nulls
  // instead.
  if (f.line) {
    number(out, ",\"line\":", f.line->number);
    number(out, ",\"column\":", columnOf(f));
    number(out, ",\"offset\":", offsetOf(r, f));
  } else {
    out += ",\"line\":null,\"column\":null,\"offset\":null";
  }
  out += f.level == severity::error ? std::string_view(",\"severity\":\"error\"")
                                    : ",\"severity\":\"warning\"";
  // The code is written before the message but is known only once appendMessage has built it, so
  // the message is put together aside. One buffer serves every finding, hence the clear.
  message.clear();
  const std::string_view code = appendMessage(message, f, all, from);
  text(out, ",\"code\":", code);
  text(out, ",\"message\":", message);
  out += '}';
}

}  // namespace

std::string_view jsonHead() {
  return head;
}

void appendJsonFile(std::string& out, const source& from, const report& r, const findingList& found,
                    int status) {
  out += "{\"path\":";
  appendPath(out, from);
  flag(out, ",\"given\":", from.given);
  out += ",\"consulted\":[";
  for (size_t i = 0; i < from.consulted.size(); ++i) {
    if (i > 0) out += ',';
    text(out, "{\"name\":", from.consulted[i].name);
    flag(out, ",\"set\":", from.consulted[i].set);
    out += '}';
  }
  out += "],\"findings\":[";
  findingWriter write(out, r, found, from);
  eachFinding(from, r, found, write);
  out += ']';
  counts(out, found.errors, found.warnings);
  // The policy values present, only where there are any: a machine without them reports
  // as it always has.
  bool first = true;
  // One index serves the scopes, the problems and the names alike, so the three must keep the same
  // order.
  for (size_t name = 0; name < policyValueCount; ++name) {
    const policyScope scope = from.choice.from[name];
    if (scope == policyScope::none) continue;
    out += first ? ",\"policy\":[" : ",";
    first = false;
    text(out, "{\"name\":", policyValueNames[name]);
    text(out, ",\"from\":", policyScopeName(scope));
    const policyProblem problem = from.choice.problem[name];
    if (problem == policyProblem::none) {
      out += ",\"ignored\":null}";
    } else {
      text(out, ",\"ignored\":", policyProblemText(problem));
      out += '}';
    }
  }
  // Still true when no value was present: then the array was never opened and must not be closed.
  if (!first) out += ']';
  const route run = r.outcome;
  // A file that could not be read has these two members only when the run is refused, and its
  // gateway is then null.
  if (!from.readError || run == route::refused) {
    out += ",\"gateway\":";
    if (!from.readError && r.gatewayUsable()) {
      appendJsonString(out, shownGateway(r.baseURL));
    } else {
      out += "null";
    }
    text(out, ",\"failure_policy\":", r.closed ? "closed" : "open");
  }
  text(out, ",\"run\":", routeCode(run));
  if (!from.readError && r.outcome == route::routed) {
    names(out, ",\"headers\":", r.headerNames);
    // Left out when zero, so a reader has to take its absence as none.
    if (r.inheritedHeaders != 0) number(out, ",\"inherited_headers\":", r.inheritedHeaders);
    if (r.inheritedAsItIs != inheritedKept::no) {
      text(out, ",\"inherited_as_it_came\":",
           r.inheritedAsItIs == inheritedKept::noLineAdmitted ? "no-line-admitted"
                                                              : "headers-joined-too-long");
    }
    names(out, ",\"env\":", r.envNames);
  }
  // The status must not be negative: the cast would turn it into a huge number.
  number(out, ",\"status\":", static_cast<size_t>(status));
  out += '}';
}

void appendJsonTail(std::string& out, size_t errors, size_t warnings, int status) {
  out += ']';
  counts(out, errors, warnings);
  number(out, ",\"status\":", static_cast<size_t>(status));
  out += "}\n";
}

std::string jsonReport(const source& from, const report& r, const findingList& found, int status) {
  std::string out(head);
  // A rough guess to spare reallocations, not a bound: 10 findings reserve 2432 bytes, and the
  // string still grows when they need more.
  out.reserve(192 * found.size() + 512);
  appendJsonFile(out, from, r, found, status);
  // With a single file, its own counts and status are also the totals.
  appendJsonTail(out, found.errors, found.warnings, status);
  return out;
}

}  // namespace trampoline::checker
