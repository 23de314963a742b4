// Writes a claude.exe into a version directory the way one kind of downloader does, and says
// on standard output what it met: the writes that failed, whether the directory was routed
// before its last byte, and when that last byte was written. Never part of the product.
//   downloader WAY SOURCE VERSIONS NAME
// WAY is one of the names in `ways` below; the file SOURCE is written as
// VERSIONS\NAME\claude.exe. Lines printed:
//   failed CALL CODE   a call that failed (each is tried again, for at most 10 s)
//   early PIECE        the directory was routed before piece PIECE (of `pieces`) was written
//   done MS            the download finished at MS on the performance counter, in ms
// Exit status: 0 when every call succeeded at once, 1 when some had to be tried again, 2 when
// the download could not be finished.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int pieces = 300;
constexpr DWORD pauseMs = 3;  // between two pieces: about a second for the whole file
constexpr DWORD stallMs = 2000;
constexpr size_t headerBytes = 4096;  // what a header-last writer keeps for the end
constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

enum class way {
  oneHandle,         // one handle for every piece, sharing everything (streams do so)
  appendAndClose,    // open, append one piece, close, for each piece (resumable downloads)
  renameFile,        // written as claude.exe.partial, then renamed to claude.exe
  renameFolder,      // written in NAME.partial beside, then the folder renamed to NAME
  headerLast,        // everything after the first 4 KiB, then those
  stall,             // one handle, stopping for 2 s halfway
  preallocate,       // the full size set first, then filled from the start, a handle per piece
  preallocateStall,  // the same, stopping for 2 s halfway with no handle open
};
const struct {
  const wchar_t* name;
  way what;
} ways[] = {
    {L"one-handle", way::oneHandle},    {L"append-and-close", way::appendAndClose},
    {L"rename-file", way::renameFile},  {L"rename-folder", way::renameFolder},
    {L"header-last", way::headerLast},  {L"stall", way::stall},
    {L"preallocate", way::preallocate}, {L"preallocate-stall", way::preallocateStall},
};

double counterMs() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string readAll(const wchar_t* path) {
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::string bytes;
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

class download {
 public:
  download(std::string bytes, std::wstring versions, std::wstring name)
      : bytes_(std::move(bytes)), final_(versions + L"\\" + name), partial_(final_ + L".partial") {}

  bool run(way what) {
    const bool in_partial_folder = what == way::renameFolder;
    const std::wstring dir = in_partial_folder ? partial_ : final_;
    if (!retried(L"CreateDirectoryW", [&] { return CreateDirectoryW(dir.c_str(), nullptr); })) {
      return false;
    }
    const std::wstring exe = dir + L"\\claude.exe";
    const std::wstring target = what == way::renameFile ? exe + L".partial" : exe;
    bool ok = false;
    switch (what) {
      case way::appendAndClose:
        ok = appendEach(target);
        break;
      case way::headerLast:
        ok = oneHandle(target, headerBytes, bytes_.size()) && oneHandle(target, 0, headerBytes);
        break;
      case way::stall:
        ok = oneHandle(target, 0, bytes_.size(), true);
        break;
      case way::preallocate:
      case way::preallocateStall:
        ok = preallocate(target) && fillEach(target, what == way::preallocateStall);
        break;
      default:
        ok = oneHandle(target, 0, bytes_.size());
        break;
    }
    if (!ok) return false;
    if (what == way::renameFile) {
      ok = retried(L"MoveFileExW", [&] { return MoveFileExW(target.c_str(), exe.c_str(), 0); });
    } else if (what == way::renameFolder) {
      ok =
          retried(L"MoveFileExW", [&] { return MoveFileExW(partial_.c_str(), final_.c_str(), 0); });
    }
    if (ok) std::printf("done %.3f\n", counterMs());
    return ok;
  }

  bool retriedAny() const { return retries_ > 0; }

 private:
  // Each call is tried until it succeeds, for at most 10 s; every failure is said.
  template <class call>
  bool retried(const wchar_t* name, call attempt) {
    const double begin = counterMs();
    for (;;) {
      if (attempt()) return true;
      const DWORD code = GetLastError();
      ++retries_;
      std::printf("failed %ls %lu\n", name, code);
      if (counterMs() - begin > 10000) return false;
      Sleep(10);
    }
  }

  // Before each piece: routing now, with bytes still to come, is routing too early.
  void lookForRouting(int piece) {
    if (early_) return;
    for (const std::wstring* dir : {&final_, &partial_}) {
      if (GetFileAttributesW((*dir + L"\\claude.vendor.exe").c_str()) != INVALID_FILE_ATTRIBUTES) {
        early_ = true;
        std::printf("early %d\n", piece);
        return;
      }
    }
  }

  std::pair<size_t, size_t> piece(size_t from, size_t to, int index) const {
    return {from + (to - from) * index / pieces, from + (to - from) * (index + 1) / pieces};
  }

  bool writeAll(HANDLE file, size_t from, size_t to) {
    size_t at = from;
    while (at < to) {
      DWORD written = 0;
      if (!retried(L"WriteFile", [&] {
            return WriteFile(file, bytes_.data() + at, static_cast<DWORD>(to - at), &written,
                             nullptr);
          })) {
        return false;
      }
      at += written;
    }
    return true;
  }

  HANDLE open(const std::wstring& path, DWORD access) {
    HANDLE file = INVALID_HANDLE_VALUE;
    retried(L"CreateFileW", [&] {
      file = CreateFileW(path.c_str(), access, shareEverything, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      return file != INVALID_HANDLE_VALUE;
    });
    return file;
  }

  bool seek(HANDLE file, size_t to) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(to);
    return retried(L"SetFilePointerEx",
                   [&] { return SetFilePointerEx(file, at, nullptr, FILE_BEGIN); });
  }

  // Bytes [from, to) through one handle, in `pieces` writes; with `stall` the writer stops
  // halfway, holding the handle.
  bool oneHandle(const std::wstring& path, size_t from, size_t to, bool stall = false) {
    HANDLE file = open(path, GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (int index = 0; ok && index < pieces; ++index) {
      if (stall && index == pieces / 2) Sleep(stallMs);
      lookForRouting(index);
      const auto [begin, end] = piece(from, to, index);
      ok = seek(file, begin) && writeAll(file, begin, end);
      Sleep(pauseMs);
    }
    CloseHandle(file);
    return ok;
  }

  // The file given its whole size at once, as a download that knows its length does.
  bool preallocate(const std::wstring& path) {
    HANDLE file = open(path, GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok =
        seek(file, bytes_.size()) && retried(L"SetEndOfFile", [&] { return SetEndOfFile(file); });
    CloseHandle(file);
    return ok;
  }

  // Each piece written in place through a handle of its own; with `stall` the writer stops
  // halfway, with no handle open.
  bool fillEach(const std::wstring& path, bool stall) {
    for (int index = 0; index < pieces; ++index) {
      if (stall && index == pieces / 2) Sleep(stallMs);
      lookForRouting(index);
      HANDLE file = open(path, GENERIC_WRITE);
      if (file == INVALID_HANDLE_VALUE) return false;
      const auto [begin, end] = piece(0, bytes_.size(), index);
      const bool ok = seek(file, begin) && writeAll(file, begin, end);
      CloseHandle(file);
      if (!ok) return false;
      Sleep(pauseMs);
    }
    return true;
  }

  // A handle of its own for each piece, appending; none is open between two pieces.
  bool appendEach(const std::wstring& path) {
    for (int index = 0; index < pieces; ++index) {
      lookForRouting(index);
      HANDLE file = open(path, FILE_APPEND_DATA);
      if (file == INVALID_HANDLE_VALUE) return false;
      const auto [begin, end] = piece(0, bytes_.size(), index);
      const bool ok = writeAll(file, begin, end);
      CloseHandle(file);
      if (!ok) return false;
      Sleep(pauseMs);
    }
    return true;
  }

  std::string bytes_;
  std::wstring final_, partial_;
  bool early_ = false;
  int retries_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: downloader WAY SOURCE VERSIONS NAME\n");
    return 64;
  }
  for (const auto& known : ways) {
    if (std::wcscmp(argv[1], known.name) != 0) continue;
    std::string bytes = readAll(argv[2]);
    if (bytes.size() <= headerBytes) {
      std::fprintf(stderr, "downloader: cannot read %ls\n", argv[2]);
      return 64;
    }
    download writer(std::move(bytes), argv[3], argv[4]);
    const bool finished = writer.run(known.what);
    std::fflush(stdout);
    return !finished ? 2 : writer.retriedAny() ? 1 : 0;
  }
  std::fprintf(stderr, "downloader: no such way: %ls\n", argv[1]);
  return 64;
}
