// The usage text of an option table: the synopsis line, the description and
// the Options/Arguments section, shaped by FHARGCNTL.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "yargs.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

// Returns a std::string so that callers can keep the text after the local buffer is gone.
std::string synopsis(YARGDESC *e, int bits) {
  char buffer[YARG_SYNOPSIS_SIZE];
  return Yunix_synopsis(e, buffer, bits);
}

// The shown entries: options first, then positional entries.
std::vector<YARGDESC *> shown_entries(YARGDESC *table) {
  // The table is walked twice, once for each group, so entries keep their table order within a
  // group. Both walks stop at the entry whose option character is 0.
  std::vector<YARGDESC *> entries;
  for (int positional = 0; positional < 2; ++positional)
    for (YARGDESC *e = Yarg_first(table); e->option; ++e)
      if (!(e->flags & YARG_HIDDEN) && ((e->flags & YARG_POSITIONAL) != 0) == (positional != 0))
        entries.push_back(e);
  return entries;
}

// A set FHARGCNTL starts from 0, not from the default 30, so it must name everything wanted: "ok"
// gives 4 + 8 = 12, which drops the description and the Options/Arguments section.
int fhargcntl_bits() {
  const char *text = getenv("FHARGCNTL");
  if (!text) return YUSAGE_VERBOSE | YUSAGE_LETTERS | YUSAGE_KEYWORDS | YUSAGE_DESCRIPTION;
  static const char letters[] = "nqsTvolkdp";
  static const int values[] = {1, 1, 1, 2, 2, 4, 8, 8, 16, 32};
  return Yarg_control_words(text, 0, letters, values);
}

// Writes the text to standard error a screen at a time: after each screen
// less one line "--More--" waits for a line from the terminal, and an
// answer beginning with q drops the rest.
void page_out(const std::string &text, int rows) {
  // The answers are read from the terminal itself, so paging works even when standard input is
  // redirected. Without a terminal to open, the text is written in one go.
  FILE *tty = fopen("/dev/tty", "r");
  if (!tty) {
    fputs(text.c_str(), stderr);
    return;
  }
  const int screen = std::max(rows - 1, 1);
  int lines = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    // Tested before a line is written, so the prompt appears only when more text follows: with 24
    // rows, 23 lines pass without a prompt and the 24th brings one.
    if (lines == screen) {
      fputs("--More--", stderr);
      fflush(stderr);
      char answer[64];
      // End of input on the terminal counts as quitting.
      bool quit = !fgets(answer, sizeof answer, tty) || answer[0] == 'q' || answer[0] == 'Q';
      fputs("\r        \r", stderr);
      if (quit) break;
      lines = 0;
    }
    fwrite(text.data() + at, 1, end - at, stderr);
    ++lines;
    at = end;
  }
  fclose(tty);
}

}  // namespace

char *Yunix_synopsis(YARGDESC *e, char *buffer, int bits) {
  std::string s;
  std::string name = Yarg_entry_word(e, true);
  if (e->flags & YARG_POSITIONAL) {
    s = "<" + name + ">";
  } else {
    std::string letter = std::string("-") + e->option;
    std::string keyword = "-" + Yarg_entry_word(e, false);
    if (!(bits & YUSAGE_KEYWORDS))
      s = letter;
    else if (!(bits & YUSAGE_LETTERS))
      s = keyword;
    else
      s = ((e->flags & YARG_REPEATED) ? std::string("   ") : letter + "|") + keyword;
    if (!(e->flags & YARG_NOVALUE)) s += (e->flags & YARG_OPTVALUE) ? " [<" + name + ">]" : " <" + name + ">";
  }
  size_t n = std::min(s.size(), static_cast<size_t>(YARG_SYNOPSIS_SIZE - 1));
  memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return buffer;
}

void Yunix_usage(YARGDESC *table, int bits) {
  if (!table || (bits & YUSAGE_QUIET)) return;
  // Comes before the entries and the end entry's control bits are read, because the table may not
  // have been used yet.
  Yxparse_init_args(table);
  // With neither form asked for, the table decides: keywords if it never splits words into
  // letters, otherwise letters.
  if (!(bits & (YUSAGE_LETTERS | YUSAGE_KEYWORDS)))
    bits |= (Yarg_end_of(table)->flags & YPARSE_KEYWORDS_ONLY) ? YUSAGE_KEYWORDS : YUSAGE_LETTERS;
  int rows = 24, width = 80;
  Ywinsize(2, &rows, &width);
  // The text is gathered first so that it can be paged.
  char *gathered = nullptr;
  size_t gathered_size = 0;
  FILE *stream = open_memstream(&gathered, &gathered_size);
  // If no memory stream can be had, the text goes straight to standard error and is not paged.
  if (!stream) stream = stderr;

  const char *progname = Yprogram_getName();
  std::string prog = progname ? progname : "";
  prog = prog.substr(0, prog.find_first_of(" \t"));
  std::string out = "Usage: " + prog;
  size_t indent = out.size(), column = out.size();
  std::vector<YARGDESC *> entries = shown_entries(table);
  for (YARGDESC *e : entries) {
    std::string s = synopsis(e, bits);
    if (e->flags & (YARG_LIST | YARG_VECTOR)) s += "...";
    if (!(e->flags & YARG_REQUIRED)) s = "[" + s + "]";
    // Breaks only after at least one synopsis on the line, so an overlong one leaves no empty
    // line. At width 80 and column 70, 9 characters still fit (70 + 1 + 9 = 80) and 10 wrap.
    if (column > indent && column + 1 + s.size() > static_cast<size_t>(width)) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    }
    out += " " + s;
    column += 1 + s.size();
  }
  out += "\n";
  fputs(out.c_str(), stream);

  // The table differs from its first entry only when it has a header; the option test alone would
  // also match the end entry of an empty table.
  if ((bits & YUSAGE_DESCRIPTION) && table->option == 0 && table != Yarg_first(table) && table->descriptor) {
    fputs("Description:\n", stream);
    Ystr_print_column(stream, width, 8, "", 0, table->descriptor, 0);
    fputs("\n", stream);
  }
  if (bits & YUSAGE_VERBOSE) {
    fputs("Options/Arguments:\n", stream);
    // Measured over all shown entries first, so that every help text can start in the same column.
    size_t widest = 0;
    for (YARGDESC *e : entries) widest = std::max(widest, synopsis(e, bits).size());
    for (YARGDESC *e : entries) {
      long length = 0;
      const char *help = e->descriptor ? Ystr_word_rest(e->descriptor, &length) : nullptr;
      Ystr_print_column(stream, width, 8, synopsis(e, bits).c_str(), static_cast<int>(widest + 2),
                        help ? help : "", help ? length : 0);
    }
  }
  if (stream != stderr) {
    // Closing the stream completes the buffer and its size, so it must come before they are read.
    // The buffer then belongs to this function, which frees it.
    fclose(stream);
    std::string text(gathered, gathered_size);
    free(gathered);
    if ((bits & YUSAGE_PAGED) && isatty(STDERR_FILENO))
      page_out(text, rows);
    else
      fputs(text.c_str(), stderr);
  }
  fflush(stderr);
}

void Yxparse_usage(YARGDESC *table) { Yunix_usage(table, fhargcntl_bits()); }
