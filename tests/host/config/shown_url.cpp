// Writes, for each line of standard input, whether the URL rule accepts it (1 or 0), a tab,
// and the URL as withHiddenUserinfo shows it, for the comparison with a URL parser's reading
// in shown_url_whatwg_test.mjs.
#include <iostream>
#include <string>

#include "config/base_url.h"

int main() {
  for (std::string url; std::getline(std::cin, url);) {
    const trampoline::shownURL shown = trampoline::withHiddenUserinfo(url);
    std::cout << trampoline::validBaseURL(url) << '\t' << shown.head << shown.stars << shown.tail
              << shown.query << '\n';
  }
  return 0;
}
