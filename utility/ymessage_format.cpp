// Formatted, wrapped and system-error messages, the format-length estimate
// and the terminal size.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ymessage.h"
#include "ystring.h"
#include "yprogram.h"

namespace {

// Turns printf-style arguments into text and hands it to Ymessage_print, plain, wrapped to the
// terminal width or with the system error added. The variadic entry points format through vformat,
// which sizes its buffer with Ymessage_format_length; Ymessage_print3 then breaks the text in
// wrap_text. wrapG holds the layout shared by all of these: margins, indent, the cached width and
// the column of Ywinsize_print.
struct WrapState {
  int margin = 2;
  int right_margin = 1;
  int indent = 8;
  int width = -1;   // learnt from standard error on the first wrapped message
  int column = 0;   // running column of Ywinsize_print
};
WrapState wrapG;

// The width is asked for once and kept, so a later resize or change of COLUMNS goes unnoticed.
// Ywinsize stores a positive number even without a terminal, which ends the negative "unknown"
// state.
int terminal_width() {
  if (wrapG.width < 0) {
    int rows, columns;
    Ywinsize(STDERR_FILENO, &rows, &columns);
    wrapG.width = columns;
  }
  return wrapG.width;
}

// The format must not be null. The estimate is at least the real length, so nothing is cut, and
// the count from vsnprintf then trims the surplus; a failed conversion gives an empty text.
std::string vformat(const char *format, va_list args) {
  std::string text(static_cast<size_t>(Ymessage_format_length(args, format)) + 1, '\0');
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(text.data(), text.size(), format, copy);
  va_end(copy);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Breaks `text` into lines of the wrap state's width (see Ymessage_print3).
std::string wrap_text(const std::string &text, bool prefixed) {
  const int width = terminal_width();
  // A prefixed text starts at column 0, where the prefix takes the place of the margin.
  const int first_indent = prefixed ? 0 : wrapG.margin;
  const int later_indent = wrapG.margin + wrapG.indent;
  std::string out;
  size_t pos = 0;
  int indent = first_indent;
  // With the defaults and 80 columns, an unprefixed first line holds 80 - 2 - 1 = 77 characters
  // and later ones 80 - 10 - 1 = 69. The lower bound of 1 keeps the conversion to size_t from
  // wrapping round on a very narrow terminal.
  size_t room = static_cast<size_t>(std::max(1, width - first_indent - wrapG.right_margin));
  while (text.size() - pos > room) {
    const char *rest = text.c_str() + pos;
    const size_t len = static_cast<size_t>(Ystr_wrap_cut(rest, static_cast<long>(room)));
    out.append(static_cast<size_t>(indent), ' ');
    out.append(rest, len);
    out += '\n';
    // White space at the break is dropped, so that the next line starts with a word exactly at its
    // indent.
    pos += len;
    while (pos < text.size() && is_white(text[pos])) ++pos;
    indent = later_indent;
    room = static_cast<size_t>(std::max(1, width - later_indent - wrapG.right_margin));
  }
  out.append(static_cast<size_t>(indent), ' ');
  out.append(text, pos, std::string::npos);
  out += '\n';
  return out;
}

}  // namespace

// Works on copies of args, so the caller can still format with it afterwards. For "%s: %d\n" with
// "ab" and 7 the walk gives 2 + 2 + 10 + 1 = 15, the exact length is 6, and 15 is answered.
long Ymessage_format_length(va_list args, const char *format) {
  if (!format) return 0;
  va_list walk;
  va_copy(walk, args);
  long estimate = 0;
  for (const char *p = format; *p; ++p) {
    if (*p != '%') {
      ++estimate;
      continue;
    }
    if (*++p == '%') {
      ++estimate;
      continue;
    }
    if (*p == '-' || *p == '.') ++p;
    // A width is added on top of the argument's own length: "%-20s" with "abc" counts 20 + 3.
    // strtol also moves p past the digits.
    if (isdigit(static_cast<unsigned char>(*p))) estimate += strtol(p, const_cast<char **>(&p), 10);
    // Up to the conversion letter only '*' and the length modifiers matter:
    // they decide which arguments the conversion takes.
    int longs = 0;
    // L and q set both marks, since the letter that decides between long double and long long
    // comes later.
    bool long_double = false, size_type = false;
    for (; *p && !strchr("diouxXeEfFgGaAcspn", *p); ++p) {
      // A star takes an int of its own, which must be consumed here or the following arguments
      // would be read from the wrong place.
      if (*p == '*') (void)va_arg(walk, int);
      else if (*p == 'l') ++longs;
      else if (*p == 'L' || *p == 'q') long_double = true, longs = 2;
      else if (*p == 'j' || *p == 'z' || *p == 't') size_type = true;
      else if (!strchr("-+ #0123456789.h", *p)) break;  // an unknown conversion
    }
    // A format that ends inside a conversion stops the walk before the loop's ++p can step over
    // the terminator.
    if (!*p) break;
    switch (*p) {
      case 'e': case 'f': case 'g': case 'F': case 'G': case 'E': case 'a': case 'A':
        if (long_double)
          (void)va_arg(walk, long double);
        else
          (void)va_arg(walk, double);
        if (*p != 'E' && *p != 'a' && *p != 'A') estimate += 35;
        break;
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        if (longs >= 2 || size_type)
          (void)va_arg(walk, long long);
        else if (longs == 1)
          (void)va_arg(walk, long);
        else
          (void)va_arg(walk, int);
        estimate += 10;
        break;
      case 'c':
        (void)va_arg(walk, int);
        estimate += 1;
        break;
      case 's': {
        const char *s = va_arg(walk, const char *);
        estimate += s ? static_cast<long>(strlen(s)) : 0;
        break;
      }
      case 'p': case 'n':
        (void)va_arg(walk, void *);
        break;
      default:
        break;
    }
  }
  va_end(walk);
  // The walk is only an estimate (a long or a wide double prints longer):
  // never answer less than the real length.
  va_list exact;
  // Given no buffer, vsnprintf only counts. A negative answer on failure loses to the estimate,
  // which is never below 0.
  va_copy(exact, args);
  long length = vsnprintf(nullptr, 0, format, exact);
  va_end(exact);
  return std::max(estimate, length);
}

char *Ymessage_print2(int flags, const char *routine, const char *format, ...) {
  if (!format) return Ymessage_print(flags, routine, nullptr);
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  return Ymessage_print(flags, routine, text.c_str());
}

// The flags alter the shared margin and indent for this call only. The null-format return comes
// before that change, and every later path must reach the restoring lines at the end.
char *Ymessage_print3(int flags, const char *routine, const char *format, ...) {
  if (!format) return Ymessage_print(flags & 0x3f, routine, nullptr);
  const int saved_margin = wrapG.margin, saved_indent = wrapG.indent;
  if (flags & YMSG_NOMARGIN) wrapG.margin = 0;
  if (flags & YMSG_NOINDENT) wrapG.indent = 0;
  const int passed = flags & (7 | YMSG_REENTRY | YMSG_GRAPHICS | YMSG_WORD | YMSG_NEWLINE);
  std::string text;
  bool prefixed = false;
  if (routine) {
    // Either the prefix is printed on a line of its own and the text starts at the margin, or it
    // is fetched as a string and put before the text, so that wrapping counts its length.
    if (flags & YMSG_PREFIXLINE) {
      Ymessage_print(passed, routine, "\n");
    } else if (const char *prefix = Ymessage_print(passed | YMSG_BUILD, routine, nullptr)) {
      text = prefix;
      prefixed = true;
    }
  }
  va_list args;
  va_start(args, format);
  text += vformat(format, args);
  va_end(args);
  std::string wrapped = wrap_text(text, prefixed);
  Ymessage_print(flags & 0x3f, nullptr, wrapped.c_str());
  wrapG.margin = saved_margin;
  wrapG.indent = saved_indent;
  return nullptr;
}

void Ymessage_syserr(int flags, const char *routine, const char *format, ...) {
  // Saved first, because formatting and allocation may overwrite errno.
  const int saved_errno = errno;
  std::string text;
  if (format) {
    va_list args;
    va_start(args, format);
    text = vformat(format, args);
    va_end(args);
  }
  // Bit 2 of flags leaves out the system's explanation, as does an errno of 0. The text goes
  // through "%s" so that percent signs in it are not read as conversions again.
  if (saved_errno == 0 || (flags & 2))
    Ymessage_print2(YMSG_ERROR, routine, "%s\n\n", text.c_str());
  else
    Ymessage_print2(YMSG_ERROR, routine, "%s:\n\t%s\n\n", text.c_str(), strerror(saved_errno));
  if (flags & 1) Yprogram_exit(1);
  // Callers that still need the error number must copy it before reporting.
  errno = 0;
}

// A negative n changes nothing, so -1 reads the current value; the old value answered can be
// passed back to restore it.
int Ymessage_margin(int n) {
  int old = wrapG.margin;
  if (n >= 0) wrapG.margin = n;
  return old;
}

int Ymessage_right_margin(int n) {
  int old = wrapG.right_margin;
  if (n >= 0) wrapG.right_margin = n;
  return old;
}

int Ymessage_indent(int n) {
  int old = wrapG.indent;
  if (n >= 0) wrapG.indent = n;
  return old;
}

// ---- Terminal ----

namespace {
// The whole value must be a number from 1 to 99999; "80x", an empty value and 100000 all give 0,
// meaning not set.
int positive_env(const char *name) {
  const char *value = getenv(name);
  if (!value || !*value) return 0;
  char *end;
  long n = strtol(value, &end, 10);
  return (*end == '\0' && n > 0 && n < 100000) ? static_cast<int>(n) : 0;
}
}  // namespace

int Ywinsize(int fd, int *rows, int *columns) {
  int r = 0, c = 0;
  const bool terminal = Yisatty(fd);
  if (terminal) {
    r = positive_env("LINES");
    c = positive_env("COLUMNS");
    struct winsize ws {};
    // Each dimension is filled separately: with only COLUMNS=100 set and a 50 by 132 terminal, the
    // answer is 50 rows and 100 columns.
    if ((r == 0 || c == 0) && ioctl(fd, TIOCGWINSZ, &ws) == 0) {
      if (r == 0) r = ws.ws_row;
      if (c == 0) c = ws.ws_col;
    }
  }
  if (rows) *rows = r > 0 ? r : 24;
  if (columns) *columns = c > 0 ? c : 80;
  return terminal ? 1 : 0;
}

int Yisatty(int fd) {
  const int saved_errno = errno;
  int answer = isatty(fd);
  // isatty sets errno for anything but a terminal; restoring it keeps an earlier error intact for
  // the caller.
  if (!answer) errno = saved_errno;
  return answer;
}

void Ywinsize_print(const char *text) {
  if (!text) return;
  const int len = static_cast<int>(strlen(text));
  // At width 80 and column 75, five characters still fit, while six start a new line and leave the
  // column at 6.
  if (wrapG.column + len > terminal_width()) {
    fputs("\n", stderr);
    wrapG.column = len;
  } else {
    wrapG.column += len;
  }
  fputs(text, stderr);
  if (len > 0 && text[len - 1] == '\n') wrapG.column = 0;
}
