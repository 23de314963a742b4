/*
 * Runs the shared parse without warnings, so the null sink is never used.
 */
#include "config/parse_lines.h"

namespace trampoline {

void config::parse(std::string_view text, lineObserver& observer) {
  parseLines<false>(*this, text, nullptr,
                    [&](const configLine& line) { observer.seen(line, *this); });
}

}  // namespace trampoline
