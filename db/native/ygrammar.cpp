// The syntax-error text of the grammar readers.
#include "ygrammar.h"

#include <cstring>
#include <string>

#include "ymessage.h"

void Ygrammar_report(const char *routine, const char *file, int line, const char *near, const char *text,
                     int blanks) {
  Ymessage_print2(YMSG_ERROR, routine, "problem reading %s:", file ? file : "");
  Ymessage_print2(YMSG_ERROR, nullptr, "%*sline %d near '%s' : %s\n", blanks, "", line, near ? near : "", text);
}

const char *Ygrammar_token_name(const char *const *names, int t) { return t == 0 ? "end-of-file" : names[t]; }

char *Ygrammar_found_expected(char *buffer, const char *found, const std::vector<int> &expected,
                              const char *const *names) {
  std::string text = found ? std::string("Found ") + found + ".\nExpected "
                           : std::string("Found unknown token.\nExpected ");
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i) text += " | ";
    text += Ygrammar_token_name(names, expected[i]);
  }
  // One byte is kept for the terminator: a text of 9000 characters is cut to 8191 and the null
  // goes to buffer[8191]. The caller's buffer must therefore hold YGRAMMAR_TEXT_SIZE bytes, since
  // its real size is not known here.
  size_t n = text.size() < YGRAMMAR_TEXT_SIZE - 1 ? text.size() : YGRAMMAR_TEXT_SIZE - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}
