// PROVISIONAL: minimal stand-in until the message channel lands.
#include "ymessage.h"

#include <cstdio>
#include <string>

char YlibmsgG[YMSGBUF_SIZE];
char YmsgG[YMSGBUF_SIZE];
static int errorsG, warningsG;

char *Ymessage_print(int flags, const char *routine, const char *text) {
  int level = flags & 7;
  if (level == 4) return nullptr;
  std::string s;
  if (routine) {
    if (level == 2) { s = "ERROR"; ++errorsG; }
    if (level == 3) { s = "WARNING"; ++warningsG; }
    s += std::string("[") + routine + "]:";
  }
  if (text) s += text;
  fputs(s.c_str(), level == 2 || level == 3 ? stderr : stdout);
  return nullptr;
}

char *Ymessage_print2(int flags, const char *routine, const char *format, ...) {
  if (!format) return Ymessage_print(flags, routine, nullptr);
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  va_copy(ap2, ap);
  int n = vsnprintf(nullptr, 0, format, ap);
  std::string buf(n + 1, '\0');
  vsnprintf(buf.data(), n + 1, format, ap2);
  va_end(ap2);
  va_end(ap);
  return Ymessage_print(flags, routine, buf.c_str());
}
int Ymessage_get_errorcount() { return errorsG; }
int Ymessage_get_warncount() { return warningsG; }
