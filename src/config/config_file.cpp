#include "config/config_file.h"

#include "config/entry_kind.h"

namespace trampoline {
namespace {

constexpr std::string_view noConfigFile = "no config file";
constexpr std::string_view linkOrReparsePoint =
    "config is not a regular file (symlink/reparse point)";
constexpr std::string_view notRegularFile = "config is not a regular file";
constexpr std::string_view tooLarge = "config is too large";
constexpr std::string_view changedWhileOpening = "config changed while opening";

error refusal(std::string_view text) {
  return error{std::string(text)};
}

// The opened file must be the entry whose status was taken, and the path must still lead
// to that entry itself: a file swapped in, or a link put in its place, both show here.
bool sameFileThroughout(const fileStatus& before, const fileStatus& opened,
                        const std::optional<fileIdentity>& entry_now) {
  return before.identity && opened.identity && entry_now && *before.identity == *opened.identity &&
         *entry_now == *opened.identity;
}

}  // namespace

result<std::string> readConfigFile(configFileSystem& files, const std::string& path) {
  result<std::optional<fileStatus>> entry = files.entryStatus(path);
  if (!entry.ok()) return entry.failure();
  if (!entry.value()) return refusal(noConfigFile);
  const fileStatus before = *entry.value();

  switch (classifyEntry(before.attributes, before.reparseTag, before.fileType)) {
    case entryKind::linkOrReparsePoint:
      return refusal(linkOrReparsePoint);
    case entryKind::notRegularFile:
      return refusal(notRegularFile);
    case entryKind::regularFile:
      break;
  }
  if (before.size > maxConfigBytes) return refusal(tooLarge);

  result<std::unique_ptr<openFile>> opened = files.openForReading(path);
  if (!opened.ok()) return opened.failure();
  // Owning the file closes it on every way out below.
  const std::unique_ptr<openFile> file = std::move(opened.value());

  result<fileStatus> now = file->status();
  if (!now.ok()) return now.failure();
  if (!sameFileThroughout(before, now.value(), files.entryIdentity(path))) {
    return refusal(changedWhileOpening);
  }
  if (!isRegularFile(now.value().attributes, now.value().fileType)) return refusal(notRegularFile);
  if (now.value().size > maxConfigBytes) return refusal(tooLarge);

  result<std::string> text = file->read(configReadLimit);
  if (!text.ok()) return text.failure();
  if (text.value().size() > maxConfigBytes) return refusal(tooLarge);
  return std::move(text.value());
}

}  // namespace trampoline
