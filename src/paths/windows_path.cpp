#include "paths/windows_path.h"

#include <vector>

namespace trampoline {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isDriveLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of the drive ("C:") or share ("\\server\share") prefix, 0 when there is none. A run
// of separators between server and share belongs to the prefix.
size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) return 2;
  if (path.size() < 3 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2])) {
    return 0;
  }
  size_t server_end = 2;
  while (server_end < path.size() && !isSeparator(path[server_end])) ++server_end;
  size_t share_start = server_end;
  while (share_start < path.size() && isSeparator(path[share_start])) ++share_start;
  size_t share_end = share_start;
  while (share_end < path.size() && !isSeparator(path[share_end])) ++share_end;
  if (share_end == share_start) return server_end;
  return share_end;
}

// The prefix in clean form: backslashes only, one between server and share.
std::string volumeOf(std::string_view path, size_t length) {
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
  const size_t volume_length = volumeLength(path);
  std::string out = volumeOf(path, volume_length);
  std::string_view rest = path.substr(volume_length);
  // A share prefix is always followed by its root; a drive is rooted only by a separator.
  const bool is_share = volume_length > 2;
  const bool rooted = is_share || (!rest.empty() && isSeparator(rest[0]));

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
  if (volume_length == 0 && !rooted && leading_dot_dots == 0 && !elements.empty() &&
      volumeLength(elements.front()) == 2) {
    append(".");
  }
  for (std::string_view element : elements) append(element);
  if (first && !rooted) out.push_back('.');
  return out;
}

std::string joinPath(std::string_view base, std::string_view relative) {
  std::string joined(base);
  // A bare drive stays relative to that drive's current directory.
  const bool bare_drive = base.size() == 2 && volumeLength(base) == 2;
  if (!base.empty() && !isSeparator(base.back()) && !bare_drive) joined.push_back('\\');
  joined.append(relative);
  return cleanPath(joined);
}

std::string directoryPart(std::string_view path) {
  const size_t volume_length = volumeLength(path);
  size_t end = path.size();
  while (end > volume_length && !isSeparator(path[end - 1])) --end;
  return cleanPath(path.substr(0, end));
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
