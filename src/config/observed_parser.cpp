#include "config/parse_lines.h"

namespace trampoline {

void config::parse(std::string_view text, messageSink& out, lineObserver& observer) {
  parseLines(*this, text, out, [&](const configLine& line) { observer.seen(line, *this); });
}

}  // namespace trampoline
