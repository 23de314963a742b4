#include "paths/windows_path.h"

#include <vector>

#include "text/utf8.h"

namespace trampoline {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// Windows reads any one UTF-16 unit before a colon as a drive ("C:", but also "1:", ".:" or
// a non-ASCII letter), so a drive is one character below U+10000 that is no separator, then
// ':'; a byte that is not UTF-8 counts as the one U+FFFD the border makes of it. Gives the
// drive's length in bytes, 0 when the path does not begin with one.
size_t driveLength(std::string_view path) {
  if (path.empty() || isSeparator(path[0])) return 0;
  const utf8Char first = decodeUtf8(path, 0);
  if (first.codepoint > 0xFFFF || path.size() <= first.length || path[first.length] != ':') {
    return 0;
  }
  return first.length + 1u;
}

// The drive ("C:") or share ("\\server\share") prefix; its length is 0 when there is none. A
// run of separators between server and share belongs to the prefix.
struct volume {
  size_t length = 0;
  bool share = false;
};

volume volumeOf(std::string_view path) {
  if (const size_t drive = driveLength(path)) return {drive, false};
  if (path.size() < 3 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2])) {
    return {};
  }
  size_t server_end = 2;
  while (server_end < path.size() && !isSeparator(path[server_end])) ++server_end;
  size_t share_start = server_end;
  while (share_start < path.size() && isSeparator(path[share_start])) ++share_start;
  size_t share_end = share_start;
  while (share_end < path.size() && !isSeparator(path[share_end])) ++share_end;
  return {share_end == share_start ? server_end : share_end, true};
}

// The prefix in clean form: backslashes only, one between server and share.
std::string cleanVolume(std::string_view path, size_t length) {
  std::string volume;
  for (size_t i = 0; i < length; ++i) {
    const bool separator = isSeparator(path[i]);
    if (separator && i >= 2 && isSeparator(path[i - 1])) continue;
    volume.push_back(separator ? '\\' : path[i]);
  }
  return volume;
}

}  // namespace

std::string cleanPath(std::string_view path) {
  const volume prefix = volumeOf(path);
  std::string out = cleanVolume(path, prefix.length);
  std::string_view rest = path.substr(prefix.length);
  // Only a separator roots a path; a bare share ("\\server\share") stays as it is written.
  const bool rooted = !rest.empty() && isSeparator(rest[0]);

  std::vector<std::string_view> elements;
  size_t leading_dot_dots = 0;  // kept in front of a relative path
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSeparator(rest[i])) ++i;
    size_t start = i;
    while (i < rest.size() && !isSeparator(rest[i])) ++i;
    std::string_view element = rest.substr(start, i - start);
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!elements.empty()) {
        elements.pop_back();
      } else if (!rooted) {
        ++leading_dot_dots;
      }
      continue;
    }
    elements.push_back(element);
  }

  if (rooted) out.push_back('\\');
  bool first = true;
  auto append = [&](std::string_view element) {
    if (!first) out.push_back('\\');
    out.append(element);
    first = false;
  };
  for (size_t n = 0; n < leading_dot_dots; ++n) append("..");
  // A relative path whose first element looks like a drive ("a\..\x:y") keeps a "." in
  // front, or it would read as a path on that drive.
  if (prefix.length == 0 && !rooted && leading_dot_dots == 0 && !elements.empty() &&
      driveLength(elements.front()) > 0) {
    append(".");
  }
  for (std::string_view element : elements) append(element);
  if (first && !rooted && !prefix.share) out.push_back('.');
  return out;
}

std::string joinPath(std::string_view base, std::string_view relative) {
  std::string joined(base);
  // A bare drive stays relative to that drive's current directory.
  const bool bare_drive = !base.empty() && driveLength(base) == base.size();
  if (!base.empty() && !isSeparator(base.back()) && !bare_drive) joined.push_back('\\');
  joined.append(relative);
  return cleanPath(joined);
}

std::string directoryPart(std::string_view path) {
  const size_t volume_length = volumeOf(path).length;
  size_t end = path.size();
  while (end > volume_length && !isSeparator(path[end - 1])) --end;
  return cleanPath(path.substr(0, end));
}

std::string_view lastElement(std::string_view path) {
  size_t start = path.size();
  while (start > 0 && !isSeparator(path[start - 1]) && path[start - 1] != ':') --start;
  return {path.data() + start, path.size() - start};
}

std::string plainFinalPath(std::string_view path) {
  constexpr std::string_view verbatim = "\\\\?\\";
  constexpr std::string_view verbatim_unc = "\\\\?\\UNC\\";
  if (path.substr(0, verbatim_unc.size()) == verbatim_unc) {
    return "\\\\" + std::string(path.substr(verbatim_unc.size()));
  }
  if (path.substr(0, verbatim.size()) == verbatim) return std::string(path.substr(verbatim.size()));
  return std::string(path);
}

}  // namespace trampoline
