// The error report every command shares and the reading of leading numbers.
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "quaddle.h"
#include "ymessage.h"

int ICbase_fail(const char *routine, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  va_start(args, format);
  vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  Ymessage_print(YMSG_ERROR, routine, text.c_str());
  return TCL_ERROR;
}

long ICbase_leading_number(const char *text) { return strtol(text, nullptr, 10); }
