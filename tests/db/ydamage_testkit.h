// Damaged copies of an input text for the readers' robustness tests: cut
// short, bytes changed, a span dropped or repeated, or numbers replaced by
// values at and beyond the limits of int and double.
#pragma once
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace damagetest {

// punctuation: the bytes of the file's syntax, which changed bytes are
// drawn from half of the time.
inline std::string damaged(std::string text, std::mt19937 &random, const char *punctuation) {
  auto below = [&random](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
  switch (random() % 5) {
    case 0:  // cut short
      text.resize(below(text.size()));
      break;
    case 1:  // bytes changed
      for (int n = 1 + below(6); n > 0 && !text.empty(); --n)
        text[below(text.size())] =
            random() % 2 ? punctuation[below(strlen(punctuation))] : static_cast<char>(random());
      break;
    case 2: {  // a span dropped
      size_t at = below(text.size());
      text.erase(at, below(200));
      break;
    }
    case 3: {  // a span repeated somewhere else
      size_t at = below(text.size());
      std::string span = text.substr(at, below(200));
      text.insert(below(text.size()), span);
      break;
    }
    default: {  // a number made odd
      static const char *const kOdd[] = {"0",          "-1",         "-0",   "1e308", "-1e308", "1e-300",
                                         "2147483648", "-2147483649", "1e20", "4294967296"};
      std::vector<size_t> starts;
      for (size_t i = 0; i < text.size(); i++)
        if (isdigit(static_cast<unsigned char>(text[i])) &&
            (i == 0 || !isalnum(static_cast<unsigned char>(text[i - 1]))))
          starts.push_back(i);
      if (starts.empty()) break;
      size_t at = starts[below(starts.size())], end = at;
      while (end < text.size() && (isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) end++;
      text.replace(at, end - at, kOdd[below(sizeof kOdd / sizeof *kOdd)]);
      break;
    }
  }
  return text;
}

}  // namespace damagetest
