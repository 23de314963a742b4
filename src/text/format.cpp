/*
 * Builds a message in one pass over the format, copying literal runs whole and offering each
 * placeholder the next argument in order. An argument is used up only when fits accepts its kind
 * for the letter. Arguments left over at the end are ignored.
 */
#include "text/format.h"

#include "text/quote.h"

namespace trampoline {
namespace {

void appendDecimal(std::string& out, int64_t value) {
  char digits[24];
  int count = 0;
  // Work on the unsigned magnitude so that the most negative value does not overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Digits come out lowest first and are written back in reverse; the loop runs at least once so
  // that 0 prints as "0".
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out.push_back('-');
  while (count > 0) out.push_back(digits[--count]);
}

bool fits(char verb, fmtArg::kind kind) {
  switch (verb) {
    case 's':
    case 'q':
      return kind == fmtArg::kind::text;
    case 'd':
      return kind == fmtArg::kind::number;
    case 'v':
      return kind == fmtArg::kind::failure || kind == fmtArg::kind::text;
    default:
      return false;
  }
}

}  // namespace

std::string formatMessage(std::string_view format, std::initializer_list<fmtArg> args) {
  std::string out;
  out.reserve(format.size() + 64);
  const fmtArg* next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // The literal text up to the next placeholder goes in as one piece.
    const size_t percent = format.find('%', i);
    // A percent sign that ends the format has no letter after it, so it stays literal.
    if (percent == std::string_view::npos || percent + 1 == format.size()) {
      out.append(format.data() + i, format.size() - i);
      break;
    }
    out.append(format.data() + i, percent - i);
    i = percent;
    char verb = format[++i];
    if (verb == '%') {
      out.push_back('%');
      continue;
    }
    // The argument is not used up here, so the next placeholder tries it again: "%d %s" with only
    // the text "x" gives "%!d x".
    if (next == args.end() || !fits(verb, next->which())) {
      out.push_back('%');
      out.push_back('!');
      out.push_back(verb);
      continue;
    }
    const fmtArg& arg = *next++;
    if (verb == 'd') {
      appendDecimal(out, arg.number());
    } else if (verb == 'q') {
      appendQuoted(out, arg.text());
    } else {
      out.append(arg.text());
    }
  }
  return out;
}

}  // namespace trampoline
