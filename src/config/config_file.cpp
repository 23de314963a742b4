#include "config/config_file.h"

#include "platform/entry_kind.h"
#include "text/utf8.h"

namespace trampoline {
namespace {

constexpr std::string_view noConfigFile = "no config file";
constexpr std::string_view linkOrReparsePoint =
    "config is not a regular file (symlink/reparse point)";
constexpr std::string_view notRegularFile = "config is not a regular file";
constexpr std::string_view tooLarge = "config is too large";
constexpr std::string_view changedWhileOpening = "config changed while opening";
constexpr std::string_view beingWritten = "config is being written";
constexpr std::string_view changedWhileReading = "config changed while reading";
constexpr std::string_view notWellFormedUtf16 = "config is UTF-16 text that is not well formed";

// A writer that holds the file gets about 40 ms: enough for a program that saves a small
// file in place, short enough not to hold up the start.
constexpr int openTries = 5;
constexpr uint32_t pauseBetweenTriesMs = 10;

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

result<std::string> configText(std::string bytes) {
  // The mark's two bytes as one number, the first byte high.
  const unsigned mark =
      bytes.size() < 2 ? 0u : static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]);
  if (mark != 0xFFFE && mark != 0xFEFF) return bytes;
  std::string text;
  if (!appendUtf8FromUtf16(text, std::string_view(bytes.data() + 2, bytes.size() - 2),
                           mark == 0xFEFF)) {
    return refusal(notWellFormedUtf16);
  }
  return text;
}

result<std::string> readConfigFile(fileReader& files, const std::string& path) {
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

  // Owning the file closes it on every way out below.
  std::unique_ptr<openFile> file;
  for (int tried = 0; !file; ++tried) {
    if (tried == openTries) return refusal(beingWritten);
    if (tried > 0) files.waitBriefly(pauseBetweenTriesMs);
    result<std::unique_ptr<openFile>> opened = files.openForReading(path);
    if (!opened.ok()) return opened.failure();
    file = std::move(opened.value());
  }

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
  // Where writers cannot be kept out, one that wrote during the read shows here.
  result<fileStatus> after = file->contentStatus();
  if (!after.ok()) return after.failure();
  if (text.value().size() != now.value().size || after.value().size != now.value().size ||
      after.value().lastWriteTime != now.value().lastWriteTime) {
    return refusal(changedWhileReading);
  }
  // The limit above is on the file's bytes, whatever their text becomes.
  return configText(std::move(text.value()));
}

}  // namespace trampoline
