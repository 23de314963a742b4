#pragma once

#include <string>
#include <string_view>

#include "text/format.h"

namespace trampoline {

inline constexpr std::string_view messagePrefix = "murvo-desktop-trampoline: ";

// Where the program's messages go: standard error in the product, a recorder in tests.
class messageSink {
 public:
  // Writes one whole line in one request; the outcome is ignored by design.
  virtual void writeLine(std::string_view line) = 0;

 protected:
  // Never owned through this interface: no virtual destructor to carry.
  ~messageSink() = default;
};

// One message line: prefix, the filled format, a line feed, written in one piece.
void writeMessage(messageSink& out, std::string_view format, std::initializer_list<fmtArg> args);

// Only the arguments are gathered at the call site; the line is built out of line.
template <class... Args>
void warnf(messageSink& out, std::string_view format, const Args&... args) {
  writeMessage(out, format, {fmtArg(args)...});
}

}  // namespace trampoline
