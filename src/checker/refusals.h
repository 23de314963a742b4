#pragma once

#include "checker/report.h"

namespace trampoline::checker {

// The fault of a refused line, found where the parser offered its value (value, at offset
// in the line). Costs next to nothing, so that a check stays as cheap as a parse.
lineFault faultOf(headerLineFault fault, std::string_view value, size_t offset);
lineFault faultOf(envAssignmentFault fault, std::string_view value, size_t offset);

// The reason in words, appended to out; gives the code. The only part of a value ever named
// is the one character or byte to blame, by its number.
std::string_view appendReason(std::string& out, const lineFault& fault);

}  // namespace trampoline::checker
