// The syntax-error text of the grammar readers.
#include "ygrammar.h"

#include <cstring>
#include <string>

// Token 0 is answered without reading names, so the table needs no entry for the end marker.
const char *Ygrammar_token_name(const char *const *names, int t) { return t == 0 ? "end-of-file" : names[t]; }

char *Ygrammar_found_expected(char *buffer, const char *found, const std::vector<int> &expected,
                              const char *const *names) {
  std::string text = found ? std::string("Found ") + found + ".\nExpected "
                           : std::string("Found unknown token.\nExpected ");
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i) text += " | ";
    text += Ygrammar_token_name(names, expected[i]);
  }
  // Longer text is cut to YGRAMMAR_TEXT_SIZE - 1 characters, leaving room for the terminator;
  // buffer must therefore hold YGRAMMAR_TEXT_SIZE bytes.
  size_t n = text.size() < YGRAMMAR_TEXT_SIZE - 1 ? text.size() : YGRAMMAR_TEXT_SIZE - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}
