// Option tables: preparation, the parse of a word list, default arguments
// from the environment, the required-entry check with its prompt, and the
// converters that store values in the program's variables.
#include "yargs.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

// The mark the parser leaves in a prepared table's end entry.
constexpr unsigned short kPrepared = 0x5941;

// Yxparse_init_args links this table behind the caller's own, and searches walk it last, so a
// program entry with the same letter or keyword is found first.
YARGDESC default_tableG[] = {
    {'?', 0, YARG_HIDDEN, {YARG_USAGE}, nullptr, "? (print usage and exit)"},
    {'H', 0, YARG_HIDDEN, {YARG_USAGE}, nullptr, "Help (print usage and exit)"},
    Yarg_end(),
};
// Stands in for a null table: it holds the end entry alone, which leaves just the default options.
YARGDESC empty_tableG[] = {Yarg_end()};

inline void yfree(void *p) {
  if (p) Ymalloc_free(p);
}

// Process-wide parse state (the parser is not re-entrant).
bool usage_requestedG = false;
bool force_copyG = false;  // texts of the environment defaults are always copied

// A header is a first entry with option character 0 that carries a title or
// a description (the end entry of a prepared table holds the kind YARG_END).
bool is_header(const YARGDESC *t) {
  return t->option == 0 && ((t->type.kind != 0 && t->type.kind != YARG_END) || t->descriptor);
}

// Every entry of a table and then of the default table.
template <class F>
bool each_entry(YARGDESC *table, F f) {
  // The end entry's address links one table to the next, so the table must have been prepared. The
  // walk stops as soon as f answers true, and the result tells whether it did.
  for (YARGDESC *t = table; t; t = static_cast<YARGDESC *>(Yarg_end_of(t)->address)) {
    for (YARGDESC *e = Yarg_first(t); e->option; ++e)
      if (f(e)) return true;
    if (t == default_tableG) break;
  }
  return false;
}

// The YPARSE_ control bits live in the flags of the end entry, so a change made there lasts for
// later parses of the same table.
int control_of(YARGDESC *table) { return Yarg_end_of(table)->flags; }

// A lone "-" is a plain word. "-5" counts as an option, so a negative number must be attached, as
// in "-n-5" or "-name=-5".
bool is_option_word(const char *w) { return w && w[0] == '-' && w[1]; }

std::string program_name() {
  const char *name = Yprogram_getName();
  return name ? name : "";
}

// ---- Converters' storage ---------------------------------------------------------

template <class T>
void store(YARGDESC *e, T value, int flags) {
  // A single variable takes the latest value; with a null address the value is dropped, yet the
  // conversion still succeeds.
  if (!(e->flags & YARG_VECTOR)) {
    if (e->address) *static_cast<T *>(e->address) = value;
    return;
  }
  auto *vec = static_cast<YARGVECTOR *>(e->address);
  if (!vec) return;
  // Room for the new value and, for texts, the closing null.
  int n = vec->count;
  // The arrays grow at counts 0, 5, 10 and so on. At n = 5 there is room for 11 values: indices 5
  // to 9 fill without another call, and index 10 holds the closing null.
  if (n % 5 == 0 || !vec->values) {
    vec->values = Ymalloc_realloc(vec->values, static_cast<long>(n + 6) * static_cast<long>(sizeof(T)));
    vec->flags = static_cast<int *>(Ymalloc_realloc(vec->flags, static_cast<long>(n + 6) * static_cast<long>(sizeof(int))));
  }
  static_cast<T *>(vec->values)[n] = value;
  // For numbers this closing element is an ordinary 0, so readers of such a vector must go by the
  // count.
  static_cast<T *>(vec->values)[n + 1] = T();
  vec->flags[n] = flags;
  vec->count = static_cast<unsigned short>(n + 1);
}

// True when the text is a complete value, from a keyword or the next word. Otherwise a boolean's
// text is the rest of its letter group, which may hold further options.
bool word_mode(YARGDESC *e) { return e->flags & (YARG_KEYWORD | YARG_NEXTARG); }

// The truth value of a boolean word: a prefix of one of the words, "on"
// needing two letters and "off" three.
bool bool_word(const char *text, int *value) {
  // Letter case is ignored. "t" gives 1 and "n" gives 0, while "o" and "of" match nothing, since
  // they fall short of the least lengths for "on" and "off".
  static const struct {
    const char *word;
    size_t min;
    int value;
  } words[] = {{"1", 1, 1},    {"0", 1, 0},     {"+", 1, 1},  {"-", 1, 0},  {"yes", 1, 1},
               {"no", 1, 0},   {"true", 1, 1},  {"false", 1, 0}, {"on", 2, 1}, {"off", 3, 0}};
  size_t n = strlen(text);
  if (!n) return false;
  for (const auto &w : words)
    if (n >= w.min && n <= strlen(w.word) && !Ystrnicmp(text, w.word, static_cast<long>(n))) {
      *value = w.value;
      return true;
    }
  return false;
}

enum BoolAction { kSet, kCount, kClear, kToggle };

// Answers 0 for an error, 1 when done, and -1 when one character of the text was used up as a
// sign, which letter_group then skips.
int convert_bool(YARGDESC *e, const char *text, BoolAction action) {
  if (e->flags & YARG_VECTOR) {
    Ymessage_print2(YMSG_ERROR, "arg_Bool", "Error in '%s' arg-entry! Boolean argvecs are not supported!\n",
                    e->descriptor ? e->descriptor : "");
    return 0;
  }
  int *var = static_cast<int *>(e->address);
  int dummy = 0;
  // An entry without a variable still has its text checked; the result goes to the dummy.
  if (!var) var = &dummy;
  auto plain = [&] {
    switch (action) {
      case kSet: *var = 1; break;
      case kCount: ++*var; break;
      case kClear: *var = 0; break;
      case kToggle: *var = !*var; break;
    }
  };
  if (word_mode(e) && text) {
    int v;
    if (!bool_word(text, &v)) {
      Ymessage_print2(YMSG_ERROR, "arg_Bool", "invalid Boolean argument '%s' for %s\n", text, Yarg_entry_word(e, true).c_str());
      return 0;
    }
    // A clearing entry reads its word inverted: "yes" stores 0 and "no" stores 1. For counting and
    // toggling entries a false word stores 0 and a true one does the usual action.
    if (action == kClear) v = !v;
    if (!v)
      *var = 0;
    else if (action == kToggle)
      *var = !*var;
    else if (action == kCount)
      ++*var;
    else
      *var = 1;
    return 1;
  }
  // Inside a letter group a sign right after the letter overrides the entry's own action. In
  // "-v-x", v is set to 0, the "-" is skipped and x is read as the next letter.
  if (!word_mode(e) && text) {
    switch (text[0]) {
      case '+': case '1': *var = 1; return -1;
      case '-': case '0': *var = 0; return -1;
      case '^': case '~': *var = !*var; return -1;
      default: break;
    }
  }
  // Also reached with an empty text, when the letter ends its word, and with a keyword that has no
  // "=" part.
  plain();
  return 1;
}

// Base 0 lets the prefix choose the radix: "0x1f" is 31 and "010" is 8. Empty text and trailing
// characters are refused.
bool whole_long(const char *text, long *value) {
  char *end;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  *value = strtol(text, &end, 0);
  return end != text && !*end && errno != ERANGE;
}

bool whole_double(const char *text, double *value) {
  char *end;
  *value = strtod(text, &end);
  return end != text && !*end;
}

// Answers 0 so that converters can return its result directly as their failure.
int bad_number(YARGDESC *e, const char *routine, const char *what, const char *text) {
  Ymessage_print2(YMSG_ERROR, routine, "invalid %s argument '%s' for %s\n", what, text, Yarg_entry_word(e, true).c_str());
  return 0;
}

template <class T>
int convert_integer(YARGDESC *e, const char *text, const char *routine) {
  // The range is tested on the long before the cast: 40000 for a 16-bit short is reported instead
  // of wrapping to a negative value.
  long v;
  if (!text || !whole_long(text, &v) || v < static_cast<long>(std::numeric_limits<T>::min()) ||
      v > static_cast<long>(std::numeric_limits<T>::max()))
    return bad_number(e, routine, "integer", text ? text : "");
  store<T>(e, static_cast<T>(v), e->flags);
  return 1;
}

template <class T>
int convert_decimal(YARGDESC *e, const char *text, const char *routine) {
  double v;
  if (!text || !whole_double(text, &v)) return bad_number(e, routine, "decimal", text ? text : "");
  store<T>(e, static_cast<T>(v), e->flags);
  return 1;
}

// Without a copy the variable points into the caller's word, which must then outlive it. With one,
// YARG_COPIED is added to the given flags so that the owner knows the text is its own to free.
char *stored_text(const char *text, int copy, int *flags) {
  if (!copy) return const_cast<char *>(text);
  *flags |= YARG_COPIED;
  return Ystrnclone(text, static_cast<long>(strlen(text)));
}

// The entry's kind is the index, so the order here must follow the numbering of the YARG_ kinds.
// Kinds outside 1 to 15 fall to arg_Dummy, which also keeps the null slot 0 from being called.
YARGCONV converter_of(long kind) {
  static const YARGCONV table[] = {nullptr,   arg_Usage, arg_End,   arg_Dummy,  arg_Bool,  arg_SBool,
                                   arg_UBool, arg_TBool, arg_Char,  arg_Str,    arg_Int,   arg_Short,
                                   arg_Long,  arg_Float, arg_Double, arg_listStr};
  return kind >= 1 && kind <= 15 ? table[kind] : arg_Dummy;
}

// ---- Parsing ---------------------------------------------------------------------------

struct ParseState {
  YARGDESC *table;
  int control;
  int copy;
  // Becomes 1 at the first error and stays so; parsing goes on, so one run can report several
  // mistakes.
  int result = 0;
  // The list or vector entry that takes the plain words that follow, until the next option word
  // closes it.
  YARGDESC *active_list = nullptr;
  // Set after the first positional word under YPARSE_POSITIONAL_REST; from then on words with a
  // leading dash are positional too.
  bool positional_only = false;
};

// Runs the entry's converter and records the outcome. The how bits replace those of an earlier
// use, since word_mode reads them inside the converter.
int convert(ParseState &st, YARGDESC *e, const char *text, int how) {
  e->flags &= ~(YARG_KEYWORD | YARG_NEXTARG);
  e->flags |= how;
  int r = converter_of(e->type.kind)(e, text, st.copy || force_copyG);
  // A failed conversion does not mark the entry as given, so check_args can still count it as
  // missing.
  if (r == 0) {
    st.result = 1;
    return 0;
  }
  e->flags |= YARG_GIVEN;
  if (text && !(e->flags & YARG_NOVALUE)) e->flags |= YARG_VALGIVEN;
  if (e->flags & (YARG_LIST | YARG_VECTOR)) st.active_list = e;
  return r;
}

// The first match in table order wins. Positional entries are skipped because their option
// character is only a marker.
YARGDESC *find_letter(ParseState &st, char c) {
  YARGDESC *found = nullptr;
  bool nocase = st.control & YPARSE_NOCASE;
  each_entry(st.table, [&](YARGDESC *e) {
    if (e->flags & YARG_POSITIONAL) return false;
    if (e->option == c || (nocase && tolower(static_cast<unsigned char>(e->option)) == tolower(static_cast<unsigned char>(c)))) {
      found = e;
      return true;
    }
    return false;
  });
  return found;
}

YARGDESC *find_keyword(ParseState &st, const char *name) {
  YARGDESC *found = nullptr;
  each_entry(st.table, [&](YARGDESC *e) {
    // Ystr_word_match answers zero for a match, in the manner of strcmp.
    if ((e->flags & YARG_POSITIONAL) || !e->descriptor || Ystr_word_match(name, e->descriptor)) return false;
    found = e;
    return true;
  });
  return found;
}

YARGDESC *next_positional(ParseState &st) {
  YARGDESC *found = nullptr;
  each_entry(st.table, [&](YARGDESC *e) {
    if (!(e->flags & YARG_POSITIONAL)) return false;
    // A vector stays eligible after its first word and so takes the words that follow; other
    // positional entries are filled once, in table order.
    if ((e->flags & YARG_GIVEN) && !(e->flags & YARG_VECTOR)) return false;
    found = e;
    return true;
  });
  return found;
}

void positional_word(ParseState &st, const char *w) {
  // An open list has priority over the positional entries: after "-f a", a further word "b" also
  // goes to f if f is a list.
  YARGDESC *e = st.active_list ? st.active_list : next_positional(st);
  if (!e) {
    Ymessage_print2(YMSG_ERROR, "Yunix_parse", "too many arguments\n");
    st.result = 1;
    return;
  }
  YARGDESC *list = st.active_list;
  convert(st, e, w, 0);
  // convert opens any list entry it fills. Undoing that here means a positional entry stays open
  // only if it is a vector, while a list opened by an option remains open.
  st.active_list = list;
  if (e->flags & YARG_POSITIONAL) {
    if (st.control & YPARSE_POSITIONAL_REST) st.positional_only = true;
    if (e->flags & YARG_VECTOR) st.active_list = e;
  }
}

// The value of an option that takes one: the given text, else the next word
// unless that is an option.  Answers 1 converted, 0 left without value.
int take_value(ParseState &st, YARGDESC *e, const char *text, char **&words, int how) {
  // Attached text is used even when empty, so "-name=" passes "" and leaves the next word alone. A
  // failed conversion also answers 1, as convert has already reported it.
  if (text) {
    convert(st, e, text, how);
    return 1;
  }
  if (words[1] && !is_option_word(words[1])) {
    // words is the caller's own position, so stepping it here keeps the main loop from reading the
    // value again as a word.
    ++words;
    convert(st, e, *words, how | YARG_NEXTARG);
    return 1;
  }
  if (e->flags & YARG_OPTVALUE) {
    // The converter is not run, so the variable keeps its value. The entry is marked YARG_GIVEN
    // without YARG_VALGIVEN being added.
    e->flags = (e->flags & ~(YARG_KEYWORD | YARG_NEXTARG)) | how | YARG_GIVEN;
    return 1;
  }
  return 0;
}

// 1 handled as a keyword, 0 no keyword matched.
int keyword_word(ParseState &st, char **&words) {
  const char *w = *words + 1;
  // "-size=10" and "-size:10" both split into the name "size" and the value "10"; without a
  // separator the value is null, which sends take_value to the next word.
  size_t cut = strcspn(w, "=:");
  std::string name(w, cut);
  const char *value = w[cut] ? w + cut + 1 : nullptr;
  // A one-letter name is always a letter (so -d=x gives d the text "=x").
  YARGDESC *e = name.size() > 1 ? find_keyword(st, name.c_str()) : nullptr;
  if (!e) return 0;
  // Such an entry never takes the next word, but an attached value still reaches the converter, so
  // "-verbose=no" can switch a boolean off.
  if (e->flags & YARG_NOVALUE) {
    convert(st, e, value, YARG_KEYWORD);
    return 1;
  }
  if (!take_value(st, e, value, words, YARG_KEYWORD)) {
    Ymessage_print2(YMSG_ERROR, "Yunix_parse", "option %c%s requires an argument\n", '-', Yarg_entry_word(e, true).c_str());
    st.result = 1;
  }
  return 1;
}

// A group of single letters behind one dash; it stops at a usage request.
int letter_group(ParseState &st, char **&words) {
  const char *w = *words;
  for (const char *p = w + 1; *p; ++p) {
    YARGDESC *e = find_letter(st, *p);
    if (!e) {
      Ymessage_print2(YMSG_ERROR, "Yunix_parse", "option %c%c unknown\n", '-', *p);
      st.result = 1;
      // The rest of the group is still read, so each unknown letter gets its own message.
      continue;
    }
    if (e->flags & YARG_NOVALUE) {
      int r = convert(st, e, p + 1, 0);
      if (usage_requestedG) break;
      // A negative answer is the number of characters the converter used after the letter.
      if (r < 0) p += -r;
      continue;
    }
    // Null rather than "" at the end of the word makes take_value look at the next one. Thus
    // "-vn5" and "-vn 5" both give n the value 5 if v takes none.
    const char *rest = p[1] ? p + 1 : nullptr;
    if (!take_value(st, e, rest, words, 0)) {
      Ymessage_print2(YMSG_ERROR, "Yunix_parse", "%s required for %c%c flag\n", Yarg_entry_word(e, true).c_str(), '-', *p);
      st.result = 1;
    }
    break;  // the value took the rest of the word
  }
  return 1;
}

}  // namespace

// Control words: the first letter of each word counts; "!", "^" and "~" in
// front negate it, and a letter listed only in upper case negates as well.
int Yarg_control_words(const char *text, int bits, const char *letters, const int *values) {
  // letters and values run in parallel. With p as 1 and i as 2, "i,!p" applied to bits 1 gives
  // first 3 and then 2. A semicolon ends the text.
  for (const char *p = text; *p && *p != ';';) {
    bool negate = false;
    while (*p && *p != ';' && !isalnum(static_cast<unsigned char>(*p))) {
      // Each mark flips the state, so two in front of a word cancel out.
      if (*p == '!' || *p == '^' || *p == '~') negate = !negate;
      ++p;
    }
    if (!*p || *p == ';') break;
    char lower = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    char upper = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    const char *at = strchr(letters, lower);
    if (!at) {
      at = strchr(letters, upper);
      if (at) negate = !negate;
    }
    // Words whose first letter is not listed are skipped without a message.
    if (at) {
      int v = values[at - letters];
      bits = negate ? bits & ~v : bits | v;
    }
    while (*p && isalnum(static_cast<unsigned char>(*p))) ++p;
  }
  return bits;
}

// An entry without a descriptor gives an empty string, so messages can use the result unchecked.
std::string Yarg_entry_word(const YARGDESC *entry, bool name) {
  const char *text = entry->descriptor;
  if (!text) return "";
  std::vector<char> buf(static_cast<size_t>(Ystr_wordlen(text)) + 2);
  return name ? Ystr_word_value(text, buf.data()) : Ystr_word_key(text, buf.data());
}

// ---- Table walking -----------------------------------------------------------------------

YARGDESC *Yarg_first(YARGDESC *table) { return is_header(table) ? table + 1 : table; }

// Only option character 0 stops the walk, so every table needs its end entry.
YARGDESC *Yarg_end_of(YARGDESC *table) {
  YARGDESC *e = Yarg_first(table);
  while (e->option) ++e;
  return e;
}

void Yxparse_init_args(YARGDESC *table) {
  if (!table) table = empty_tableG;
  YARGDESC *end = Yarg_end_of(table);
  // Preparation happens once for each table; entries changed afterwards are not looked at again.
  if (end->control == kPrepared) return;
  if (table != default_tableG) Yxparse_init_args(default_tableG);
  for (YARGDESC *e = Yarg_first(table); e->option; ++e) {
    if (e->type.kind < 1 || e->type.kind > 15) {
      Ymessage_print2(YMSG_ERROR, "Yxparse_init_args", "Unknown arg type.\n");
      // The entry stays usable: as a dummy it is accepted on the command line, takes no value and
      // stores nothing.
      e->type.kind = YARG_DUMMY;
    }
    // A blank as option character is how a table declares a positional entry.
    if (e->option == ' ') e->flags |= YARG_POSITIONAL;
    switch (e->type.kind) {
      case YARG_USAGE: case YARG_END: case YARG_DUMMY:
      case YARG_BOOL: case YARG_SBOOL: case YARG_UBOOL: case YARG_TBOOL:
        e->flags |= YARG_NOVALUE;
        break;
      default:
        break;
    }
    long help = 0;
    if (e->descriptor && Ystr_word_rest(e->descriptor, &help) && help > 0) e->flags |= YARG_HASHELP;
    // Positional entries all share the blank, so they are not counted as repeats of one another.
    if (!(e->flags & YARG_POSITIONAL))
      for (YARGDESC *before = Yarg_first(table); before < e; ++before)
        if (before->option == e->option) {
          e->flags |= YARG_REPEATED;
          break;
        }
  }
  end->type.kind = YARG_END;
  // The default applies only when no control bit is set; a table that sets any bit must include
  // YPARSE_POSITIONAL_REST itself if it wants it.
  if (!end->flags) end->flags = YPARSE_POSITIONAL_REST;
  // The null in the default table ends the chain that each_entry follows.
  end->address = table == default_tableG ? nullptr : default_tableG;
  end->control = kPrepared;
}

// Answers 0 for success, 1 after errors and 8 when usage was printed. It neither clears marks of
// an earlier parse nor checks required entries; Yparseargs does both.
int Yunix_parse(char **words, YARGDESC *table) {
  if (!table) table = empty_tableG;
  Yxparse_init_args(table);
  ParseState st{table, control_of(table), control_of(table) & YPARSE_COPY};
  bool keywords = !(st.control & YPARSE_NO_KEYWORDS);
  bool keywords_only = st.control & YPARSE_KEYWORDS_ONLY;
  bool options_over = false;
  usage_requestedG = false;
  for (; words && *words; ++words) {
    const char *w = *words;
    // Only the first "--" is dropped; a second one is passed on as a positional word.
    if (!options_over && !strcmp(w, "--")) {
      options_over = true;
      continue;
    }
    // When only keywords are allowed, a one-letter word such as "-x" is treated as positional
    // rather than as an unknown option.
    if (options_over || st.positional_only || !is_option_word(w) || (keywords_only && !w[2])) {
      positional_word(st, w);
      continue;
    }
    st.active_list = nullptr;
    int r = 0;
    if (keywords && w[2]) r = keyword_word(st, words);
    if (!r && keywords_only) {
      Ymessage_print2(YMSG_ERROR, "Yunix_parse", "option %c%s unknown\n", '-', w + 1);
      st.result = 1;
      continue;
    }
    // A word that matches no keyword is read again as letters, so "-abc" may mean a, b and c.
    if (!r) r = letter_group(st, words);
    // Checked after each option word, so the words behind a usage request are not parsed.
    if (usage_requestedG) {
      Yxparse_usage(table);
      return 8;
    }
  }
  return st.result;
}

// The variable is named after the first word of the program name: "plot tool" reads PLOT_ARGS. The
// name must therefore be set before this call.
int parse_user_defaults(YARGDESC *table) {
  std::string name = program_name();
  std::string first = name.substr(0, name.find_first_of(" \t"));
  std::string var;
  for (char c : first) var += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  var += "_ARGS";
  const char *value = getenv(var.c_str());
  if (!value || !*value) return 0;
  // The words live on in the copied values only.
  std::string text = value;
  std::vector<char *> words;
  // Words are cut in place at blanks and tabs. There is no quoting, so a default value cannot
  // contain a blank.
  for (char *p = text.data();;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    words.push_back(p);
    while (*p && *p != ' ' && *p != '\t') ++p;
    if (*p) *p++ = '\0';
  }
  words.push_back(nullptr);
  // Needed because the words point into the local text, which is gone when this function returns.
  force_copyG = true;
  int r = Yunix_parse(words.data(), table);
  force_copyG = false;
  if (r == 1 && !(control_of(table) & YPARSE_IGNORE_DEFAULTS)) {
    Ymessage_print2(YMSG_ERROR, "parse_user_defaults", "%.*s: syntax-error in %s %c%s%c.\n",
                    static_cast<int>(first.size()), name.c_str(), "environment variable", '"', var.c_str(), '"');
    // Prints the environment's own string, since the local text now has nulls between its words.
    Ymessage_print2(YMSG_ERROR, "parse_user_defaults", "\t%s = %c%s%c\n\n", var.c_str(), '"', value, '"');
    Yxparse_usage(table);
    Yprogram_exit(1);
  }
  // Errors that the table chose to ignore become 0; the usage answer 8 passes through.
  return r == 1 ? 0 : r;
}

// Answers 1 once a value was stored. A blank line or the end of input stops the questions.
int prompt_user(YARGDESC *entry, const char *name) {
  bool many = entry->flags & (YARG_LIST | YARG_VECTOR);
  if (many) fprintf(stderr, "Enter one %s per-line (enter a blank line to stop).\n", name);
  int values = 0;
  for (;;) {
    fprintf(stderr, "\rEnter %s: ", name);
    fflush(stderr);
    char line[258];
    if (!fgets(line, sizeof line, stdin)) line[0] = '\0';
    line[strcspn(line, "\n")] = '\0';
    if (!line[0]) break;
    entry->flags &= ~(YARG_KEYWORD | YARG_NEXTARG);
    // Asks for a copy because the line buffer is local and is overwritten by the next answer.
    if (!converter_of(entry->type.kind)(entry, line, 1)) {
      // A single value gets one try, while a list asks again after a bad line.
      if (!many) return 0;
      continue;
    }
    entry->flags |= YARG_GIVEN | YARG_VALGIVEN;
    ++values;
    if (!many) break;
  }
  if (!values) {
    Ymessage_print2(YMSG_ERROR, "prompt_user", "error - no %s given\n", name);
    return 0;
  }
  return 1;
}

// Returns the number of required entries still missing. The result is raised to 1 but never reset,
// so an earlier parse error survives.
int check_args(YARGDESC *table, int *result) {
  if (!table) table = empty_tableG;
  // Questions are asked only if standard input is a terminal; otherwise missing entries are just
  // reported.
  bool prompt = (control_of(table) & YPARSE_PROMPT) && Yisatty(0);
  int missing = 0;
  for (YARGDESC *e = Yarg_first(table); e->option; ++e) {
    if (!(e->flags & YARG_REQUIRED) || (e->flags & YARG_GIVEN)) continue;
    std::string name = Yarg_entry_word(e, true);
    if (prompt && prompt_user(e, name.c_str())) continue;
    // prompt_user or the converter has already printed a message when prompting failed.
    if (!prompt) {
      if (e->flags & YARG_POSITIONAL)
        Ymessage_print2(YMSG_ERROR, "check_args", "%s required\n", name.c_str());
      else
        Ymessage_print2(YMSG_ERROR, "check_args", "%s required for %c%c flag\n", name.c_str(), '-', e->option);
    }
    ++missing;
  }
  if (missing && result) *result = 1;
  return missing;
}

// The order matters: the name comes first because it selects the environment variable, and the
// defaults are parsed before the command line so that the latter overrides single values.
int Yparseargs(char **argv, YARGDESC *table) {
  if (!table) table = empty_tableG;
  Yxparse_init_args(table);
  YARGDESC *end = Yarg_end_of(table);
  char **words = argv;
  // With YPARSE_NO_PROGNAME the first word is parsed like any other.
  if (!(end->flags & YPARSE_NO_PROGNAME) && argv && argv[0]) {
    Yprogram_setName(Ystr_basename(argv[0]));
    ++words;
  }
  // A title in the header replaces the name taken from argv[0], and so also decides which
  // environment variable is read.
  if (is_header(table) && table->type.kind && table->type.title) Yprogram_setName(table->type.title);

  const char *control = getenv("PARSECNTL");
  if (control && !(end->flags & YPARSE_NO_PARSECNTL)) {
    static const int values[] = {0x20, 0x10, 0x10, 2, 1, 4, 8, 8};
    // Only the low six bits can be changed from the environment; the higher control bits keep the
    // table's setting.
    end->flags = (end->flags & ~0x3f) | (Yarg_control_words(control, end->flags & 0x3f, "cdfipolk", values) & 0x3f);
  }
  // Lets the same table be parsed again. It must come before the defaults, whose YARG_GIVEN marks
  // then satisfy required entries. Answering false makes the walk visit every entry, the default
  // table's included.
  each_entry(table, [](YARGDESC *e) {
    e->flags &= ~(YARG_GIVEN | YARG_VALGIVEN | YARG_NEXTARG | YARG_KEYWORD);
    return false;
  });

  int r = parse_user_defaults(table);
  if (r == 8) return 8;
  r = Yunix_parse(words, table);
  if (r == 8) return 8;
  // Runs even after a parse error, so missing entries are reported in the same run.
  check_args(table, &r);
  if (r) {
    fputc('\n', stderr);
    Ymessage_print2(YMSG_ERROR, nullptr, "On the command line the user typed:\n");
    for (char **w = argv; w && *w; ++w) Ymessage_print2(YMSG_ERROR, nullptr, "%s ", *w);
    Ymessage_print2(YMSG_ERROR, nullptr, "\n\n");
    Yxparse_usage(table);
    return 1;
  }
  return 0;
}

void Yparseargs_or_exit(char **argv, YARGDESC *table) {
  // A usage request ends the program with status 0, an error with 1; the call returns only after a
  // successful parse.
  if (int parsed = Yparseargs(argv, table); parsed != 0) Yprogram_exit(parsed == 8 ? 0 : 1);
}

// ---- Converters ----------------------------------------------------------------------------

int arg_Usage(YARGDESC *, const char *, int) {
  // Only records the request; Yunix_parse prints the usage once the current word is done and
  // answers 8.
  usage_requestedG = true;
  return 1;
}
int arg_End(YARGDESC *, const char *, int) { return 1; }
int arg_Dummy(YARGDESC *, const char *, int) { return 1; }
int arg_Bool(YARGDESC *e, const char *text, int) { return convert_bool(e, text, kSet); }
// Counts its uses: "-v -v" and "-vv" both add 2 to the variable.
int arg_SBool(YARGDESC *e, const char *text, int) { return convert_bool(e, text, kCount); }
int arg_UBool(YARGDESC *e, const char *text, int) { return convert_bool(e, text, kClear); }
int arg_TBool(YARGDESC *e, const char *text, int) { return convert_bool(e, text, kToggle); }

// Takes a single character, "^" with a letter, or a backslash with octal digits: "\101" is 65,
// while "\400" is refused as above 0377.
int arg_Char(YARGDESC *e, const char *text, int) {
  char c = 0;
  bool ok = false;
  if (text && text[0] && !text[1]) {
    c = text[0];
    ok = true;
  } else if (text && text[0] == '^' && isalpha(static_cast<unsigned char>(text[1])) && !text[2]) {
    c = static_cast<char>(text[1] ^ 0x40);  // ^C is 3; ^c is '#'
    ok = true;
  } else if (text && text[0] == '\\' && text[1]) {
    char *end;
    long v = strtol(text + 1, &end, 8);
    // The digit test keeps out the signs and blanks that strtol would accept in front of a number.
    ok = !*end && v <= 0377 && text[1] >= '0' && text[1] <= '7';
    c = static_cast<char>(v);
  }
  if (!ok) {
    Ymessage_print2(YMSG_ERROR, "arg_Char", "invalid character argument '%s' for %s\n", text ? text : "",
                    Yarg_entry_word(e, true).c_str());
    return 0;
  }
  store<char>(e, c, e->flags);
  return 1;
}

int arg_Str(YARGDESC *e, const char *text, int copy) {
  if (!text) return 0;
  // A local copy of the flags, so that YARG_COPIED is stored with this one vector value and not
  // left on the entry.
  int flags = e->flags;
  store<char *>(e, stored_text(text, copy, &flags), flags);
  return 1;
}

int arg_Int(YARGDESC *e, const char *text, int) { return convert_integer<int>(e, text, "arg_Int"); }
int arg_Short(YARGDESC *e, const char *text, int) { return convert_integer<short>(e, text, "arg_Short"); }
int arg_Long(YARGDESC *e, const char *text, int) { return convert_integer<long>(e, text, "arg_Long"); }
int arg_Float(YARGDESC *e, const char *text, int) { return convert_decimal<float>(e, text, "arg_Float"); }
int arg_Double(YARGDESC *e, const char *text, int) { return convert_decimal<double>(e, text, "arg_Double"); }

int arg_listStr(YARGDESC *e, const char *text, int copy) {
  if (!text) return 0;
  if (e->flags & YARG_VECTOR) return arg_Str(e, text, copy);
  auto **head = static_cast<YARGLIST **>(e->address);
  if (!head) return 1;
  auto *node = static_cast<YARGLIST *>(Ymalloc_calloc(1, sizeof(YARGLIST)));
  // Each node carries its own flags, because copied and uncopied texts can stand in one list.
  node->flags = e->flags;
  node->text = stored_text(text, copy, &node->flags);
  // Only the first node's last pointer is kept up to date; it gives the tail without a walk, and
  // the pointers in later nodes must not be relied on.
  if (!*head) {
    *head = node;
  } else {
    (*head)->last->next = node;
  }
  (*head)->last = node;
  return 1;
}

// Takes the list by value, so the caller's head pointer must not be used again until it is reset.
void arg_listFree(YARGLIST *list) {
  while (list) {
    YARGLIST *next = list->next;
    // Texts without the mark belong to the caller's words and must not be freed here.
    if (list->flags & YARG_COPIED) yfree(list->text);
    yfree(list);
    list = next;
  }
}
