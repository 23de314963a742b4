#pragma once

#include <string>

#include "checker/report.h"

namespace trampoline::checker {

// The report for people: one line per line of the file, then the outcome and the status.
std::string textReport(const source& from, const report& r, int status);

// The same for tools, as one JSON document of the shape README.md documents as version 1.
std::string jsonReport(const source& from, const report& r, int status);

}  // namespace trampoline::checker
