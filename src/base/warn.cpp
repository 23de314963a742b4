/*
 * Joins prefix, formatted text and newline first, so the sink gets one complete line.
 */
#include "base/warn.h"

namespace trampoline {

void writeMessage(messageSink& out, std::string_view format, std::initializer_list<fmtArg> args) {
  std::string line(messagePrefix);
  line += formatMessage(format, args);
  line.push_back('\n');
  out.writeLine(line);
}

}  // namespace trampoline
