// Writes each line of standard input as withHiddenUserinfo shows it, one line each, for the
// comparison with a URL parser's reading in shown_url_whatwg_test.mjs.
#include <iostream>
#include <string>

#include "config/base_url.h"

int main() {
  for (std::string url; std::getline(std::cin, url);) {
    const trampoline::shownURL shown = trampoline::withHiddenUserinfo(url);
    std::cout << shown.head << shown.stars << shown.tail << '\n';
  }
  return 0;
}
