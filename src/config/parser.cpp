/*
 * Runs the shared parse with warnings on and a per-line callback that does nothing.
 */
#include "config/parse_lines.h"

namespace trampoline {

void config::parse(std::string_view text, messageSink& out) {
  parseLines<true>(*this, text, &out, [](const configLine&) {});
}

}  // namespace trampoline
