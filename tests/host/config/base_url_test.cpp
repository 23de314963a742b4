#include "config/base_url.h"

#include <gtest/gtest.h>

#include <string>

namespace trampoline {
namespace {

struct urlCase {
  std::string url;
  bool valid;
};

TEST(ValidBaseURL, AcceptsHttpsAndLoopbackHttpOnly) {
  const urlCase cases[] = {
      {"https://x", true},
      {"https://x:443/api?a=b#c", true},
      {"https://", false},
      {"HTTPS://x", false},
      {"http://x", false},
      {"http://localhost", true},
      {"http://localhost/", true},
      {"http://localhost:80", true},
      {"http://localhost:443/api", true},
      {"http://localhost:0", true},
      {"http://localhost:65535", true},
      {"http://localhost:00000", true},
      {"http://localhost:65536", false},  // no URL parser takes it
      {"http://localhost:99999", false},
      {"http://localhost:123456", false},
      {"http://localhost:", false},
      {"http://localhost:/", false},
      {"http://localhost:80abc", false},
      {"http://localhost?x=1", false},
      {"http://localhost/?x=1", true},
      {"http://localhost#f", false},
      {"http://localhost:80?x", false},
      {"http://localhost.example", false},
      {"http://127.0.0.1", true},
      {"http://127.0.0.1:1/", true},
      {"http://127.0.0.1.x", false},
      {"http://127.0.0.2", false},
      {"http://[::1]", true},
      {"http://[::1]:443/api", true},
      {"http://[::1]80", false},
      {"http://::1", false},
      {"http://LOCALHOST", false},
      {"HTTP://localhost", false},
      {"http://", false},
      {"http:/", false},
      {"", false},
      {"http://localhost@x", false},
      {"http://u@localhost", false},
      {"http://localhost/a b", false},
      {"https://\xC3\xA9", true},
      {"https://gw/" + std::string(1013, 'a'), true},
      {"https://gw/" + std::string(1014, 'a'), false},
      // 1024 bytes that are all authority may be a cut one, whose host is a secret's start.
      {"https://" + std::string(1015, 'a'), true},
      {"https://" + std::string(1016, 'a'), false},
      {"http://localhost:8080/" + std::string(1002, 'a'), true},
      {"http://localhost:8080/" + std::string(1003, 'a'), false},
      // The authority of https as a URL parser reads it: a port of 1 to 5 digits up to
      // 65535 after the host, which follows the last "@"; a colon elsewhere is no port.
      {"https://gw.example:443", true},
      {"https://gw.example:65535/v1", true},
      {"https://gw.example:65536", false},
      {"https://gw.example:99999/v1", false},
      {"https://gw.example:abc", false},
      {"https://gw.example:/v1", false},
      {"https://gw.example:443:1", false},
      {"https://[::1]:8443/v1", true},
      {"https://[::1]/v1", true},
      {"https://user:pw@gw.example", true},
      {"https://user:pw@gw.example:8443?x", true},
      {"https://gw.example/a:b", true},
      {"https://gw.example?x=a:b", true},
      {"https://gw.example#a:b", true},
      {"https:///gw.example", true},
      {"https://:443", false},
      {"https://user@", false},
      {"https://user@:443/v1", false},
      {"https:///", false},
      // A host in brackets is an IPv6 address as a URL parser reads one, or no host at all.
      {"https://[0:0:0:0:0:0:0:1]/v1", true},
      {"https://[2001:DB8::1]", true},
      {"https://[::]/v1", true},
      {"https://[1:2:3:4:5:6:7::]/v1", true},
      {"https://[1:2:3:4:5:6:1.2.3.4]/v1", true},
      {"https://[::ffff:192.0.2.1]:8443/v1", true},
      {"https://[::1]@gw.example/v1", true},  // brackets in the userinfo
      {"https://[TOKEN]/v1", false},
      {"https://[]/v1", false},
      {"https://[::1/v1", false},
      {"https://[::1]x/v1", false},
      {"https://a[::1]/v1", false},
      {"https://gw]example/v1", false},
      {"https://[1:2:3:4:5:6:7]/v1", false},
      {"https://[1:2:3:4:5:6:7:8:9]/v1", false},
      {"https://[1::2::3]/v1", false},
      {"https://[:1::]/v1", false},
      {"https://[1:]/v1", false},
      {"https://[12345::]/v1", false},
      {"https://[1:2:3:4:5:6:7:1.2.3.4]/v1", false},
      {"https://[::1.2.3]/v1", false},
      {"https://[::1.2.3.256]/v1", false},
      {"https://[::1.2.3.04]/v1", false},
      {"https://[::1.2.3.4.5]/v1", false},
  };
  for (const urlCase& c : cases) EXPECT_EQ(validBaseURL(c.url), c.valid) << c.url;
}

TEST(ValidBaseURL, RefusesAForbiddenByteAnywhere) {
  const std::string forbidden[] = {
      "\t", std::string(1, '\0'), "\x7F", "\"", "'", "\\", " ", "\x01", "\x1F", "\r", "\n"};
  for (const std::string url : {"https://gw.example/v1", "http://localhost:8080/v1"}) {
    ASSERT_TRUE(validBaseURL(url));
    for (const std::string& bad : forbidden) {
      for (size_t at = 0; at <= url.size(); ++at) {
        std::string text = url;
        text.insert(at, bad);
        EXPECT_FALSE(validBaseURL(text)) << "byte " << int(bad[0]) << " at " << at << " in " << url;
      }
    }
  }
}

std::string shownText(std::string_view url) {
  std::string text = "before:";
  appendShownURL(text, url);
  EXPECT_EQ(text.substr(0, 7), "before:") << url;  // appended, never in the place of anything
  return text.substr(7);
}

TEST(AppendShownURL, HidesFromTheAuthorityToTheLastAt) {
  const struct {
    std::string_view url, shown;
  } cases[] = {
      {"https://user:secret@gw.example/v1", "https://***@gw.example/v1"},
      {"https://secret@gw.example", "https://***@gw.example"},
      {"https://a@b:c@gw.example:8443/v1?x=1", "https://***@gw.example:8443/v1?***"},
      {"https://@gw.example", "https://***@gw.example"},
      {"http://u:p@127.0.0.1:8080", "http://***@127.0.0.1:8080"},
      {"https://gw.example/v1", "https://gw.example/v1"},
      // A URL parser skips every slash and backslash after the scheme's colon.
      {"https:///user:secret@gw.example/v1", "https:///***@gw.example/v1"},
      {"https:////user:secret@gw.example/v1", "https:////***@gw.example/v1"},
      {"https:\\\\user:secret@gw.example/v1", "https:\\\\***@gw.example/v1"},
      {"https:/\\user:secret@gw.example", "https:/\\***@gw.example"},
      {"https:user:secret@gw.example", "https:***@gw.example"},
      {"HTTPS://user:secret@gw.example", "HTTPS://***@gw.example"},
      // A password holding a slash or backslash unencoded is hidden whole; so is whatever
      // stands before a "@" in a path, which hides more than it must. One holding "?" or "#"
      // begins a query or fragment as a parser reads it, which hides all.
      {"https://user:pa/secret@gw.example/", "https://***@gw.example/"},
      {"https://user:pa\\secret@gw.example/", "https://***@gw.example/"},
      {"https://user:pa?secret@gw.example/", "https://***"},
      {"https://user:pa#secret@gw.example/", "https://***"},
      {"https://x:a#@", "https://***"},
      {"https://gw.example/users/a@b", "https://***@b"},
      {"https://gw.example?to=a@b", "https://***"},  // a "@" in the query hides it all
      // Without a scheme, from the start; an unknown scheme is kept, as a parser reads it.
      {"gw.example@x", "***@x"},
      {"user:secret@gw.example", "user:***@gw.example"},
      {"https://", "https://"},
      {"", ""},
      // A query or fragment is hidden from its mark on, wherever it is.
      {"https://gw.example/v1?key=SECRET", "https://gw.example/v1?***"},
      {"https://gw.example/v1#SECRET", "https://gw.example/v1#***"},
      {"https://gw.example/v1#a?b", "https://gw.example/v1#***"},
      {"https://gw.example?SECRET", "https://gw.example?***"},
      {"https://gw.example/v1?", "https://gw.example/v1?"},
      {"https://u:p@gw.example/v1?k=SECRET#f", "https://***@gw.example/v1?***"},
      {"http://localhost:8080/v1?k=SECRET", "http://localhost:8080/v1?***"},
      // A look-alike of "@", "?" or "#" counts as the delimiter it looks like.
      {"https://user:SECRET\xEF\xBC\xA0gw.example/v1", "https://***\xEF\xBC\xA0gw.example/v1"},
      {"https://user:SECRET\xEF\xB9\xABgw.example/v1", "https://***\xEF\xB9\xABgw.example/v1"},
      {"https://u@x:SECRET\xEF\xBC\xA0gw.example", "https://***\xEF\xBC\xA0gw.example"},
      {"https://gw.example/v1\xEF\xBC\x9FSECRET", "https://gw.example/v1\xEF\xBC\x9F***"},
      {"https://gw.example/v1\xEF\xB9\x96SECRET", "https://gw.example/v1\xEF\xB9\x96***"},
      {"https://gw.example/v1\xEF\xBC\x83SECRET", "https://gw.example/v1\xEF\xBC\x83***"},
      {"https://gw.example/v1\xEF\xB9\x9FSECRET", "https://gw.example/v1\xEF\xB9\x9F***"},
      {"https://gw.example/\xEF\xBC\x8Fv1", "https://gw.example/\xEF\xBC\x8Fv1"},  // no "@": shown
  };
  for (const auto& c : cases) EXPECT_EQ(shownText(c.url), c.shown) << c.url;
}

TEST(QueryOrFragment, IsTheFirstMarkAfterTheAuthoritysStart) {
  EXPECT_EQ(queryOrFragment("https://gw.example/v1?a#b"), 21u);
  EXPECT_EQ(queryOrFragment("https://gw.example#b?a"), 18u);
  EXPECT_EQ(queryOrFragment("https://gw.example/v1"), std::string_view::npos);
}

// The parse keeps the first 1,024 bytes of a longer value, which may cut off its last "@".
TEST(AppendShownURL, HidesAllButTheSchemeOfAValueAsLongAsTheParseKeeps) {
  const std::string cut =
      ("https://tok:SECRET" + std::string(maxBaseURLBytes, 'A') + "@gw.example/v1")
          .substr(0, maxBaseURLBytes);
  EXPECT_EQ(shownText(cut), "https://***");
  const std::string shorter = "https://gw.example/" + std::string(maxBaseURLBytes - 20, 'p');
  EXPECT_EQ(shownText(shorter), shorter);
}

}  // namespace
}  // namespace trampoline

namespace trampoline {
namespace {

// The reason judgeBaseURL gives is the one that decides; validBaseURL is its "none".
TEST(JudgeBaseURL, GivesTheDecidingReasonAndItsByte) {
  const struct {
    std::string url;
    urlFault fault;
    uint32_t at;
  } cases[] = {
      {"https://x", urlFault::none, 0},
      {"http://[::1]:443/api", urlFault::none, 0},
      {"", urlFault::empty, 0},
      {"https://" + std::string(1017, 'a'), urlFault::tooLong, 0},
      {"https://x/a b", urlFault::forbiddenByte, 11},
      {"https://x\"", urlFault::forbiddenByte, 9},
      {"https://", urlFault::noHost, 0},
      {"HTTPS://x", urlFault::notHTTPS, 0},
      {"ftp://x", urlFault::notHTTPS, 0},
      {"http://x", urlFault::notLoopback, 0},
      {"http://", urlFault::notLoopback, 0},
      {"http://localhost:", urlFault::badPort, 16},
      {"http://localhost:123456", urlFault::badPort, 16},
      {"http://localhost:65536/v1", urlFault::badPort, 16},
      {"https://gw.example:99999/v1", urlFault::badPort, 18},
      {"https://u:p@gw.example:x", urlFault::badPort, 22},
      {"https://:443", urlFault::noHost, 0},
      {"http://localhost:80abc", urlFault::afterHost, 19},
      {"https://[TOKEN]/v1", urlFault::notIPv6, 8},
      {"https://u:p@gw[::1]:8443/v1", urlFault::notIPv6, 14},
      {"https://gw.example]:443", urlFault::notIPv6, 18},
      {"https://[::1]:99999", urlFault::badPort, 13},  // the host is sound, the port is not
      // Cut at the most bytes the parse keeps inside the authority, before the "@" that ends
      // the userinfo (or inside a host in brackets), the fault found is the cut's; the same
      // text a byte shorter was not cut, and one whose authority ends before the cut neither.
      {std::string("https://tok:SECRET" + std::string(1100, 'S') + "@gw.example")
           .substr(0, maxBaseURLBytes),
       urlFault::tooLong, 0},
      {std::string("https://tok:SECRET" + std::string(1100, 'S')).substr(0, maxBaseURLBytes - 1),
       urlFault::badPort, 11},
      {std::string("https://[" + std::string(1100, 'a')).substr(0, maxBaseURLBytes),
       urlFault::tooLong, 0},
      // Cut so that a password's first bytes read as a host: never a name to look up.
      {std::string("https://" + std::string(1100, 'S') + "@gw.example/v1")
           .substr(0, maxBaseURLBytes),
       urlFault::tooLong, 0},
      {"https://gw.example/" + std::string(maxBaseURLBytes - 19, 'p'), urlFault::none, 0},
      {std::string("https://gw.example:99999/" + std::string(1100, 'p')).substr(0, maxBaseURLBytes),
       urlFault::badPort, 18},
      {"http://localhost.example", urlFault::afterHost, 16},
      // Characters that only look like a URL's, or hide, wherever they stand.
      {"https://gw.example/anthropic\xC2\xA0", urlFault::misleadingCharacter, 28},
      {"\xE2\x80\x9Chttps://gw.example/\xE2\x80\x9D", urlFault::misleadingCharacter, 0},
      {"https://gw\xE2\x80\x8B.example", urlFault::misleadingCharacter, 10},
      {"https://gw.example/\xE2\x80\xAEtxt.exe", urlFault::misleadingCharacter, 19},
      {"https://\xEF\xBB\xBFgw.example", urlFault::misleadingCharacter, 8},
      {"https://gw.example/\xC2\x85", urlFault::misleadingCharacter, 19},      // NEXT LINE
      {"https://gw.example/\xE3\x80\x80", urlFault::misleadingCharacter, 19},  // U+3000
      {"https://gw.example/\xE2\x81\xA4", urlFault::misleadingCharacter, 19},  // U+2064
      {"https://gw.example/\xE2\x80\x9F", urlFault::misleadingCharacter, 19},  // U+201F
      {"https://gw.example/\xE2\x80\xAA", urlFault::misleadingCharacter, 19},  // U+202A
      {"https://gw.example/\xE2\x80\x8F", urlFault::misleadingCharacter, 19},  // U+200F
      // What a hand list missed: the isolates and the Arabic letter mark that reorder text,
      // invisible characters, a tag character and a look-alike of a delimiter.
      {"https://gw.example/\xE2\x81\xA6", urlFault::misleadingCharacter, 19},      // U+2066
      {"https://gw.example/\xE2\x81\xA9", urlFault::misleadingCharacter, 19},      // U+2069
      {"https://gw.example/\xD8\x9C", urlFault::misleadingCharacter, 19},          // U+061C
      {"https://gw.example/\xC2\xAD", urlFault::misleadingCharacter, 19},          // U+00AD
      {"https://gw.example/\xCD\x8F", urlFault::misleadingCharacter, 19},          // U+034F
      {"https://gw.example/\xE1\xA0\x8E", urlFault::misleadingCharacter, 19},      // U+180E
      {"https://gw.example/\xE2\x81\xA5", urlFault::misleadingCharacter, 19},      // U+2065
      {"https://gw.example/\xF3\xA0\x80\x81", urlFault::misleadingCharacter, 19},  // U+E0001
      {"https://user\xEF\xBC\xA0gw.example", urlFault::misleadingCharacter, 12},   // U+FF20
      {"https://a b\xC2\xA0", urlFault::forbiddenByte, 9},  // the byte rule comes first
      // International host names and other characters from 0x80 up stay admitted, as do
      // the neighbours of the ranges and bytes that begin no UTF-8 character.
      {"https://b\xC3\xBC"
       "cher.example/\xE6\x97\xA5",
       urlFault::none, 0},
      {"https://gw.example/\xE2\x80\x90\xE2\x80\xA0\xE2\x81\xB0\xEF\xBB\xBE", urlFault::none, 0},
      {"https://gw\xE3\x80\x82"
       "example/\xEF\xBC\x8E\xE2\x81\x83",
       urlFault::none, 0},  // U+3002 and U+FF0E, which a parser reads as ".", and U+2043
      {"https://x/\xC2", urlFault::none, 0},
      {"https://x/\xA0\xFF", urlFault::none, 0},
  };
  for (const auto& c : cases) {
    const urlVerdict v = judgeBaseURL(c.url);
    EXPECT_EQ(v.fault, c.fault) << c.url;
    EXPECT_EQ(v.at, c.at) << c.url;
    EXPECT_EQ(validBaseURL(c.url), c.fault == urlFault::none) << c.url;
  }
}

}  // namespace
}  // namespace trampoline
