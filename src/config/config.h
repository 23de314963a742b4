#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/env_allowlist.h"
#include "http_headers/header_set.h"
#include "text/warn.h"

namespace trampoline {

// Removes leading and trailing space, tab and carriage return, and nothing else.
std::string_view trim(std::string_view text);

// What the parser made of one line of gateway.conf: key and value are views into the text.
enum class lineKind : uint8_t {
  blank,
  comment,
  noEquals,    // skipped
  unknownKey,  // skipped, whatever its value
  baseURL,
  header,  // offered to the header set, with its answer in headerResult
  env,     // offered to setEnv, with its answer in envResult
  failurePolicy,
};

// The keys of gateway.conf, compared byte for byte, each with the line it makes: the only
// place they are written, for the parser and the checker's words alike.
struct configKey {
  std::string_view name;
  lineKind kind;
};
inline constexpr configKey configKeys[] = {
    {"base_url", lineKind::baseURL},
    {"header", lineKind::header},
    {"env", lineKind::env},
    {"failure_policy", lineKind::failurePolicy},
};

// The line a key makes: that of its entry in configKeys, unknownKey for any other.
lineKind kindOfKey(std::string_view key);

struct configLine {
  size_t number = 0;  // from 1
  lineKind kind = lineKind::blank;
  std::string_view text;  // the whole line as the file holds it, line feed aside
  std::string_view key;
  std::string_view value;
  headerAnswer headerResult;  // positions in value
  envAnswer envResult;        // positions in value
};

struct config;

// Told of each line of the text right after the parser has applied it to the record.
class lineObserver {
 public:
  virtual ~lineObserver() = default;
  virtual void seen(const configLine& line, const config& record) = 0;
};

// The line that says a "header" (kind header) or "env" line was refused, naming it by name as
// refusedHeaderName or refusedEnvName gives it.
void warnRefusedLine(messageSink& out, lineKind kind, std::string_view name);

// The parsed gateway configuration. The zero record means "no gateway".
struct config {
  std::string baseURL;  // at most the first 1024 bytes of the last "base_url" value
  headerSet headers;
  bool failClosed = false;
  std::vector<envVar> env;  // allow-listed only, at most 16, in order of first admission

  // Admits "NAME=value" into env (adding, or replacing the value of the same name), or
  // refuses it and leaves env as it was, and answers which it did.
  envAnswer setEnv(std::string_view assignment);

  // Fills the record from the text of gateway.conf. Never fails: unusable lines are
  // skipped, and each refused "env" or "header" line is reported to out at once.
  void parse(std::string_view text, messageSink& out);
  // The same, but telling the observer of every line, blank ones included, and reporting
  // nothing.
  void parse(std::string_view text, lineObserver& observer);

 private:
  // The one parse behind both: refused lines go to out and every line to observer, each
  // where it is given.
  void parseLines(std::string_view text, messageSink* out, lineObserver* observer);
};

}  // namespace trampoline
