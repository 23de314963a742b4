#pragma once

#include <string>

#include "checker/findings.h"
#include "checker/report.h"

namespace trampoline::checker {

// Where a report goes, piece by piece; false when a piece could not be written, after which
// no more is offered.
class reportSink {
 public:
  virtual bool write(std::string_view piece) = 0;

 protected:
  ~reportSink() = default;
};

// The report of one file for people: where it was found, its findings as
// FILE:LINE:COLUMN: severity: message, what a run would do, a summary with the counts and
// the status. Written in pieces of about 16 KiB, so that a file of thousands of findings
// needs no report of their size in memory; false when the sink failed.
bool writeTextReport(reportSink& to, const source& from, const report& r, const findingList& found,
                     int status);
// The same as one text.
std::string textReport(const source& from, const report& r, const findingList& found, int status);

// The same for tools, as one JSON document of the shape docs/CHECKER.md documents as version 2
// (schema: docs/gateway-check-report.schema.json): its head, one entry per file, and its
// tail with the counts and the status of the whole call.
std::string_view jsonHead();
void appendJsonFile(std::string& out, const source& from, const report& r, const findingList& found,
                    int status);
void appendJsonTail(std::string& out, size_t errors, size_t warnings, int status);

// The whole document for one file.
std::string jsonReport(const source& from, const report& r, const findingList& found, int status);

}  // namespace trampoline::checker
