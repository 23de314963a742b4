/*
 * Wraps descriptor reads and writes and the environment, with errno turned into error texts. Both
 * transfer loops go on after a partial transfer or an interrupting signal.
 */
#include "posix/system.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/format.h"

namespace trampoline::posix {

error systemError(std::string_view call, int code) {
  return error{formatMessage("%s: %s", {call, std::strerror(code)})};
}

maybeError writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return systemError("write", errno);
    // Without this a zero-byte write would leave the text unshortened and the loop would never
    // end.
    if (written == 0) return error{"write: nothing was written"};
    text.remove_prefix(static_cast<size_t>(written));
  }
  return std::nullopt;
}

result<std::string> readUpTo(int fd, size_t limit) {
  // The whole limit is allocated up front and cut to what arrived: 10 bytes under a limit of 4096
  // return 10.
  std::string text(limit, '\0');
  size_t filled = 0;
  while (filled < limit) {
    const ssize_t got = ::read(fd, text.data() + filled, limit - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return systemError("read", errno);
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  text.resize(filled);
  return text;
}

std::optional<std::string> environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace trampoline::posix
