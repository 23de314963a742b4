#include "text/warn.h"

namespace trampoline {

void writeMessage(messageSink& out, std::string_view format, std::initializer_list<fmtArg> args) {
  // The prefix goes into the filled format's own room: one allocation per line.
  std::string line = formatMessage(format, args);
  line.insert(0, messagePrefix);
  line.push_back('\n');
  out.writeLine(line);
}

}  // namespace trampoline
