#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/base_url.h"
#include "config/env_allowlist.h"
#include "config/policy.h"
#include "config/route.h"
#include "http_headers/header_set.h"

namespace trampoline::checker {

// Where a view into a text begins in it: the report's positions are found so, from the views
// the parser hands out.
inline size_t offsetIn(std::string_view whole, std::string_view part) {
  return static_cast<size_t>(part.data() - whole.data());
}

// What the trampoline does with one line of gateway.conf.
enum class verdict : uint8_t {
  blank,
  comment,
  noEquals,    // skipped: no "="
  unknownKey,  // skipped: a key the trampoline does not know
  admitted,
  replaced,  // admitted in the place of an earlier line, which is then of no effect
  refused,
};

// A hint about a file that only looks right: none of them changes what the trampoline does.
enum class hintKind : uint8_t {
  crOnly,           // a CR that no LF follows: the line holds what an editor shows as several
  noBreakSpace,     // U+00A0 where a plain space or a separator belongs
  fullWidthColon,   // U+FF1A where ":" belongs
  fullWidthEquals,  // U+FF1D where "=" belongs
  letterCase,       // a key or variable name that is known in another letter case
};

struct hint {
  hintKind kind;
  size_t at = 0;           // byte of the line where it is, from 1
  std::string_view write;  // letterCase: the name to write instead
};

// Why a line was refused: the answer of the header set or of setEnv, with the byte of the
// line its position names (from 1) and the character or byte found there, where the answer
// blames one.
struct lineFault {
  headerFaultKind header = headerFaultKind::none;  // of a "header" line
  envFaultKind env = envFaultKind::none;           // of an "env" line
  bool blamedValid = false;                        // blamed begins a UTF-8 character
  bool located = false;                            // at and blamed name the byte to blame
  uint32_t at = 0;
  char32_t blamed = 0;  // the character there, or the byte
  // Of the last configured header line when the lines joined are longer than a variable
  // holds, which the hand-off refuses: their length in UTF-16 code units. 0 otherwise.
  uint32_t joinedUnits = 0;  // at most the 64 KiB of a file's text
  bool failClosed = false;   // with joinedUnits: the run then refuses to start
  // Of a header line whose new name finds no room beside the inherited lines: the merge
  // drops it without a line, though the line itself was admitted.
  bool noRoom = false;
  // Of a header line refused for the joined length or for a name too many: how many lines
  // the environment's inherited ANTHROPIC_CUSTOM_HEADERS gave the merge. 0 without any.
  uint32_t inheritedLines = 0;
};

// A reason in words, with the byte of the line or URL it concerns (0 when none).
struct refusal {
  std::string text;       // a sentence of this program's own, naming no part of the value
  size_t at = 0;          // from 1
  std::string_view code;  // a stable name for tools
};

// What one line of the text gives a finding. Kept for every line that is not blank or a
// comment, and for those only with a hint, so it holds little of its own: what few lines have,
// a refusal and hints, lies in the report's lists, found by their places there.
struct lineReport {
  uint32_t number = 0;
  verdict what = verdict::blank;
  bool cut = false;  // a base_url value of more than 1024 bytes, of which only those count
  uint8_t hintCount = 0;
  uint32_t firstHint = 0;  // this line's hints in the report's, from there
  uint32_t fault = 0;      // of a refused line: the place of its fault in the report's, from 1
  uint32_t replacesLine = 0;
  uint32_t valueAt = 0;   // the byte of the line where the value begins, from 0
  uint32_t keyBytes = 0;  // of an unknown key
  uint32_t keyAt = 0;     // byte of the line where an unknown key begins, from 1
  // Views into the checked text, which the report must not outlive.
  std::string_view text;  // the whole line, its line feed aside
  // base_url, header, env, failure_policy, or an unknown key that looks like one; empty for
  // one that does not, which is told by its length and place alone.
  std::string_view key;
  std::string_view name;  // header or env name as the trampoline names it; may be empty
};

// Why a routed run hands ANTHROPIC_CUSTOM_HEADERS over as it inherited it.
enum class inheritedKept : uint8_t {
  no,              // the merged lines replace it, or there is none
  noLineAdmitted,  // every inherited line breaks the header rules and no configured one is
                   // admitted: the trampoline sets nothing
  joinTooLong,     // the lines joined are longer than a variable holds, and the run goes on
};

// Everything the checker says about one text of gateway.conf; it holds views into the text.
struct report {
  // Whether the gateway URL routes; the run may still refuse (a closed policy whose hand-off
  // fails).
  bool gatewayUsable() const { return !baseURL.empty() && url.fault == urlFault::none; }

  const lineFault& faultOf(const lineReport& l) const { return faults[l.fault - 1]; }
  std::span<const hint> hintsOf(const lineReport& l) const {
    return {hints.data() + l.firstHint, l.hintCount};
  }

  std::string_view text;  // the checked text
  std::vector<lineReport> lines;
  std::vector<lineFault> faults;  // of the refused lines, in their order
  std::vector<hint> hints;        // of the lines, in their order
  route outcome = route::unrouted;
  urlVerdict url;  // of the configured gateway URL; empty when none
  std::string baseURL;
  bool failClosed = false;      // the file's own failure_policy
  bool closedByPolicy = false;  // the FailurePolicy policy value
  bool closed = false;          // either closes the run
  // The lines the environment's inherited ANTHROPIC_CUSTOM_HEADERS gave a routed run, which
  // the child receives before the configured ones.
  uint32_t inheritedHeaders = 0;
  inheritedKept inheritedAsItIs = inheritedKept::no;
  uint32_t inheritedRefused = 0;  // with inheritedAsItIs: its lines the header rules refuse
  // The joined headers' length when the inherited lines alone are longer than a variable
  // holds and no configured line joins them, so that no line is to blame.
  std::optional<lineFault> joinedWithoutLine;
  std::vector<std::string_view> headerNames;  // configured, in the order the child receives them
  std::vector<std::string_view> envNames;
};

// A variable the search for the file asked for, and whether it had a value.
struct lookup {
  std::string name;
  bool set = false;
};

struct source {
  std::string path;    // empty when no location could be found
  bool given = false;  // named on the command line rather than found
  std::vector<lookup> consulted;
  std::optional<std::string> readError;  // the guarded read's reason, as the trampoline has it
  // What the policy values decide, as the trampoline decides it on this machine; of a given
  // path only the failure policy counts.
  configChoice choice;
  // Each value present: its text as the registry holds it, by policyName.
  std::string policyText[policyValueCount];
};

}  // namespace trampoline::checker
