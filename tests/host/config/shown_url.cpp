// Writes, for each line of standard input, whether the URL rule accepts it (1 or 0), a tab,
// and the URL as appendShownURL shows it, for the comparison with a URL parser's reading
// in shown_url_whatwg_test.mjs.
#include <iostream>
#include <string>

#include "config/base_url.h"

int main() {
  for (std::string url; std::getline(std::cin, url);) {
    std::string shown;
    trampoline::appendShownURL(shown, url);
    std::cout << trampoline::validBaseURL(url) << '\t' << shown << '\n';
  }
  return 0;
}
