// The usage text of an option table: the synopsis line, the description and
// the Options/Arguments section, shaped by FHARGCNTL.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "yargs.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

std::string synopsis(YARGDESC *e, int bits) {
  char buffer[YARG_SYNOPSIS_SIZE];
  return Yunix_synopsis(e, buffer, bits);
}

// The shown entries: options first, then positional entries.
std::vector<YARGDESC *> shown_entries(YARGDESC *table) {
  std::vector<YARGDESC *> entries;
  for (int positional = 0; positional < 2; ++positional)
    for (YARGDESC *e = Yarg_first(table); e->option; ++e)
      if (!(e->flags & YARG_HIDDEN) && ((e->flags & YARG_POSITIONAL) != 0) == (positional != 0))
        entries.push_back(e);
  return entries;
}

int fhargcntl_bits() {
  const char *text = getenv("FHARGCNTL");
  if (!text) return YUSAGE_VERBOSE | YUSAGE_LETTERS | YUSAGE_KEYWORDS | YUSAGE_DESCRIPTION;
  static const char letters[] = "nqsTvolkdp";
  static const int values[] = {1, 1, 1, 2, 2, 4, 8, 8, 16, 32};
  return Yarg_control_words(text, 0, letters, values);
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
  Yxparse_init_args(table);
  if (!(bits & (YUSAGE_LETTERS | YUSAGE_KEYWORDS)))
    bits |= (Yarg_end_of(table)->flags & YPARSE_KEYWORDS_ONLY) ? YUSAGE_KEYWORDS : YUSAGE_LETTERS;
  int rows = 24, width = 80;
  Ywinsize(2, &rows, &width);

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
    if (column > indent && column + 1 + s.size() > static_cast<size_t>(width)) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    }
    out += " " + s;
    column += 1 + s.size();
  }
  out += "\n";
  fputs(out.c_str(), stderr);

  if ((bits & YUSAGE_DESCRIPTION) && table->option == 0 && table != Yarg_first(table) && table->descriptor) {
    fputs("Description:\n", stderr);
    Ystr_print_column(stderr, width, 8, "", 0, table->descriptor, 0);
    fputs("\n", stderr);
  }
  if (bits & YUSAGE_VERBOSE) {
    fputs("Options/Arguments:\n", stderr);
    size_t widest = 0;
    for (YARGDESC *e : entries) widest = std::max(widest, synopsis(e, bits).size());
    for (YARGDESC *e : entries) {
      long length = 0;
      const char *help = e->descriptor ? Ystr_word_rest(e->descriptor, &length) : nullptr;
      Ystr_print_column(stderr, width, 8, synopsis(e, bits).c_str(), static_cast<int>(widest + 2),
                        help ? help : "", help ? length : 0);
    }
  }
  fflush(stderr);
}

void Yxparse_usage(YARGDESC *table) { Yunix_usage(table, fhargcntl_bits()); }
