#include "config/start_judgement.h"

#include "config/config_file.h"
#include "config/config_path.h"
#include "config/refused_name.h"
#include "config/variables.h"

namespace trampoline {
namespace {

// Keeps what the judgement needs of each line as the parse applies it: the refused lines,
// and the line that set each held header, by its slot; then tells the caller's observer.
class judgedLines final : public lineObserver {
 public:
  judgedLines(std::vector<lostLine>& lost, lineObserver* next) : lost_(lost), next_(next) {}

  void seen(const configLine& line, const config& record) override {
    const auto number = static_cast<uint32_t>(line.number);
    if (line.kind == lineKind::header) {
      const headerAnswer& answer = line.headerResult;
      if (answer.refused()) {
        lost_.push_back({number, lineKind::header, lineLoss::refused,
                         std::string(refusedHeaderName(line.value))});
      } else {
        headerLines[answer.slot] = number;
      }
    } else if (line.kind == lineKind::env && line.envResult.refused()) {
      lost_.push_back(
          {number, lineKind::env, lineLoss::refused, std::string(refusedEnvName(line.value))});
    }
    if (next_) next_->seen(line, record);
  }

  uint32_t headerLines[maxHeaderLines] = {};  // of each held header, by its slot

 private:
  std::vector<lostLine>& lost_;
  lineObserver* const next_;
};

}  // namespace

startJudgement judgeRead(configChoice choice, const std::string* readError, std::string_view text,
                         std::string_view inherited, lineObserver* lines) {
  startJudgement j;
  j.choice = std::move(choice);
  judgedLines judged(j.lost, lines);
  if (readError) {
    j.readError = *readError;
  } else {
    j.record.parse(text, judged);
  }
  const config& cfg = j.record;
  j.closed = cfg.failClosed || j.choice.closedByPolicy;
  j.byRules = routeUnder(j.choice, cfg);
  j.outcome = j.byRules;
  if (j.byRules != route::routed) {
    // A configuration that could not be read is never routed, and refused only by the
    // policy, whatever the unread file says.
    j.reason = whyNotRouted(j.choice, readError, cfg);
    return j;
  }

  // The inherited lines first, then each configured one, which replaces a same-named
  // inherited line in place and is the one left out when the inherited lines fill the set.
  if (!inherited.empty()) j.merged.addMultiline(inherited);
  j.inheritedLines = j.merged.lines.size();
  j.inheritedRefused = static_cast<size_t>(j.merged.dropped);
  const std::vector<std::string>& configured = cfg.headers.lines;
  static_assert(maxHeaderLines <= 32, "a bit for each held header");
  uint32_t inMerge = 0;  // a bit for each slot of a configured line the merge holds
  for (size_t slot = 0; slot < configured.size(); ++slot) {
    if (!j.merged.set(configured[slot]).refused()) inMerge |= uint32_t{1} << slot;
  }
  j.joined = handOffOfHeaders(j.merged);
  // Longer than a variable holds, the hand-off fails: the run ends under a closed policy and
  // goes on without the merged lines under an open one.
  for (size_t slot = 0; slot < configured.size(); ++slot) {
    const bool held = (inMerge >> slot & 1) != 0;
    if (held && j.joined.fits) continue;
    j.lost.push_back({judged.headerLines[slot], lineKind::header,
                      held ? lineLoss::joinTooLong : lineLoss::noRoom,
                      std::string(refusedHeaderName(configured[slot]))});
  }
  if (!j.joined.fits && j.closed) {
    j.outcome = route::refused;
    j.reason = inMerge == 0 ? "the inherited header lines are longer than an environment "
                              "variable holds"
               : j.inheritedLines == 0
                   ? "the configured header lines are longer than an environment variable holds"
                   : "the configured and inherited header lines are longer than an environment "
                     "variable holds";
  }
  return j;
}

startJudgement judgeStart(fileReader& files, envLookup& env, const policyReading& policy) {
  configChoice choice = chooseConfig(env, policy);
  const result<std::string> text =
      choice.location.empty() ? result<std::string>(error{std::string(unresolvedConfigPath)})
                              : readConfigFile(files, choice.location);
  const std::string inherited = env.get(customHeadersVariable).value_or(std::string());
  return judgeRead(std::move(choice), text.ok() ? nullptr : &text.failure().message,
                   text.ok() ? std::string_view(text.value()) : std::string_view(), inherited);
}

}  // namespace trampoline
