#include "checker/output.h"
#include "checker/program.h"
#include "checker/refusals.h"
#include "checker/wording.h"
#include "text/format.h"
#include "text/json_string.h"
#include "text/utf8.h"

namespace trampoline::checker {
namespace {

constexpr int formatVersion = 1;

// Builds one object; members are written in the order they are added.
class object {
 public:
  object& text(std::string_view name, std::string_view value) {
    key(name);
    appendJsonString(out_, value);
    return *this;
  }
  object& number(std::string_view name, size_t value) {
    key(name);
    out_ += formatMessage("%d", {value});
    return *this;
  }
  object& flag(std::string_view name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
    return *this;
  }
  object& raw(std::string_view name, std::string_view json) {
    key(name);
    out_ += json;
    return *this;
  }
  std::string done() { return out_ + "}"; }

 private:
  void key(std::string_view name) {
    out_ += out_.size() > 1 ? "," : "";
    appendJsonString(out_, name);
    out_ += ':';
  }
  std::string out_ = "{";
};

template <class T, class Each>
std::string array(const std::vector<T>& items, Each each) {
  std::string out = "[";
  for (const T& item : items) {
    if (out.size() > 1) out += ',';
    out += each(item);
  }
  return out + "]";
}

std::string names(const std::vector<std::string_view>& items) {
  return array(items, [](std::string_view name) {
    std::string out;
    appendJsonString(out, name);
    return out;
  });
}

std::string reason(const refusal& why) {
  object o;
  o.text("code", why.code).text("text", why.text);
  if (why.at != 0) o.number("at", why.at);
  return o.done();
}

std::string hintJSON(const hint& h) {
  return object()
      .text("kind", hintCode(h.kind))
      .number("at", h.at)
      .text("text", hintText(h))
      .done();
}

std::string lineJSON(const lineReport& l) {
  object o;
  o.number("line", l.number).text("verdict", verdictCode(l.what));
  if (!l.key.empty()) o.text("key", l.key);
  if (l.what == verdict::unknownKey && l.key.empty()) {
    o.number("key_bytes", l.keyBytes).number("key_at", l.keyAt);
  }
  if (l.key == "header" || l.key == "env") o.text("name", l.name);
  if (l.what == verdict::replaced) o.number("replaces", l.replacesLine);
  if (l.cut) o.flag("cut", true);
  if (l.refused) o.raw("reason", reason(describe(*l.refused)));
  if (!l.hints.empty()) o.raw("hints", array(l.hints, hintJSON));
  return o.done();
}

std::string fileJSON(const source& from) {
  object o;
  if (from.path.empty()) {
    o.raw("path", "null");
  } else {
    o.text("path", from.path);
  }
  o.flag("given", from.given);
  o.raw("consulted", array(from.consulted, [](const lookup& variable) {
          return object().text("name", variable.name).flag("set", variable.set).done();
        }));
  if (from.readError) o.text("read_error", *from.readError);
  return o.done();
}

}  // namespace

std::string jsonReport(const source& from, const report& r, int status) {
  object o;
  o.text("format", programName).number("version", formatVersion);
  o.raw("file", fileJSON(from));
  if (!from.readError) {
    o.raw("file_hints", array(r.fileHints, hintJSON));
    o.raw("lines", array(r.lines, lineJSON));
    object gateway;
    if (r.gatewayUsable()) {
      gateway.text("url", shownGateway(r.baseURL));
    } else {
      gateway.raw("problem", reason(urlProblem(r)));
    }
    o.raw("gateway", gateway.done());
    o.text("failure_policy", r.failClosed ? "closed" : "open");
  }
  o.text("run", routeCode(from.readError ? route::unrouted : r.outcome));
  if (!from.readError && r.outcome == route::routed) {
    o.raw("headers", names(r.headerNames)).raw("env", names(r.envNames));
  }
  o.number("status", static_cast<size_t>(status));
  return o.done() + "\n";
}

}  // namespace trampoline::checker
