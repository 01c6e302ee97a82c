// The table-driven lexer: line reading, word splitting, comment styles,
// tokens, the reserved-word lookup and the string table.
#include "ylex.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "ydeck.h"
#include "yfile.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

// Turns text from a stream, a memory map or a buffer into tokens for a parser. Ylex_init sets up
// the lexer and its sorted index of reserved words; Ylex_yylex then pulls lines through
// fill_words, next_line and read_line, and split_line cuts them in place into words. Ylex_yylex
// deals with quotes and brackets itself and passes other words to Ylex_lookup, which picks a
// number, a reserved word or a string. Include files swap the per-input fields through a deck.
// yytext is one global for all lexers and points at memory that a later token may overwrite.
char *yytext = nullptr;

namespace {
// Words per line the vector holds before it grows: a line of about 1 KB.
constexpr int kWordsInitial = 512;
// Serves as a marker as well as a text: quoted_token compares word pointers with it to tell a
// colon cut out by separate_colons from words that lie in the line buffer.
constexpr const char *kColon = ":";
}  // namespace

// Per-input state: what an include saves on the deck and restores later.
struct YLEX_INPUT {
  FILE *stream;
  YMMAP *mmap;
  // Used by the mapped and buffer kinds: pos is the next unread byte, end is one past the last,
  // and start is what Ylex_rewind goes back to.
  char *pos, *end, *start;
  char *filename;
  char **words, **words2;
  int nwords, word_capacity, words2_capacity;
  // The entries of words point into this buffer. Each input has its own, so the unread words of an
  // including line survive while the included file is read.
  YDSTRING *line;
  int input_type;
  int words_left, word_index, line_number;
  // in_comment holds the line on which an open comment began, or 0 outside one. owned is 1 for
  // files the lexer opened itself, which close_input may close without being asked to.
  int in_comment, owned;
  unsigned char reopen;
  char *last_word;
  int last_index;
};

namespace {

// The heap warns about null pointers; many of these are legitimately null.
inline void yfree(void *p) {
  if (p) Ymalloc_free(p);
}

inline bool is_separator(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The object lives on the Ymalloc heap, hence the placement new here and the explicit destructor
// call in free_line_buffer; a plain delete would not match this allocation.
YDSTRING *new_line_buffer() {
  void *mem = Ymalloc_malloc(sizeof(YDSTRING));
  return new (mem) YDSTRING();
}

void free_line_buffer(YDSTRING *line) {
  if (!line) return;
  Ymessage_dstring_free(line);
  line->~YDSTRING();
  yfree(line);
}

// Grows a lexer-owned scratch buffer to hold n bytes.
char *scratch(char **buffer, long *capacity, long n) {
  // Growth at least doubles the buffer and drops the old contents, so callers fill it afresh after
  // this call. A pointer from an earlier call on the same buffer is dead once it grows.
  if (n > *capacity) {
    long cap = std::max(n, 2 * *capacity);
    yfree(*buffer);
    *buffer = static_cast<char *>(Ymalloc_malloc(cap));
    *capacity = cap;
  }
  return *buffer;
}

char *heap_copy(const char *text, long n) {
  char *copy = static_cast<char *>(Ymalloc_malloc(n + 1));
  memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

// ---- Reserved-word index -------------------------------------------------

inline unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Compares bytes as unsigned, as strcmp does. build_index needs both orders to sort names by
// ascending first byte, or its buckets would not be contiguous.
int compare_nocase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    unsigned char x = fold(*a), y = fold(*b);
    if (x != y || !x) return x - y;
  }
}

// Modes 2 and 3 also compare exactly, because Ylex_lookup has already folded the word to lower or
// upper case. Table names must be spelled in that case to be found.
inline int compare_mode(int mode, const char *a, const char *b) {
  return mode == 1 ? compare_nocase(a, b) : strcmp(a, b);
}

inline unsigned char first_byte(int mode, const char *name) {
  unsigned char c = static_cast<unsigned char>(name[0]);
  return mode == 1 ? fold(c) : c;
}

// Sorts the caller's entries for the lookup case mode and buckets them by
// first byte, so a lookup compares against a handful of names at most.
void build_index(YLEX *lex) {
  yfree(lex->index);
  lex->index = nullptr;
  lex->index_count = 0;
  // There are 257 slots so that bucket[c + 1] exists for byte 255 too; the last slot holds the
  // total count.
  if (!lex->bucket) lex->bucket = static_cast<int *>(Ymalloc_malloc(257 * sizeof(int)));
  std::fill(lex->bucket, lex->bucket + 257, 0);
  // An empty or reversed table leaves index_count at 0, and find_reserved then returns before it
  // touches the null index.
  if (!lex->first || !lex->last || lex->last < lex->first) return;
  long n = lex->last - lex->first + 1;
  lex->index = static_cast<YRESERVED **>(Ymalloc_malloc(n * sizeof(YRESERVED *)));
  for (YRESERVED *e = lex->first; e <= lex->last; ++e)
    if (e->name) lex->index[lex->index_count++] = e;  // a zeroed closing entry is no word
  int mode = lex->lookup_case;
  // A stable sort keeps entries with the same name in table order, so token_of, which scans from
  // the front, returns the one listed first.
  std::stable_sort(lex->index, lex->index + lex->index_count, [mode](YRESERVED *a, YRESERVED *b) {
    return compare_mode(mode, a->name, b->name) < 0;
  });
  // bucket[c] is the first index whose first byte is >= c.
  int i = 0;
  // With the names ab, ad and c, the slots are bucket['a'] = 0, bucket['b'] = 2, bucket['c'] = 2
  // and bucket['d'] = 3. A word starting with a thus searches entries 0 to 1, and one starting
  // with b gets the empty range 2 to 1.
  for (int c = 0; c < 256; ++c) {
    while (i < lex->index_count && first_byte(mode, lex->index[i]->name) < c) ++i;
    lex->bucket[c] = i;
  }
  lex->bucket[256] = lex->index_count;
}

YRESERVED *find_reserved(YLEX *lex, const char *word) {
  if (!lex->index_count) return nullptr;
  int mode = lex->lookup_case;
  unsigned char c = first_byte(mode, word);
  int lo = lex->bucket[c], hi = lex->bucket[c + 1] - 1;
  // A binary search inside the bucket; it works because the index was sorted with the same compare
  // mode that is used here, which is why set_style rebuilds the index when that mode changes.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int d = compare_mode(mode, word, lex->index[mid]->name);
    if (d == 0) return lex->index[mid];
    if (d < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

// Returns 0 when the name is absent, and the callers read a token of 0 as not in the table.
// missing may be null for names the table is free to leave out, such as the brackets.
int token_of(YLEX *lex, const char *name, int *missing) {
  // Necessary words are found by their exact spelling whatever the mode.
  for (int i = 0; i < lex->index_count; ++i)
    if (!strcmp(lex->index[i]->name, name)) return lex->index[i]->token;
  if (missing) *missing = 1;
  return 0;
}

// ---- Numbers -------------------------------------------------------------

enum NumberKind { kNotNumber, kInteger, kFloat };

// An optional sign and decimal digits, or a hexadecimal text, is an integer
// (base 0, so a leading 0 is octal) when strtol takes it whole and it fits an
// int; a hexadecimal bit pattern up to 32 bits is taken as its int bits.
// Digits that strtol cannot take whole ("08") are not a number, so distinct
// names stay distinct; integers beyond an int are floats rather than wrapped.
// A float has digits with a "." and/or an exponent.
NumberKind number_kind(const char *w, int *ival, double *dval) {
  const char *p = w;
  if (*p == '+' || *p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // Without this test a bare 0x would reach strtol, which reads the 0 and stops at the x.
    if (!isxdigit(static_cast<unsigned char>(p[2]))) return kNotNumber;
    char *e;
    errno = 0;
    long v = strtol(w, &e, 0);
    if (*e) return kNotNumber;
    // Where long has 64 bits, 0xFFFFFFFF reads as 4294967295, passes the UINT_MAX bound and
    // becomes the int -1, while 0x1FFFFFFFF is beyond it and becomes the float 8589934591. errno
    // was cleared first because strtol sets it on overflow but does not reset it.
    if (errno != ERANGE && v >= INT_MIN && v <= static_cast<long>(UINT_MAX)) {
      *ival = static_cast<int>(static_cast<unsigned>(v));
      return kInteger;
    }
    *dval = strtod(w, nullptr);
    return kFloat;
  }
  const char *q = p;
  while (*q >= '0' && *q <= '9') ++q;
  long whole = q - p;
  if (!*q) {
    if (!whole) return kNotNumber;
    char *e;
    errno = 0;
    long v = strtol(w, &e, 0);
    if (*e) return kNotNumber;
    // The bound here is INT_MAX, unlike the hexadecimal case: 2147483647 is an integer and
    // 2147483648 becomes a float.
    if (errno != ERANGE && v >= INT_MIN && v <= INT_MAX) {
      *ival = static_cast<int>(v);
      return kInteger;
    }
    *dval = strtod(w, nullptr);
    return kFloat;
  }
  long frac = 0;
  if (*q == '.') {
    const char *f = ++q;
    while (*q >= '0' && *q <= '9') ++q;
    frac = q - f;
  }
  // At least one digit is needed on either side of the point, so "5." and ".5" are floats, while
  // "." and "-e5" stay words.
  if (!whole && !frac) return kNotNumber;
  if (*q == 'e' || *q == 'E') {
    ++q;
    if (*q == '+' || *q == '-') ++q;
    const char *x = q;
    while (*q >= '0' && *q <= '9') ++q;
    // An exponent mark needs digits after it: "1e5" is a float, but "1e" and "2e+" are words.
    if (q == x) return kNotNumber;
  }
  if (*q) return kNotNumber;
  *dval = strtod(w, nullptr);
  return kFloat;
}

inline bool may_be_number(unsigned char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// ---- Tokens --------------------------------------------------------------

void set_value_ptr(YLEX *lex, const char *text) {
  // value is an untyped pointer to the caller's storage, which receives an int, a double or a char
  // pointer depending on the token. Copying the bytes avoids assuming the type or alignment behind
  // it.
  if (lex->value) memcpy(lex->value, &text, sizeof text);
}

// Makes the token's own copy of the text, because the line buffer is reused by the next line. A
// lent copy lasts until the next string token; otherwise it is a heap block, which belongs to the
// string table if there is one and to the caller if not. Quoted strings and whole lines pass
// apply_case as false and so keep their spelling.
int string_token(YLEX *lex, const char *word, long n, bool apply_case) {
  // A caller that copies each string before it asks for the next token is
  // spared an allocation per string.
  const bool lent = lex->style & YLEX_STRING_LENT;
  char *copy = lent ? scratch(&lex->lentbuf, &lex->lentcap, n + 1) : heap_copy(word, n);
  if (lent) {
    memmove(copy, word, n);
    copy[n] = '\0';
  }
  if (apply_case) {
    if (lex->string_case == 2)
      Ystrlwr(copy);
    else if (lex->string_case == 3)
      Ystrupr(copy);
  }
  set_value_ptr(lex, copy);
  // A lent copy must stay out of the table: it is the lexer's scratch buffer, and emptying the
  // table would free it behind the lexer's back.
  if (lex->strings && !lent) Ylex_addto_stringtable(lex, copy);
  return lex->string_token;
}

int bracket_token(YLEX *lex, char c) {
  // Static texts, so yytext and the value stay valid after the word they came from has been
  // stepped past.
  static const char texts[4][2] = {"(", ")", "[", "]"};
  const char *text = c == '(' ? texts[0] : c == ')' ? texts[1] : c == '[' ? texts[2] : texts[3];
  int token = c == '(' ? lex->lparen_token : c == ')' ? lex->rparen_token
            : c == '[' ? lex->lbracket_token : lex->rbracket_token;
  yytext = const_cast<char *>(text);
  if (!token) return Ylex_lookup(lex, text);  // the table lacks it: a string
  set_value_ptr(lex, text);
  return token;
}

// ---- Inputs --------------------------------------------------------------

void clear_words(YLEX *lex) {
  lex->nwords = lex->words_left = lex->word_index = 0;
  // Forgetting the last word matters as much as the counts: it points into the line buffer, and a
  // later YLEX_KEEP_WORD would otherwise put back a word of a line that is gone.
  lex->last_word = nullptr;
  lex->last_index = 0;
}

void close_input(YLEX *lex, bool close_callers) {
  // Files the lexer opened are closed here. A stream or map handed in by the caller is closed only
  // on request and is otherwise remembered, so that a later Ylex_end with bit 1 can still close
  // it.
  if (lex->owned || close_callers) {
    if (lex->stream) Yfile_close(lex->stream);
    if (lex->mmap) Ymmap_close(lex->mmap);
  } else if (lex->stream || lex->mmap) {
    // The caller's input: keep it for a closing Ylex_end.
    lex->orig_stream = lex->stream;
    lex->orig_mmap = lex->mmap;
  }
  lex->stream = nullptr;
  lex->mmap = nullptr;
  lex->pos = lex->end = lex->start = nullptr;
}

YLEX_INPUT *save_input(YLEX *lex) {
  // The initializer list below follows the field order of YLEX_INPUT, so a new field must go at
  // the same place in both, and into restore_input. The copy is shallow: the buffers now belong to
  // the saved record, and the caller must next call start_input or restore_input so that two
  // owners do not remain.
  auto *in = static_cast<YLEX_INPUT *>(Ymalloc_malloc(sizeof(YLEX_INPUT)));
  *in = {lex->stream, lex->mmap, lex->pos, lex->end, lex->start, lex->filename,
         lex->words, lex->words2, lex->nwords, lex->word_capacity, lex->words2_capacity,
         lex->line, lex->input_type, lex->words_left, lex->word_index, lex->line_number,
         lex->in_comment, lex->owned, lex->reopen, lex->last_word,
         lex->last_index};
  return in;
}

void restore_input(YLEX *lex, YLEX_INPUT *in) {
  // Overwrites the current pointers without freeing them, so the current input must already be
  // closed and released or saved elsewhere. The record itself is freed at the end.
  lex->stream = in->stream;
  lex->mmap = in->mmap;
  lex->pos = in->pos;
  lex->end = in->end;
  lex->start = in->start;
  lex->filename = in->filename;
  lex->words = in->words;
  lex->words2 = in->words2;
  lex->nwords = in->nwords;
  lex->word_capacity = in->word_capacity;
  lex->words2_capacity = in->words2_capacity;
  lex->line = in->line;
  lex->input_type = in->input_type;
  lex->words_left = in->words_left;
  lex->word_index = in->word_index;
  lex->line_number = in->line_number;
  lex->in_comment = in->in_comment;
  lex->owned = in->owned;
  lex->reopen = in->reopen;
  lex->last_word = in->last_word;
  lex->last_index = in->last_index;
  yfree(in);
}

// A fresh input for a file the lexer opens itself.
void start_input(YLEX *lex, const char *path) {
  // Pointers are cleared, not freed, because the previous input's memory has just moved into the
  // record made by save_input. input_type is left alone: an included file is read the same way as
  // the file that includes it.
  lex->stream = nullptr;
  lex->mmap = nullptr;
  lex->pos = lex->end = lex->start = nullptr;
  lex->filename = Ystrclone(path);
  lex->words = lex->words2 = nullptr;
  lex->word_capacity = lex->words2_capacity = 0;
  lex->line = new_line_buffer();
  lex->line_number = 0;
  lex->in_comment = 0;
  lex->owned = 1;
  lex->reopen = 0;
  clear_words(lex);
}

void free_input_memory(YLEX *lex) {
  yfree(lex->words);
  yfree(lex->words2);
  lex->words = lex->words2 = nullptr;
  lex->word_capacity = lex->words2_capacity = 0;
  free_line_buffer(lex->line);
  lex->line = nullptr;
  yfree(lex->filename);
  lex->filename = nullptr;
}

// Opens a file in the lexer's input kind; report holds YFILE_FATAL/YFILE_REPORT.
bool open_file(YLEX *lex, const char *path, int report) {
  if (lex->input_type == YLEX_MMAP) {
    lex->mmap = Ymmap_open(path, "r", report);
    if (!lex->mmap) return false;
    lex->pos = lex->start = lex->mmap->addr;
    lex->end = lex->mmap->addr + lex->mmap->length;
  } else {
    lex->stream = Yfile_open(path, "Zr", report);
    if (!lex->stream) return false;
  }
  return true;
}

// Ends the input at a NUL byte: such a file is no text.
bool not_text(YLEX *lex) {
  // The line counter goes up only after a successful read, hence the + 1. Setting broken to 1
  // makes Ylex_yylex give one error token before it reports the end.
  Ymessage_print2(YMSG_ERROR, "Ylex", "NUL byte on line %d of %s: not a text file; the rest is not read.\n",
                  lex->line_number + 1, lex->filename ? lex->filename : "the input");
  lex->broken = 1;
  return false;
}

// Reads one line of the current input into the line buffer; false at its end.
bool read_line(YLEX *lex) {
  YDSTRING *ds = lex->line;
  if (!ds) return false;
  ds->length = 0;
  ds->text[0] = '\0';
  if (lex->input_type == YLEX_STREAM) {
    if (!lex->stream) return false;
    // fgets hands over a long line in pieces, so the loop appends until a newline or the end of
    // the file. The write position is taken again on each pass, since growing may move the text.
    for (;;) {
      if (ds->capacity - ds->length < 128) {
        long len = ds->length;
        // The length is raised to double the capacity to make room and then set back, so the text
        // read so far counts as before and the next piece is appended after it.
        Ymessage_dstring_setlength(ds, 2 * ds->capacity);
        Ymessage_dstring_setlength(ds, len);
      }
      char *at = ds->text + ds->length;
      long space = std::min<long>(ds->capacity - ds->length, INT_MAX);
      // One reader per stream: no locking (a lexer is used by one thread).
      if (!fgets_unlocked(at, static_cast<int>(space), lex->stream)) break;
      long got = static_cast<long>(strlen(at));
      ds->length += got;
      if (ds->length && ds->text[ds->length - 1] == '\n') break;
      // fgets stops at a newline, at the end of the file or with the buffer
      // full: a shorter piece ended at a NUL byte.
      if (got < space - 1 && !feof(lex->stream)) return not_text(lex);
    }
    // In a stream an empty line still holds its newline, so length 0 means nothing was left to
    // read. A last line without a newline has a length and is returned.
    if (!ds->length) return false;
  } else {
    if (!lex->pos || lex->pos >= lex->end) return false;
    char *nl = static_cast<char *>(memchr(lex->pos, '\n', lex->end - lex->pos));
    char *stop = nl ? nl : lex->end;
    if (memchr(lex->pos, '\0', stop - lex->pos)) return not_text(lex);
    // The newline is left out here, while the stream branch keeps it. Word splitting treats it as
    // a separator, and whole_line_token strips it, so both kinds give the same tokens.
    Ymessage_dstring_append(ds, lex->pos, stop - lex->pos);
    lex->pos = nl ? nl + 1 : lex->end;
  }
  ++lex->line_number;
  // The filter runs before comment tests and splitting and may change the line; next_line calls it
  // with null when an input ends.
  if (lex->filter) lex->filter(ds);
  return true;
}

// The next line of all input, moving on through the deck; false at the end.
// With resume, an including file whose line still has words continues there.
bool next_line(YLEX *lex, bool resume) {
  for (;;) {
    if (lex->broken) return false;
    // A file included with bit 4 was closed again after the check that it opens; it is opened for
    // real when its turn comes. If that fails, control falls through to the end-of-input steps
    // below.
    if (lex->reopen && !Ylex_open_input(lex)) {
      // Could not reopen: this input is over.
    } else if (read_line(lex)) {
      return true;
    }
    if (lex->broken) return false;
    if (lex->in_comment) {
      Ymessage_print2(YMSG_ERROR, "Ylex", "Comment begun on line %d of %s is not ended.\n", lex->in_comment,
                      lex->filename ? lex->filename : "the input");
      // Clearing in_comment keeps the message from being printed again, and broken stops reading
      // altogether: the deck is not continued, as the rest of this input was swallowed by the
      // comment.
      lex->in_comment = 0;
      lex->broken = 1;
      return false;
    }
    if (lex->filter) lex->filter(nullptr);
    // The last input is not closed here, which is what allows Ylex_rewind to read it again after
    // its end.
    if (!lex->deck || !Ydeck_size(lex->deck)) return false;
    // The order matters: the finished input is closed and its buffers freed before restore_input
    // overwrites the pointers to them.
    close_input(lex, false);
    free_input_memory(lex);
    restore_input(lex, static_cast<YLEX_INPUT *>(Ydeck_pop(lex->deck)));
    // An include taken in the middle of a line comes back here with the including line's remaining
    // words. The line-reading calls pass resume as false, so that remainder is dropped and the
    // next whole line is read.
    if (resume && lex->words_left > 0) return true;
    clear_words(lex);
  }
}

void ensure_words(char ***vec, int *capacity, long need) {
  // Growing throws the old entries away, so this must run before a vector is filled. Asking for
  // 513 entries with 512 in place gives 1024.
  if (need <= *capacity) return;
  int cap = static_cast<int>(std::max<long>(need, std::max(kWordsInitial, 2 * *capacity)));
  yfree(*vec);
  *vec = static_cast<char **>(Ymalloc_malloc(static_cast<long>(cap) * sizeof(char *)));
  *capacity = cap;
}

inline bool starts_quote(YLEX *lex, char c) { return lex->quotes && (c == lex->quote1 || c == lex->quote2); }

// Splits words at their colons into the second vector (quoted words stay
// whole up to their closing quote), then makes it the current vector.
void separate_colons(YLEX *lex) {
  long colons = std::count(lex->line->text, lex->line->text + lex->line->length, ':');
  if (!colons) return;
  // A colon adds at most two entries, itself and the part after it: "a:b:c" is one word with two
  // colons and becomes five. The size is fixed before the loop, which writes without further
  // checks.
  ensure_words(&lex->words2, &lex->words2_capacity, lex->nwords + 2 * colons + 1);
  int n = 0;
  for (int i = 0; i < lex->nwords; ++i) {
    char *w = lex->words[i];
    // A quote that begins a word, or what is left of one after a colon,
    // keeps its string whole, as the token reader takes it.
    while (w) {
      char *c;
      if (starts_quote(lex, w[0])) {
        char q = w[0];
        char *close = strchr(w + 1, q);
        // The string goes on in later words, so each is copied over whole, colons included, until
        // one holds the closing quote; quoted_token joins them again.
        while (!close && i + 1 < lex->nwords) {
          lex->words2[n++] = w;
          w = lex->words[++i];
          close = strchr(w, q);
        }
        if (!close) {
          Ymessage_print2(YMSG_ERROR, "ylex_separate_colons", "quote mismatch on line:%d\n", lex->line_number);
          lex->words2[n++] = w;
          w = nullptr;
          break;
        }
        // The part after the closing quote is split like any word.
        c = strchr(close + 1, ':');
        if (!c) break;
        *c = '\0';
        lex->words2[n++] = w;
      } else {
        c = strchr(w, ':');
        if (!c) break;
        *c = '\0';
        // A colon at the start of a word, or right after another, has nothing before it and adds
        // no empty word. The test after the loop does the same for a colon at the end, so no word
        // in the vector is empty.
        if (c > w) lex->words2[n++] = w;
      }
      lex->words2[n++] = const_cast<char *>(lex->colon_text);
      w = c + 1;
    }
    if (w && *w) lex->words2[n++] = w;
  }
  std::swap(lex->words, lex->words2);
  std::swap(lex->word_capacity, lex->words2_capacity);
  lex->nwords = n;
}

// Splits the line in place and applies the word-level comment styles.
void split_line(YLEX *lex) {
  char *p = lex->line->text;
  // Words are separated by at least one character, so a line of n characters has at most (n + 1) /
  // 2 of them: "a b" has 3 characters and 2 words, within the 3 entries asked for.
  ensure_words(&lex->words, &lex->word_capacity, lex->line->length / 2 + 2);
  int n = 0;
  for (;;) {
    while (is_separator(*p)) ++p;
    if (!*p) break;
    lex->words[n++] = p;
    while (*p && !is_separator(*p)) ++p;
    if (!*p) break;
    *p++ = '\0';
  }
  lex->nwords = n;
  // Colons are split before the comment words are looked for, so in "a:#b" the part #b counts as a
  // word of its own and starts a comment under hash_words.
  if (lex->colons && n) separate_colons(lex);
  if (lex->hash_words)
    for (int i = 0; i < lex->nwords; ++i)
      if (lex->words[i][0] == '#') {
        lex->nwords = i;
        break;
      }
  // The search starts at word 1 because a line whose first word begins with a semicolon was
  // already skipped by is_comment_line.
  if (lex->semi_comments)
    for (int i = 1; i < lex->nwords; ++i)
      if (lex->words[i][0] == ';') {
        lex->nwords = i;
        break;
      }
  lex->words_left = lex->nwords;
  lex->word_index = 0;
}

bool is_comment_line(YLEX *lex) {
  const char *p = lex->line->text;
  while (is_separator(static_cast<unsigned char>(*p))) ++p;
  return (lex->hash_lines && *p == '#') || (lex->semi_comments && *p == ';');
}

inline void consume_word(YLEX *lex) {
  // Both counts move together, so the words left still lie right after the current index;
  // fill_words reads a new line once words_left reaches 0.
  ++lex->word_index;
  --lex->words_left;
}

// Steps over the words whose text lies inside [from, to] of the line buffer.
void skip_words_within(YLEX *lex, const char *from, const char *to) {
  // std::less_equal is defined for pointers into different objects, which is needed because a word
  // may be the colon marker outside the line buffer.
  std::less_equal<const char *> le;
  while (lex->words_left > 1 && le(from, lex->words[lex->word_index + 1]) &&
         le(lex->words[lex->word_index + 1], to))
    consume_word(lex);
}

// A quoted string from the current word on; the separators that ended the
// words it spans become blanks.
int quoted_token(YLEX *lex) {
  char *start = lex->words[lex->word_index];
  char q = start[0];
  char *close = strchr(start + 1, q);
  // A colon word stands for a colon cut out of the line: the string ends before it.
  while (!close && lex->words_left > 1 && lex->words[lex->word_index + 1] != lex->colon_text) {
    char *w = lex->words[lex->word_index];
    // split_line put a NUL over only the first separator after a word, so one blank written there
    // joins the text up to the end of the next word. The search then continues from that point and
    // does not scan the string again.
    char *e = w + strlen(w);
    *e = ' ';
    consume_word(lex);
    close = strchr(e, q);
  }
  if (!close) {
    Ymessage_print2(YMSG_ERROR, "Ylex_yylex", "double quote mismatch on line:%d filename:%s\n",
                    lex->line_number, lex->filename ? lex->filename : "unknown");
    // Without a closing quote, the text gathered so far becomes the string, opening quote
    // included, and any further words of the line are dropped.
    long n = static_cast<long>(strlen(start));
    yytext = scratch(&lex->tokbuf, &lex->tokcap, n + 1);
    memcpy(yytext, start, n + 1);
    lex->words_left = 0;
    if (lex->string_count > 0) --lex->string_count;
    return string_token(lex, start, n, false);
  }
  // Matters when YLEX_KEEP_WORD has a string read a second time: for "a b" in quotes the blank is
  // already back in place, so the closing quote is found at once while the vector still lists the
  // second word, which has to be passed over here.
  skip_words_within(lex, start, close);
  long n = close - start + 1;
  yytext = scratch(&lex->tokbuf, &lex->tokcap, n + 1);
  memcpy(yytext, start, n);
  yytext[n] = '\0';
  // Text directly after the closing quote stays as the current word and is read as the next token.
  if (close[1])
    lex->words[lex->word_index] = close + 1;
  else
    consume_word(lex);
  if (lex->string_count > 0) --lex->string_count;
  return string_token(lex, start, n, false);
}

// Where the bracket styles cut a word: 0 the whole word is one token, -1 its
// first character is a bracket token, k > 0 its first k characters.
long cut_point(YLEX *lex, const char *w) {
  bool parens1 = lex->paren_mode == 1, parens2 = lex->paren_mode == 2, brackets = lex->brackets;
  // A one-character word is left whole, so a result of -1 means that text remains after the
  // bracket; the caller then moves the word on by one without making it empty.
  if (w[1]) {
    char c = w[0];
    if (((parens1 || parens2) && (c == '(' || c == ')')) || (brackets && (c == '[' || c == ']'))) return -1;
  }
  int pdepth = 0, bdepth = 0;
  // Mode 1 keeps balanced parentheses inside a word and cuts at a closing one without a partner:
  // "f(x))" gives 4, so "f(x)" and then ")". Mode 2 cuts at each parenthesis: "f(x)" becomes f, (,
  // x and ). Square brackets follow the mode 1 rule, so "a[3]" stays whole.
  for (const char *p = w; *p; ++p) {
    switch (*p) {
      case '(':
        if (parens2 && p > w) return p - w;
        ++pdepth;
        break;
      case ')':
        if (parens2 && p > w) return p - w;
        if (parens1 && pdepth == 0 && p > w) return p - w;
        --pdepth;
        break;
      case '[':
        ++bdepth;
        break;
      case ']':
        if (brackets && bdepth == 0 && p > w) return p - w;
        --bdepth;
        break;
      default:
        break;
    }
  }
  return 0;
}

// Here yytext is the line buffer itself, valid until the next line is read, while the value gets a
// separate copy.
int whole_line_token(YLEX *lex) {
  YDSTRING *ds = lex->line;
  long n = ds->length;
  if (n && ds->text[n - 1] == '\n') --n;
  ds->text[n] = '\0';
  yytext = ds->text;
  if (lex->string_count > 0) --lex->string_count;
  return string_token(lex, ds->text, n, false);
}

// Unpacks the style bits into fields that are tested for each word. Where bits conflict the first
// one tested wins: splitting parentheses over plain ones, and upper case over lower.
void set_style(YLEX *lex, int style) {
  lex->style = style;
  lex->no_numbers = (style & YLEX_NO_NUMBERS) != 0;
  lex->paren_mode = (style & YLEX_PARENS_SPLIT) ? 2 : (style & YLEX_PARENS) ? 1 : 0;
  lex->brackets = (style & YLEX_BRACKETS) != 0;
  bool dq = style & YLEX_DQUOTES, sq = style & YLEX_SQUOTES;
  lex->quotes = dq || sq;
  lex->quote1 = dq ? '"' : '\'';
  // With one quote style on, both fields hold the same character, so starts_quote can test the two
  // without asking which styles are set.
  lex->quote2 = sq ? '\'' : lex->quote1;
  lex->hash_lines = (style & YLEX_HASH_LINES) != 0;
  lex->hash_words = (style & YLEX_HASH_WORDS) != 0;
  lex->semi_comments = (style & YLEX_SEMI_COMMENTS) != 0;
  lex->c_comments = (style & YLEX_C_COMMENTS) != 0;
  lex->whole_line = (style & YLEX_WHOLE_LINE) != 0;
  lex->colons = (style & YLEX_COLONS) != 0;
  lex->string_case = (style & YLEX_STRING_UPPER) ? 3 : (style & YLEX_STRING_LOWER) ? 2
                   : (style & YLEX_STRING_ASIS1) ? 1 : 0;
  int lookup = (style & YLEX_LOOKUP_UPPER) ? 3 : (style & YLEX_LOOKUP_LOWER) ? 2
             : (style & YLEX_LOOKUP_NOCASE) ? 1 : 0;
  bool resort = (lookup == 1) != (lex->lookup_case == 1);
  lex->lookup_case = lookup;
  if (resort && lex->index) build_index(lex);  // case-insensitive lookup sorts otherwise
  if (style & YLEX_STRINGTABLE) {
    // The table outlives the style bit: string_token looks at the table and not at the style, so
    // strings that are not lent go on being added after a style without the bit.
    if (!lex->strings) lex->strings = Yhash_init_pointer(64);
  }
}

YLEX *new_lexer() {
  // Zeroed memory is relied on: it means no index, no deck, no filter, empty scratch buffers and
  // an input that the lexer does not own.
  auto *lex = static_cast<YLEX *>(Ymalloc_calloc(1, sizeof(YLEX)));
  lex->colon_text = kColon;
  lex->line = new_line_buffer();
  return lex;
}

}  // namespace

// ---- Creation and style ----------------------------------------------------

YLEX *_Ylex_init(YLEX *lex, YRESERVED *first, YRESERVED *last, int string_token, void *value,
                 int style, void *caller) {
  lex->first = first;
  lex->last = last;
  lex->string_token = string_token;
  lex->value = value;
  lex->caller = caller;
  lex->string_count = 0;
  lex->error = 0;
  // Dropping the old index first keeps set_style from sorting once for a mode change just before
  // build_index does it anyway. set_style has to come first, since build_index reads lookup_case.
  yfree(lex->index);
  lex->index = nullptr;
  set_style(lex, style);
  build_index(lex);
  int missing_integer = 0, missing_float = 0;
  lex->integer_token = token_of(lex, "INTEGER", &missing_integer);
  lex->float_token = token_of(lex, "FLOAT", &missing_float);
  if (missing_integer)
    Ymessage_print2(YMSG_ERROR, "Ylex_init", "Necessary token:%s not specified in reserved word table.\n", "INTEGER");
  if (missing_float)
    Ymessage_print2(YMSG_ERROR, "Ylex_init", "Necessary token:%s not specified in reserved word table.\n", "FLOAT");
  // A missing number token is reported but not fatal: the lexer is still returned, and Ylex_lookup
  // then gives numbers of that kind as strings.
  lex->error = missing_integer || missing_float;
  lex->lparen_token = token_of(lex, "(", nullptr);
  lex->rparen_token = token_of(lex, ")", nullptr);
  lex->lbracket_token = token_of(lex, "[", nullptr);
  lex->rbracket_token = token_of(lex, "]", nullptr);
  return lex;
}

YLEX *Ylex_init(void *input, int type, const char *filename, YRESERVED *first, YRESERVED *last,
                int string_token, void *value, int style, void *caller) {
  YLEX *lex;
  switch (type) {
    case YLEX_STREAM:
    case YLEX_MMAP:
    case YLEX_BUFFER:
      lex = new_lexer();
      lex->input_type = type;
      lex->filename = Ystrclone(filename);
      if (type == YLEX_STREAM) {
        lex->stream = static_cast<FILE *>(input);
      } else if (type == YLEX_MMAP) {
        lex->mmap = static_cast<YMMAP *>(input);
        if (lex->mmap) {
          lex->pos = lex->start = lex->mmap->addr;
          lex->end = lex->mmap->addr + lex->mmap->length;
        }
      } else if (input) {
        lex->pos = lex->start = static_cast<char *>(input);
        lex->end = lex->start + strlen(lex->start);
      }
      break;
    case YLEX_REINIT:
      lex = static_cast<YLEX *>(input);
      if (!lex) return nullptr;
      if (style & YLEX_KEEP_WORD) {
        // The last token's word is read again (a reader handing its lexer on).
        if (lex->last_word) {
          // last_index marks where the token began, so going back restores the words a quoted
          // string spanned: a string over words 0 and 1 left the index at 2, and back is 2. The
          // entry itself is put back too, because bracket and quote cutting move it forward.
          int back = lex->word_index - lex->last_index;
          lex->word_index = lex->last_index;
          lex->words_left += back;
          lex->words[lex->word_index] = lex->last_word;
        }
      }
      // Without YLEX_KEEP_LINE the rest of the line is dropped, including a word just put back, so
      // YLEX_KEEP_WORD has an effect only together with it.
      if (!(style & YLEX_KEEP_LINE)) {
        lex->line_number = 0;
        clear_words(lex);
      }
      if (filename && (!lex->filename || strcmp(filename, lex->filename))) {
        yfree(lex->filename);
        lex->filename = Ystrclone(filename);
      }
      break;
    default:
      Ymessage_print2(YMSG_ERROR, "Ylex_init", "Unknown input type. Please report.\n");
      return nullptr;
  }
  return _Ylex_init(lex, first, last, string_token, value, style & ~(YLEX_KEEP_WORD | YLEX_KEEP_LINE), caller);
}

// Returns the former style so that a caller can restore it. Quotes, brackets and case rules change
// with the next token, but words already split stay as they are, so colon and comment-word styles
// start with the next line.
int Ylex_style(YLEX *lex, int style) {
  int old = lex->style;
  set_style(lex, style);
  return old;
}

int Ylex_getstyle(YLEX *lex) { return lex->style; }

// Passing 0 only asks for the flags, which therefore cannot be set back to 0 here. They are used
// when Ylex_open_input opens a file.
int Ylex_openflags(YLEX *lex, int flags) {
  if (flags) lex->open_flags = flags;
  return lex->open_flags;
}

// The next n tokens skip the reserved-word lookup, so a keyword can be read as a plain string; a
// negative n only asks for the count.
int Ylex_genstring(YLEX *lex, int n) {
  if (n >= 0) lex->string_count = n;
  return lex->string_count;
}

YLEX_FILTERFUNC Ylex_filter_func(YLEX *lex, YLEX_FILTERFUNC func) {
  YLEX_FILTERFUNC old = lex->filter;
  lex->filter = func;
  return old;
}

// ---- Tokens ------------------------------------------------------------------

int Ylex_lookup(YLEX *lex, const char *word) {
  bool bypass = lex->string_count > 0;
  if (bypass) --lex->string_count;
  // Numbers are tried even while the lookup is bypassed: after Ylex_genstring(lex, 1) a keyword
  // comes back as a string, but 12 is still an integer and uses up the count.
  if (!lex->no_numbers && may_be_number(static_cast<unsigned char>(word[0]))) {
    int ival;
    double dval;
    switch (number_kind(word, &ival, &dval)) {
      case kInteger:
        if (!lex->integer_token) break;  // no INTEGER in the table: a string
        if (lex->value) memcpy(lex->value, &ival, sizeof ival);
        return lex->integer_token;
      case kFloat:
        if (!lex->float_token) break;
        if (lex->value) memcpy(lex->value, &dval, sizeof dval);
        return lex->float_token;
      case kNotNumber:
        break;
    }
  }
  long n = static_cast<long>(strlen(word));
  if (!bypass && lex->index_count) {
    const char *key = word;
    // Only the search key is folded; a word that is not found goes to string_token in its own
    // spelling. The loop runs to n inclusive to copy the ending NUL.
    if (lex->lookup_case >= 2) {
      char *f = scratch(&lex->foldbuf, &lex->foldcap, n + 1);
      for (long i = 0; i <= n; ++i) {
        unsigned char c = static_cast<unsigned char>(word[i]);
        f[i] = static_cast<char>(lex->lookup_case == 2 ? tolower(c) : toupper(c));
      }
      key = f;
    }
    // The words INTEGER and FLOAT only name the number tokens: as words
    // they are strings, never numbers without a value.
    YRESERVED *e = find_reserved(lex, key);
    if (e && e->token != lex->integer_token && e->token != lex->float_token) {
      set_value_ptr(lex, e->name);
      if (e->flags & YLEX_RESERVED_TOKEN) return e->token;
    }
  }
  return string_token(lex, word, n, true);
}

namespace {

enum { kEndOfInput, kWords, kWholeLine };

// Reads on until the current line has words (kWords), or a line is to be
// given whole (kWholeLine), or all input has ended (kEndOfInput).
int fill_words(YLEX *lex) {
  // A loop, because blank and comment lines leave words_left at 0 and simply lead to the next
  // line. In whole-line mode it stays 0 as well, so each call reads a new line.
  while (lex->words_left <= 0) {
    if (!next_line(lex, true)) return kEndOfInput;
    if (lex->words_left > 0) break;  // back on an including file's line
    if (is_comment_line(lex)) continue;
    if (lex->whole_line) return kWholeLine;
    split_line(lex);
  }
  return kWords;
}

}  // namespace

int Ylex_next_words(YLEX *lex) {
  // In whole-line mode nothing is read ahead, because a line fetched here would be replaced by the
  // one the next Ylex_yylex reads.
  if (lex->whole_line) return lex->words_left > 0;
  return fill_words(lex) == kWords;
}

int Ylex_yylex(YLEX *lex) {
  for (;;) {
    if (lex->words_left <= 0) {
      int got = fill_words(lex);
      if (got == kEndOfInput) {
        // Moving broken from 1 to 2 gives the parser the error token once; later calls return 0
        // like an ordinary end.
        if (lex->broken == 1) {
          lex->broken = 2;
          yytext = const_cast<char *>("");
          set_value_ptr(lex, "");
          return YLEX_ERROR_TOKEN;
        }
        yytext = nullptr;
        return 0;
      }
      if (got == kWholeLine) return whole_line_token(lex);
    }
    char *w = lex->words[lex->word_index];
    if (lex->c_comments) {
      if (lex->in_comment) {
        if (w[0] == '*' && w[1] == '/' && !w[2]) lex->in_comment = 0;
        consume_word(lex);
        continue;
      }
      if (w[0] == '/' && w[1] == '*' && !w[2]) {
        lex->in_comment = lex->line_number;  // for the message when it is not ended
        consume_word(lex);
        continue;
      }
    }
    lex->last_word = w;
    lex->last_index = lex->word_index;
    if (starts_quote(lex, w[0]) && w != lex->colon_text) return quoted_token(lex);
    if (lex->paren_mode || lex->brackets) {
      long cut = cut_point(lex, w);
      if (cut < 0) {
        lex->words[lex->word_index] = w + 1;
        return bracket_token(lex, w[0]);
      }
      if (cut > 0) {
        // The piece is copied out and not ended with a NUL in place, which would overwrite the
        // first character of the remainder and spoil the word for a later YLEX_KEEP_WORD.
        yytext = scratch(&lex->tokbuf, &lex->tokcap, cut + 1);
        memcpy(yytext, w, cut);
        yytext[cut] = '\0';
        lex->words[lex->word_index] = w + cut;
        return Ylex_lookup(lex, yytext);
      }
    }
    consume_word(lex);
    yytext = w;
    return Ylex_lookup(lex, w);
  }
}

long Ylex_records_left(YLEX *lex, long min_bytes) {
  // LONG_MAX stands for no known limit, which also applies while other files wait on the deck,
  // since their sizes are not counted.
  if (!lex || min_bytes < 1 || (lex->deck && Ydeck_size(lex->deck))) return LONG_MAX;
  long left;
  if (lex->input_type == YLEX_STREAM) {
    struct stat st;
    int fd = lex->stream ? fileno(lex->stream) : -1;
    long at = fd >= 0 ? ftell(lex->stream) : -1;
    if (at < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return LONG_MAX;
    left = static_cast<long>(st.st_size) - at;
  } else {
    if (!lex->pos || !lex->end) return LONG_MAX;
    left = lex->end - lex->pos;
  }
  // The current line is counted in full because some of its words may still be unread, so the
  // result leans high. With 600 bytes unread, a line of 40 and records of at least 8 bytes, it is
  // 80.
  if (lex->line) left += lex->line->length;
  return left / min_bytes;
}

// ---- Include files -------------------------------------------------------------

int Ylex_nested_file(YLEX *lex, const char *path, int flags) {
  if (lex->input_type == YLEX_BUFFER) {
    Ymessage_print2(YMSG_ERROR, "Ylex_nested_file", "Include file is not supported for buffer option\n");
    return 0;
  }
  // The deck holds files waiting their turn as well as those being included from, and both count
  // towards the limit. Going over it ends all reading through broken, unlike a file that cannot be
  // opened, which is just skipped.
  if (lex->deck && Ydeck_size(lex->deck) >= YLEX_INCLUDE_DEPTH) {
    Ymessage_print2(YMSG_ERROR, "Ylex_nested_file", "Include files nested deeper than %d: %s not included.\n",
                    YLEX_INCLUDE_DEPTH, path ? path : "");
    lex->broken = 1;
    return 0;
  }
  YLEX_INPUT *current = save_input(lex);
  start_input(lex, path);
  if (!path || !open_file(lex, path, (flags & 2) ? YFILE_REPORT : 0)) {
    Ymessage_print2(YMSG_ERROR, "Ylex_nested_file", "Could not open:%s.  Ignored\n", path ? path : "");
    // The half-made input is released before the saved one returns, so the including file goes on
    // as if nothing had been included.
    free_input_memory(lex);
    restore_input(lex, current);
    return 0;
  }
  // Bit 4 checks now that the file opens but does not keep it open while it waits; next_line opens
  // it again when reading gets there.
  if (flags & 4) {
    close_input(lex, true);
    lex->reopen = 1;
  }
  if (!lex->deck) lex->deck = Ydeck_init();
  // With bit 1 the new file is read at once and the current one waits on the deck. Without it the
  // roles are swapped: the new input is saved to the deck and the current one goes on.
  if (flags & 1) {
    Ydeck_push(lex->deck, current);
  } else {
    Ydeck_enqueue(lex->deck, save_input(lex));
    restore_input(lex, current);
  }
  return 1;
}

int Ylex_open_input(YLEX *lex) {
  lex->reopen = 0;
  if (!lex->filename || !open_file(lex, lex->filename, lex->open_flags)) {
    Ymessage_print2(YMSG_ERROR, "Ylex_open_input", "Could not open:%s.  Ignored\n",
                    lex->filename ? lex->filename : "");
    return 0;
  }
  return 1;
}

int Ylex_adjust_nested_file(YLEX *lex, const char *name, const char *including_path) {
  std::string file = name ? name : "";
  if (!file.empty() && file.front() == '"') file.erase(0, 1);
  if (!file.empty() && file.back() == '"') file.pop_back();
  std::string path = file;
  // A relative name is tried first in the directory from Ylog_adjust_full_path and otherwise
  // placed beside the including file: "c/d" included from "/a/b/top" becomes "/a/b/c/d". If the
  // including path has no slash, the name is used as it stands.
  if (!file.empty() && file[0] != '/') {
    char design_dir[8192];
    std::string candidate;
    if (Ylog_adjust_full_path(design_dir)) candidate = std::string(design_dir) + "/" + file;
    if (!candidate.empty() && Yfile_Z_exists(candidate.c_str())) {
      path = candidate;
    } else if (including_path) {
      std::string including = including_path;
      if (Yfile_is_link(including_path)) {
        // A linked file's neighbours are those of its target.
        if (const char *target = Yfile_slink(including_path)) {
          std::string t = target;
          // A relative link target counts from the link's own directory, so the link "/a/b/l" to
          // "../x/t" gives "/a/b/../x/t", whose directory is then used.
          if (t[0] == '/' || including.find('/') == std::string::npos)
            including = t;
          else
            including = including.substr(0, including.rfind('/') + 1) + t;
        }
      }
      size_t slash = including.rfind('/');
      if (slash != std::string::npos) path = including.substr(0, slash + 1) + file;
    }
  }
  return Ylex_nested_file(lex, path.c_str(), 1);
}

// ---- Line reading ------------------------------------------------------------------

YLEX *Ylex_get_next_line_init(FILE *stream, const char *filename) {
  YLEX *lex = new_lexer();
  lex->input_type = YLEX_STREAM;
  lex->stream = stream;
  lex->filename = Ystrclone(filename);
  return lex;
}

// The returned text is the lexer's line buffer and lasts until the next read. The vector given
// through words is not filled, only made large enough for the caller to split this line into it.
char *Ylex_get_next_line(YLEX *lex, char ***words) {
  clear_words(lex);
  if (!next_line(lex, false)) return nullptr;
  if (words) {
    ensure_words(&lex->words, &lex->word_capacity, lex->line->length / 2 + 2);
    *words = lex->words;
  }
  return lex->line->text;
}

char *Ylex_get_next_line(YLEX *lex, int *length) {
  char *line = Ylex_get_next_line(lex, static_cast<char ***>(nullptr));
  if (length) *length = line ? static_cast<int>(lex->line->length) : 0;
  return line;
}

void Ylex_rewind(YLEX *lex) {
  // Only the current input goes back to its start; files on the deck stay there. Clearing broken
  // lets an input that was stopped by an error be read again.
  if (lex->stream)
    rewind(lex->stream);
  else
    lex->pos = lex->start;
  lex->line_number = 0;
  lex->in_comment = 0;
  lex->broken = 0;
  clear_words(lex);
}

// ---- End -----------------------------------------------------------------------------

void Ylex_end(YLEX *lex, int flags) {
  // Bit 1 also closes the caller's inputs and bit 2 also frees the lexer. Without bit 2 the lexer
  // keeps its style, index and strings, and a later call can still close or free what was left.
  if (!lex) return;
  bool close_callers = flags & 1;
  close_input(lex, close_callers);
  if (lex->deck) {
    while (Ydeck_size(lex->deck)) {
      // Inputs are unwound one at a time: the current buffers are freed, the next saved input
      // takes their place, and its file is closed. The buffers of the last one are freed after the
      // loop.
      free_input_memory(lex);
      restore_input(lex, static_cast<YLEX_INPUT *>(Ydeck_pop(lex->deck)));
      close_input(lex, close_callers);
    }
  }
  if (close_callers) {
    if (lex->orig_stream) Yfile_close(lex->orig_stream);
    if (lex->orig_mmap) Ymmap_close(lex->orig_mmap);
    lex->orig_stream = nullptr;
    lex->orig_mmap = nullptr;
  }
  yfree(lex->words);
  yfree(lex->words2);
  lex->words = lex->words2 = nullptr;
  lex->word_capacity = lex->words2_capacity = 0;
  clear_words(lex);
  if (!(flags & 2)) return;
  free_line_buffer(lex->line);
  yfree(lex->filename);
  if (lex->deck) Ydeck_free(lex->deck);
  if (lex->strings) {
    // The strings go before the table that lists them, so a token text that must outlive the lexer
    // has to be taken out with Ylex_removefrom_stringtable first.
    Ylex_empty_stringtable(lex);
    Yhash_free(lex->strings);
  }
  yfree(lex->index);
  yfree(lex->bucket);
  yfree(lex->tokbuf);
  yfree(lex->foldbuf);
  yfree(lex->lentbuf);
  yfree(lex);
}

// ---- String table ------------------------------------------------------------------

void Ylex_addto_stringtable(YLEX *lex, char *text) {
  if (lex->strings && text) Yhash_insert(lex->strings, text, text);
}

void Ylex_removefrom_stringtable(YLEX *lex, char *text) {
  // The text is not freed: from here on it belongs to the caller.
  if (lex->strings && text) Yhash_delete(lex->strings, text);
}

void Ylex_freefrom_stringtable(YLEX *lex, char *text) {
  if (!lex->strings || !text) return;
  // The text is freed only if the table held it, so a pointer that was already removed is left
  // alone.
  if (Yhash_delete(lex->strings, text)) yfree(text);
}

void Ylex_empty_stringtable(YLEX *lex) {
  if (lex->strings) Yhash_empty(lex->strings, Ymalloc_free);
}

int Ylex_exceeds_stringtable(YLEX *lex, long n) {
  // Without a string table the answer is 0, whatever n is.
  return lex->strings && Yhash_get_size(lex->strings) > n;
}
