/*
 * Tests reading a configuration file, and turning its bytes into text, against a file layer that
 * exists only in memory. A file test fills a script with the layer's answers, calls readConfigFile
 * through fakeFiles, and then checks the result and what the script recorded. fakeFiles and the
 * fakeOpenFile it returns share that script by reference, so answers have to be set before the
 * call and counters read after it. configText is tested directly, without a file layer.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/entry_kind.h"

namespace trampoline {
namespace {

using namespace fileFacts;

// The two identities differ in the last field alone, so a comparison that left that field out
// would take one file for the other.
constexpr fileIdentity fileA{7, 1, 100};
constexpr fileIdentity fileB{7, 1, 200};

fileStatus regular(uint64_t size, fileIdentity id = fileA) {
  fileStatus s;
  s.attributes = 0x20;  // archive
  s.fileType = typeDisk;
  s.size = size;
  s.identity = id;
  return s;
}

// What each operation of the file layer answers, and a record of what was asked.
struct script {
  // The defaults describe a read that succeeds: both statuses give 5 bytes, the content "hello"
  // has 5, and all three identities are fileA. A test therefore changes only the answers it is
  // about.
  result<std::optional<fileStatus>> entry = std::optional<fileStatus>(regular(5));
  maybeError openFails;
  result<fileStatus> opened = regular(5);
  std::optional<fileIdentity> entryNow = fileA;
  result<std::string> content = std::string("hello");
  std::optional<result<fileStatus>> afterRead;  // the status once read; `opened` when unset
  int heldByWriter = 0;                         // opens that find a writer holding the file

  // Counts only the calls that returned a file, while tries counts every call, so a failed or held
  // open raises tries alone.
  int opens = 0;
  int tries = 0;
  int contentStatuses = 0;
  std::vector<uint32_t> pauses;
  int closes = 0;
  int reads = 0;
  size_t readLimit = 0;
};

class fakeOpenFile final : public openFile {
 public:
  explicit fakeOpenFile(script& s) : s_(s) {}
  // Destruction stands for closing the handle, so closes equals opens only if readConfigFile has
  // let go of each file it was given.
  ~fakeOpenFile() override { ++s_.closes; }
  result<fileStatus> status() override { return s_.opened; }
  result<fileStatus> contentStatus() override {
    ++s_.contentStatuses;
    return s_.afterRead ? *s_.afterRead : s_.opened;
  }
  result<std::string> read(size_t limit) override {
    ++s_.reads;
    // The limit is recorded but not applied: the whole content comes back, even 65537 bytes, and
    // the caller has to judge its length.
    s_.readLimit = limit;
    return s_.content;
  }

 private:
  script& s_;
};

class fakeFiles final : public fileReader {
 public:
  explicit fakeFiles(script& s) : s_(s) {}
  result<std::optional<fileStatus>> entryStatus(const std::string&) override { return s_.entry; }
  result<std::unique_ptr<openFile>> openForReading(const std::string&) override {
    ++s_.tries;
    if (s_.openFails) return *s_.openFails;
    // A null file in a successful result means that a writer holds it. With heldByWriter at 2,
    // tries 1 and 2 give null and try 3 opens the file.
    if (s_.tries <= s_.heldByWriter) return std::unique_ptr<openFile>();
    ++s_.opens;
    return std::unique_ptr<openFile>(new fakeOpenFile(s_));
  }
  void waitBriefly(uint32_t milliseconds) override { s_.pauses.push_back(milliseconds); }
  std::optional<fileIdentity> entryIdentity(const std::string&) override { return s_.entryNow; }

 private:
  script& s_;
};

TEST(ReadConfigFile, ReturnsTheBytesOfAPlainSmallFile) {
  script s;
  // The length is given because a plain literal would end at the NUL: 3 bytes of mark, then a, CR,
  // LF, NUL and b make 8. The literal is split after the mark since the a would otherwise be read
  // as another hex digit.
  s.content = std::string(
      "\xEF\xBB\xBF"
      "a\r\n\0b",
      8);
  s.entry = std::optional<fileStatus>(regular(8));
  s.opened = regular(8);
  fakeFiles files(s);
  result<std::string> got = readConfigFile(files, "C:\\g.conf");
  ASSERT_TRUE(got.ok()) << got.failure().message;
  EXPECT_EQ(got.value(), std::string("\xEF\xBB\xBF"
                                     "a\r\n\0b",
                                     8));
  // One byte more than the 65536 allowed, so a file that has grown past the bound shows itself
  // without being read to its end.
  EXPECT_EQ(s.readLimit, 65537u);
  EXPECT_EQ(s.contentStatuses, 1);  // after the read
  EXPECT_EQ(s.opens, 1);
  EXPECT_EQ(s.closes, 1);
}

TEST(ReadConfigFile, EachGuardGivesItsOwnErrorAndClosesWhatItOpened) {
  // opens and reads say how far a call is to get: with both false it fails before it has a file,
  // and with only opens true it fails on the handle before any content is read.
  const struct {
    const char* what;
    std::function<void(script&)> arrange;
    const char* error;
    bool opens;
    bool reads;
  } cases[] = {
      {"missing", [](script& s) { s.entry = std::optional<fileStatus>(); }, "no config file", false,
       false},
      {"status fails", [](script& s) { s.entry = error{"CreateFileW: Access is denied."}; },
       "CreateFileW: Access is denied.", false, false},
      {"symbolic link",
       [](script& s) {
         // The refusal has to come from the status of the entry itself, before anything is opened,
         // so the target of the link is not touched.
         fileStatus link = regular(0);
         link.attributes |= attributeReparsePoint;
         link.reparseTag = tagSymlink;
         s.entry = std::optional<fileStatus>(link);
       },
       "config is not a regular file (symlink/reparse point)", false, false},
      {"directory",
       [](script& s) {
         fileStatus dir = regular(0);
         dir.attributes = attributeDirectory;
         s.entry = std::optional<fileStatus>(dir);
       },
       "config is not a regular file", false, false},
      {"too large before opening",
       [](script& s) { s.entry = std::optional<fileStatus>(regular(65537)); },
       "config is too large", false, false},
      {"open fails", [](script& s) { s.openFails = error{"CreateFileW: sharing violation"}; },
       "CreateFileW: sharing violation", false, false},
      {"handle status fails", [](script& s) { s.opened = error{"GetFileInformationByHandle: x"}; },
       "GetFileInformationByHandle: x", true, false},
      {"another file opened", [](script& s) { s.opened = regular(5, fileB); },
       "config changed while opening", true, false},
      {"path now leads elsewhere", [](script& s) { s.entryNow = fileB; },
       "config changed while opening", true, false},
      {"path identity unreadable", [](script& s) { s.entryNow = std::nullopt; },
       "config changed while opening", true, false},
      {"first identity missing",
       [](script& s) {
         // An identity that is missing cannot be shown to match, so it counts as a change even
         // though the handle and the path still report fileA.
         fileStatus no_id = regular(5);
         no_id.identity = std::nullopt;
         s.entry = std::optional<fileStatus>(no_id);
       },
       "config changed while opening", true, false},
      {"handle identity missing",
       [](script& s) {
         fileStatus no_id = regular(5);
         no_id.identity = std::nullopt;
         s.opened = no_id;
       },
       "config changed while opening", true, false},
      {"handle is a pipe",
       [](script& s) {
         // Attributes, size and identity all match the entry, so only the type of the handle can
         // give the refusal.
         fileStatus pipe = regular(5);
         pipe.fileType = typePipe;
         s.opened = pipe;
       },
       "config is not a regular file", true, false},
      {"handle is a directory",
       [](script& s) {
         fileStatus dir = regular(5);
         dir.attributes = attributeDirectory;
         s.opened = dir;
       },
       "config is not a regular file", true, false},
      {"grew before the open", [](script& s) { s.opened = regular(65537); }, "config is too large",
       true, false},
      {"read fails", [](script& s) { s.content = error{"ReadFile: I/O error"}; },
       "ReadFile: I/O error", true, true},
      {"grew while read", [](script& s) { s.content = std::string(65537, 'x'); },
       "config is too large", true, true},
      {"held by a writer throughout", [](script& s) { s.heldByWriter = 5; },
       "config is being written", false, false},
      {"fewer bytes read than the size", [](script& s) { s.content = std::string("hell"); },
       "config changed while reading", true, true},
      {"size changed while read", [](script& s) { s.afterRead = result<fileStatus>(regular(6)); },
       "config changed while reading", true, true},
      {"written while read, size unchanged",
       [](script& s) {
         // Size and identity stay as they were; only the write time tells that the content may mix
         // old and new bytes.
         fileStatus later = regular(5);
         later.lastWriteTime = 1;
         s.afterRead = result<fileStatus>(later);
       },
       "config changed while reading", true, true},
      {"status after the read fails",
       [](script& s) {
         s.afterRead = result<fileStatus>(error{"GetFileInformationByHandleEx: x"});
       },
       "GetFileInformationByHandleEx: x", true, true},
  };
  for (const auto& c : cases) {
    script s;
    c.arrange(s);
    fakeFiles files(s);
    result<std::string> got = readConfigFile(files, "C:\\g.conf");
    ASSERT_FALSE(got.ok()) << c.what;
    EXPECT_EQ(got.failure().message, c.error) << c.what;
    EXPECT_EQ(s.opens, c.opens ? 1 : 0) << c.what;
    EXPECT_EQ(s.closes, s.opens) << c.what;
    EXPECT_EQ(s.reads, c.reads ? 1 : 0) << c.what;
  }
}

// A writer that holds the file gets a few short pauses, about 40 ms in all, and no more.
TEST(ReadConfigFile, AWriterHoldingTheFileIsWaitedForBriefly) {
  // Five tries are the limit, with a pause only between tries. With 4 held, the fifth try opens
  // the file after 4 pauses of 10 ms; with 5 held there are still 4 pauses, and then the call
  // gives up.
  for (int held = 0; held <= 5; ++held) {
    script s;
    s.heldByWriter = held;
    fakeFiles files(s);
    result<std::string> got = readConfigFile(files, "g.conf");
    if (held < 5) {
      ASSERT_TRUE(got.ok()) << held << ": " << got.failure().message;
      EXPECT_EQ(got.value(), "hello");
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.failure().message, "config is being written");
    }
    EXPECT_EQ(s.tries, std::min(held + 1, 5)) << held;
    EXPECT_EQ(s.pauses, std::vector<uint32_t>(static_cast<size_t>(std::min(held, 4)), 10u)) << held;
    EXPECT_EQ(s.closes, s.opens);
  }
}

TEST(ReadConfigFile, SizesAtTheBoundAndEmptyFilesAreRead) {
  // The bound is inclusive, and 0 is no failure: an empty file is still opened and closed, and
  // gives an empty string.
  for (uint64_t size : {uint64_t{0}, uint64_t{65536}}) {
    script s;
    s.entry = std::optional<fileStatus>(regular(size));
    s.opened = regular(size);
    s.content = std::string(size, 'x');
    fakeFiles files(s);
    result<std::string> got = readConfigFile(files, "g.conf");
    ASSERT_TRUE(got.ok()) << size;
    EXPECT_EQ(got.value().size(), size);
    EXPECT_EQ(s.closes, 1);
  }
}

TEST(ReadConfigFile, ADeduplicatedFileCountsAsRegular) {
  script s;
  fileStatus dedup = regular(5);
  // Carries the same reparse bit as a symbolic link, so the tag has to decide. A refusal based on
  // the bit alone would turn away deduplicated files.
  dedup.attributes |= attributeReparsePoint;
  dedup.reparseTag = tagDedup;
  s.entry = std::optional<fileStatus>(dedup);
  fakeFiles files(s);
  EXPECT_TRUE(readConfigFile(files, "g.conf").ok());
}

// UTF-16 text, marked by its byte order mark, is read as UTF-8; every other text as it is.
TEST(ConfigText, ConvertsMarkedUtf16AndLeavesAllElseAsItIs) {
  const std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // A UTF-16 mark picks the byte order and is dropped; a UTF-8 mark stays, for the parser to skip.
  // A character beyond U+FFFF comes from two units: D83D and DE00 give 0x10000 + 0x3D * 0x400 +
  // 0x200, which is U+1F600 and takes four bytes of UTF-8.
  const struct {
    const char* what;
    std::string bytes;
    std::optional<std::string> text;  // nothing: not well formed
  } cases[] = {
      {"UTF-8 as it is",
       "\xEF\xBB\xBF"
       "a=b\n\xFF\xFE",
       "\xEF\xBB\xBF"
       "a=b\n\xFF\xFE"},
      {"no mark: bytes as they are", std::string("a\0=\0", 4), std::string("a\0=\0", 4)},
      {"a mark alone", le, ""},
      {"a mark alone, big-endian", be, ""},
      {"little-endian", le + std::string("a\0=\0\xE9\0\n\0", 8), "a=\xC3\xA9\n"},
      {"big-endian", be + std::string("\0a\0=\x20\xAC", 6), "a=\xE2\x82\xAC"},
      {"a NUL stays a NUL", le + std::string("\0\0", 2), std::string("\0", 1)},
      {"an astral character from its pair", le + std::string("\x3D\xD8\x00\xDE", 4),
       "\xF0\x9F\x98\x80"},
      {"the last astral character", be + "\xDB\xFF\xDF\xFF", "\xF4\x8F\xBF\xBF"},
      {"a second mark is a character", le + "\xFF\xFE", "\xEF\xBB\xBF"},
      {"an odd byte count", le + "a", std::nullopt},
      {"an odd byte count, longer", be + std::string("\0a\0", 3), std::nullopt},
      {"a high surrogate at the end", le + "\x3D\xD8", std::nullopt},
      {"a high surrogate before a character",
       le + "\x3D\xD8"
            "a\0",
       std::nullopt},
      {"two high surrogates", le + std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6), std::nullopt},
      {"a low surrogate alone", be + std::string("\xDC\x00", 2), std::nullopt},
      {"a pair in the wrong order", le + std::string("\x00\xDE\x3D\xD8", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    result<std::string> got = configText(c.bytes);
    ASSERT_EQ(got.ok(), c.text.has_value()) << c.what;
    if (got.ok()) {
      EXPECT_EQ(got.value(), *c.text) << c.what;
    } else {
      EXPECT_EQ(got.failure().message, "config is UTF-16 text that is not well formed") << c.what;
    }
  }
}

// The size bound is on the file's bytes: a UTF-16 file of 65,536 bytes is read, whatever
// its UTF-8 comes to (here more than the bound), and one of 65,537 bytes is too large.
TEST(ReadConfigFile, BoundsAUtf16FileByItsBytes) {
  for (const uint64_t size : {uint64_t{65536}, uint64_t{65537}}) {
    script s;
    s.entry = std::optional<fileStatus>(regular(size));
    s.opened = regular(size);
    // The mark takes 2 bytes and each character 2 more, so 65536 bytes hold 32767 characters. For
    // 65537 the loop stops at 65536 too, and one lone byte makes up the count.
    std::string bytes = "\xFF\xFE";
    while (bytes.size() + 2 <= size) bytes += "\xAC\x20";  // U+20AC, three bytes of UTF-8
    if (bytes.size() < size) bytes += "a";
    s.content = bytes;
    fakeFiles files(s);
    result<std::string> got = readConfigFile(files, "g.conf");
    if (size == 65536) {
      ASSERT_TRUE(got.ok()) << got.failure().message;
      // The mark is gone and 32767 characters of 3 bytes make 98301, well over 65536, so the bound
      // must not be applied again to the converted text.
      EXPECT_EQ(got.value().size(), 32767u * 3);
      EXPECT_TRUE(got.value().starts_with("\xE2\x82\xAC"));
    } else {
      ASSERT_FALSE(got.ok());
      // An odd length is malformed UTF-16 as well, yet the size is what gets reported, because it
      // is checked before the text is converted.
      EXPECT_EQ(got.failure().message, "config is too large");
    }
  }
}

}  // namespace
}  // namespace trampoline
