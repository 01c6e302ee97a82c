// String routines of the utility library.
#include "ystring.h"

#include <cstring>
#include <string>
#include <vector>

#include "ymalloc.h"

namespace {

constexpr const char *WHITE = " \t\n\r\v\f";
constexpr const char *OPEN_BRACKETS = "(<{[";
constexpr const char *CLOSE_BRACKETS = ")>}]";

// POSIX-locale classification, independent of the process locale.
bool is_white(char c) { return c && strchr(WHITE, c) != nullptr; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_alnum(char c) { return is_upper(c) || is_lower(c) || (c >= '0' && c <= '9'); }
char to_lower(char c) { return is_upper(c) ? (char)(c - 'A' + 'a') : c; }
char to_upper(char c) { return is_lower(c) ? (char)(c - 'a' + 'A') : c; }
// Goes through unsigned char so that bytes above 127 compare as positive values, whatever the sign
// of char.
int lower_byte(char c) { return (unsigned char)to_lower(c); }
// The test of c comes first because strchr also finds the terminator and would count '\0' as a
// member.
bool in_set(char c, const char *set) { return c && strchr(set, c) != nullptr; }

char *heap_copy(const char *text, size_t n) {
  char *copy = (char *)Ymalloc_malloc((long)n + 1);
  memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

// The first word of a descriptor and its key and value parts, lower-cased.
struct DescriptorWord {
  std::string key, value;
};

// With '=', the word is split there: "o=Out" gives key "o" and value "out". Otherwise the capitals
// form the key and the whole word is the value: "OutFile" gives "of" and "outfile". A word without
// capitals serves as both. Null text leaves both empty.
DescriptorWord descriptor_word(const char *text) {
  DescriptorWord w;
  if (!text) return w;
  std::string word(text, (size_t)Ystr_wordlen(text));
  size_t eq = word.find('=');
  if (eq != std::string::npos) {
    w.key = word.substr(0, eq);
    w.value = word.substr(eq + 1);
  } else {
    for (char c : word)
      if (is_upper(c)) w.key += c;
    if (w.key.empty()) w.key = word;
    w.value = word;
  }
  for (char &c : w.key) c = to_lower(c);
  for (char &c : w.value) c = to_lower(c);
  return w;
}

// Copies the terminator too, so the buffer needs s.size() + 1 bytes.
char *copy_out(const std::string &s, char *buffer) {
  if (!buffer) return nullptr;
  memcpy(buffer, s.c_str(), s.size() + 1);
  return buffer;
}

}  // namespace

char *Ystrclone(const char *text) {
  if (!text || !*text) return nullptr;
  return heap_copy(text, strlen(text));
}

// The block has n + 1 bytes whatever the length of the text, and the part after the text is
// zeroed: "ab" with n = 5 gives 6 bytes, the last four zero. No more than n bytes of the text are
// read, so it need not be terminated.
char *Ystrnclone(const char *text, long n) {
  if (!text) return nullptr;
  if (n < 0) n = 0;
  char *copy = (char *)Ymalloc_malloc(n + 1);
  size_t have = strnlen(text, (size_t)n);
  memcpy(copy, text, have);
  memset(copy + have, 0, (size_t)n + 1 - have);
  return copy;
}

char *Ystrtok(char *text, const char *delimiters) {
  // One position for all callers: starting on a new text abandons the one in progress, so two
  // splits cannot be interleaved.
  static char *nextG = nullptr;
  if (text) nextG = text;
  if (!nextG) return nullptr;
  if (!delimiters) delimiters = WHITE;
  char *word = nextG + strspn(nextG, delimiters);
  if (!*word) {
    // Forgetting the text makes further continuation calls answer null until a new text is given.
    nextG = nullptr;
    return nullptr;
  }
  char *end = word + strcspn(word, delimiters);
  // At the end of the text the position stays on the terminator, so the next call finds no word
  // and does not read beyond it.
  if (*end) *end++ = '\0';
  nextG = end;
  return word;
}

char **Ystrparser2(char *buffer, const char *delimiters, char **vector, int *count,
                   long capacity) {
  // The shared vector starts with room for 1022 words and grows for longer
  // lines rather than dropping words.
  static std::vector<char *> sharedG(1023);
  bool shared = vector == nullptr;
  if (shared) vector = sharedG.data();
  long n = 0;
  if (buffer) {
    for (char *w = Ystrtok(buffer, delimiters); w; w = Ystrtok(nullptr, delimiters)) {
      // The + 1 keeps a slot for the closing null entry. Growing may move the storage, so the
      // local pointer is fetched again; a vector handed out by an earlier call may then no longer
      // be valid.
      if (shared && n + 1 >= (long)sharedG.size()) {
        sharedG.resize(sharedG.size() * 2);
        vector = sharedG.data();
      } else if (!shared && capacity > 0 && n + 1 >= capacity) {
        // The word just split off and those after it are not stored; the count covers only the
        // stored ones.
        break;
      }
      vector[n++] = w;
    }
  }
  vector[n] = nullptr;
  if (count) *count = (int)n;
  return vector;
}

char *Ystrjoin(const char *const *vector, const char *separator) {
  if (!vector) return nullptr;
  if (!separator) separator = " ";
  std::string out;
  for (const char *const *w = vector; *w; ++w) {
    // Empty entries add neither text nor separator: "a", "", "b" joined with a blank give "a b".
    if (!**w) continue;
    out += *w;
    if (w[1]) out += separator;
  }
  return heap_copy(out.data(), out.size());
}

// A closing character is cut only when it is there: an unterminated quote
// keeps its last character.
char *Ystr_remove_char(char *buffer, int quote) {
  if (!buffer || buffer[0] != (char)quote) return buffer;
  size_t n = strlen(buffer);
  if (n >= 2 && buffer[n - 1] == (char)quote) buffer[n - 1] = '\0';
  // The answer points into the buffer, one past its start, so a heap buffer must still be freed by
  // its original address.
  return buffer + 1;
}

char *Ystr_remove_dquotes(char *buffer) { return Ystr_remove_char(buffer, '"'); }

char *Ystr_remove_squotes(char *buffer) { return Ystr_remove_char(buffer, '\''); }

char *Yremove_lblanks(const char *text) {
  if (!text) return nullptr;
  while (*text == ' ' || *text == '\t') ++text;
  return const_cast<char *>(text);
}

char *Ystrltrim(char *buffer, const char *set) {
  if (!buffer) return nullptr;
  if (!set) set = WHITE;
  size_t skip = strspn(buffer, set);
  // The two areas overlap, hence memmove; the + 1 carries the terminator along.
  if (skip) memmove(buffer, buffer + skip, strlen(buffer + skip) + 1);
  return buffer;
}

char *Ystrrtrim(char *buffer, const char *set) {
  if (!buffer) return nullptr;
  if (!set) set = WHITE;
  size_t n = strlen(buffer);
  while (n > 0 && in_set(buffer[n - 1], set)) --n;
  buffer[n] = '\0';
  return buffer;
}

// Trims the right end first, so that the left trim has fewer bytes to move.
char *Ystrtrim(char *buffer, const char *set) { return Ystrltrim(Ystrrtrim(buffer, set), set); }

char *Ystrucpy(char *destination, const char *source) {
  if (!source || !destination) return nullptr;
  char *d = destination;
  // The assigned character is the loop condition, so the terminator is copied before the loop
  // ends. The destination needs strlen(source) + 1 bytes.
  while ((*d++ = to_upper(*source++))) {
  }
  return destination;
}

char *Ystrlcpy(char *destination, const char *source) {
  if (!source || !destination) return nullptr;
  char *d = destination;
  while ((*d++ = to_lower(*source++))) {
  }
  return destination;
}

char *Ystrupr(char *text) {
  if (!text) return nullptr;
  for (char *p = text; *p; ++p)
    if (is_lower(*p)) *p = to_upper(*p);
  return text;
}

char *Ystrlwr(char *text) {
  if (!text) return nullptr;
  for (char *p = text; *p; ++p)
    if (is_upper(*p)) *p = to_lower(*p);
  return text;
}

int Ystrnicmp(const char *a, const char *b, long n) {
  if (a == b || n <= 0) return 0;
  // A null text sorts before any other; two nulls were found equal above.
  if (!a) return -1;
  if (!b) return 1;
  for (long i = 0; i < n; ++i) {
    // Stops at the first terminator in either text, so nothing beyond it is read, however large n
    // is.
    if (!a[i] || !b[i]) return (unsigned char)a[i] - (unsigned char)b[i];
    int d = lower_byte(a[i]) - lower_byte(b[i]);
    if (d) return d;
  }
  return 0;
}

// The limit is the largest long, so in effect only a difference or a terminator ends the
// comparison.
int Ystricmp(const char *a, const char *b) { return Ystrnicmp(a, b, (long)(~0UL >> 1)); }

char *Ystrsub(const char *text, const char *pattern) {
  if (!text || !pattern || !*text || !*pattern) return nullptr;
  return const_cast<char *>(strstr(text, pattern));
}

char *Ystrlsub(const char *text, const char *pattern) {
  const char *last = nullptr;
  // Searches on from the next character, not from after the match, so overlapping matches count:
  // "aa" in "aaa" is found last at index 1.
  for (const char *p = Ystrsub(text, pattern); p; p = strstr(p + 1, pattern)) last = p;
  return const_cast<char *>(last);
}

char *Ystrisub(const char *text, const char *pattern) {
  if (!text || !pattern || !*text || !*pattern) return nullptr;
  long n = (long)strlen(pattern);
  for (const char *p = text; *p; ++p)
    if (Ystrnicmp(p, pattern, n) == 0) return const_cast<char *>(p);
  return nullptr;
}

char *Ystrpbrk(const char *text, const char *set) {
  if (!text || !set || !*text || !*set) return nullptr;
  return const_cast<char *>(strpbrk(text, set));
}

long Ystrspn(const char *text, const char *set) {
  if (!text || !set || !*text || !*set) return 0;
  return (long)strspn(text, set);
}

// An empty set answers 0, unlike strcspn, which would answer the whole length.
long Ystrcspn(const char *text, const char *set) {
  if (!text || !set || !*text || !*set) return 0;
  return (long)strcspn(text, set);
}

// Points into the path itself; a path ending in a slash gives the empty string.
char *Ystr_basename(const char *path) {
  if (!path) return nullptr;
  const char *slash = strrchr(path, '/');
  return const_cast<char *>(slash ? slash + 1 : path);
}

// Accepts digits only: a sign or a blank anywhere makes it 0, as does an empty text.
int Ystr_isa_integer(const char *text) {
  if (!text || !*text) return 0;
  for (const char *p = text; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

long Ystr_wordlen(const char *text) {
  if (!text) return 0;
  const char *end = strpbrk(text, WHITE);
  // Brackets are looked for only when the text has no white space at all: "Name(help)" gives 4.
  if (!end) end = strpbrk(text, OPEN_BRACKETS);
  return end ? (long)(end - text) : (long)strlen(text);
}

char *Ystr_word_value(const char *text, char *buffer) {
  return copy_out(descriptor_word(text).value, buffer);
}

char *Ystr_word_key(const char *text, char *buffer) {
  return copy_out(descriptor_word(text).key, buffer);
}

int Ystr_word_match(const char *typed, const char *descriptor) {
  if (!typed || !*typed || !descriptor) return 1;
  DescriptorWord w = descriptor_word(descriptor);
  size_t n = strlen(typed);
  auto matches = [&](const std::string &target) {
    // A single typed letter must equal a one-letter key or value; longer input may be any prefix.
    // For "OutFile", "of" matches the key and "out" the value, but "o" matches neither. The target
    // is already in lower case, so only the typed letter is converted.
    if (n == 1) return target.size() == 1 && lower_byte(typed[0]) == (unsigned char)target[0];
    return n <= target.size() && Ystrnicmp(typed, target.c_str(), (long)n) == 0;
  };
  return matches(w.key) || matches(w.value) ? 0 : 1;
}

// The help text after the first word; a bracketed text loses its final
// closing bracket in the length.
char *Ystr_word_rest(const char *text, long *length) {
  long n = 0;
  const char *rest = nullptr;
  if (text) {
    const char *p = text + Ystr_wordlen(text);
    const char *open = nullptr;
    if (is_white(*p)) {
      while (is_white(*p)) ++p;
      if (in_set(*p, OPEN_BRACKETS))
        open = p;
      else {
        while (*p && !is_alnum(*p)) ++p;
        // Punctuation before the help text has been skipped: "Name - help" gives "help". If no
        // letter or digit follows, this is the empty string.
        rest = p;
        n = (long)strlen(p);
      }
    } else {
      // The word ended at a bracket or at the end of the text. Without a bracket, open stays null
      // and so does the answer, with length 0.
      open = strpbrk(text, OPEN_BRACKETS);
    }
    if (open) {
      rest = open + 1;
      n = (long)strlen(rest);
      // Only the length leaves the bracket out; the text still contains it. "Name (help)" gives
      // length 4 with "help)" behind the pointer, so callers must respect the length.
      if (n > 0 && in_set(rest[n - 1], CLOSE_BRACKETS)) --n;
    }
  }
  if (length) *length = n;
  return const_cast<char *>(rest);
}

// Reads text[room], so the text must be longer than room. "hello big world" with room 8 backs up
// from the 'g' to the blank and gives 5; with room 9 the blank itself is at the limit and "hello
// big" fits.
long Ystr_wrap_cut(const char *text, long room) {
  long n = room;
  while (n > 0 && !is_white(text[n])) --n;
  long end = n;
  while (end > 0 && is_white(text[end - 1])) --end;
  return end > 0 ? end : room;
}

// Wraps as the message channel wraps help texts.
void Ystr_print_column(FILE *stream, int width, int indent, const char *label,
                       int label_width, const char *text, long length) {
  if (!stream) return;
  if (indent < 0) indent = 0;
  if (label_width < 0) label_width = 0;
  fprintf(stream, "%*s%-*s", indent, "", label_width, label ? label : "");
  if (!text) text = "";
  long rest = length > 0 ? length : (long)strlen(text);
  long room = width - indent - label_width;
  // At least one column, so that each pass uses up a character and the loop ends even when the
  // label fills the width.
  if (room < 1) room = 1;
  const int cont = indent + label_width;
  bool first = true;
  const char *p = text;
  for (;;) {
    if (!first) fprintf(stream, "%*s", cont, "");
    first = false;
    if (rest <= room) {
      fprintf(stream, "%.*s\n", (int)rest, p);
      return;
    }
    // Reached only with rest > room, as Ystr_wrap_cut requires.
    long line = Ystr_wrap_cut(p, room);
    fprintf(stream, "%.*s\n", (int)line, p);
    p += line;
    rest -= line;
    while (rest > 0 && is_white(*p)) ++p, --rest;
    // Only white space was left after the break, so no empty line is printed for it.
    if (rest <= 0) return;
  }
}
