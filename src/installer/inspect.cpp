#include "installer/inspect.h"

#include "base/identification.h"
#include "paths/windows_path.h"

namespace trampoline::installer {
namespace {

// Enough for the DOS header, its stub and the PE headers of any usual program.
constexpr size_t headBytes = 4096;

}  // namespace

entryFacts factsOf(fileReader& files, const std::string& path, std::string_view trampoline) {
  entryFacts facts;
  result<std::optional<fileStatus>> status = files.entryStatus(path);
  if (!status.ok()) {
    facts.present = true;
    facts.problem = status.failure().message;
    return facts;
  }
  if (!status.value()) return facts;
  const fileStatus& entry = *status.value();
  facts.present = true;
  facts.kind = classifyEntry(entry.attributes, entry.reparseTag, entry.fileType);
  if (facts.kind != entryKind::regularFile) return facts;

  result<std::unique_ptr<openFile>> opened = files.openForReading(path);
  if (!opened.ok()) {
    facts.problem = opened.failure().message;
    return facts;
  }
  if (!opened.value()) {
    facts.problem = "another program is writing it";
    return facts;
  }
  const bool small = mayBeTrampoline(entry.size);
  result<std::string> bytes = opened.value()->read(small ? entry.size + 1 : headBytes);
  if (!bytes.ok()) {
    facts.problem = bytes.failure().message;
    return facts;
  }
  facts.readable = true;
  facts.program = programKindOf(bytes.value());
  facts.marker = small && carriesIdentificationMarker(bytes.value());
  facts.thisBuild = facts.marker && bytes.value() == trampoline;
  return facts;
}

leftover leftoverAt(fileReader& files, const std::string& path, leftoverRule rule,
                    std::string_view trampoline) {
  if (rule == leftoverRule::carriesMarker) {
    const entryFacts facts = factsOf(files, path, trampoline);
    if (!facts.present) return leftover::absent;
    return facts.kind == entryKind::regularFile && facts.marker ? leftover::removable
                                                                : leftover::obstacle;
  }
  result<std::optional<fileStatus>> status = files.entryStatus(path);
  if (status.ok() && !status.value()) return leftover::absent;
  if (!status.ok()) return leftover::obstacle;
  const fileStatus& entry = *status.value();
  if (classifyEntry(entry.attributes, entry.reparseTag, entry.fileType) != entryKind::regularFile) {
    return leftover::obstacle;
  }
  if (rule == leftoverRule::never) return leftover::absent;
  return mayBeTrampoline(entry.size) ? leftover::removable : leftover::obstacle;
}

inspection inspect(fileReader& files, const std::string& directory, std::string_view trampoline) {
  const entryFacts claude = factsOf(files, joinPath(directory, claudeName), trampoline);
  const entryFacts vendor = factsOf(files, joinPath(directory, vendorName), trampoline);
  inspection found;
  found.claude = kindOf(claude);
  found.vendor = kindOf(vendor);
  found.state = stateOf(found.claude, found.vendor);
  found.problem = claude.problem.empty() ? vendor.problem : claude.problem;
  for (const ownFileRule& own : ownFiles) {
    const leftover there = leftoverAt(files, joinPath(directory, own.name), own.rule, trampoline);
    if (there == leftover::removable) found.leftovers.push_back(own.file);
    if (there == leftover::obstacle && !found.obstacle) found.obstacle = own.file;
  }
  return found;
}

}  // namespace trampoline::installer
