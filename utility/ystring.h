// String routines: heap copies, the in-place word splitter of the line
// readers, quote and blank stripping, case conversion and case-insensitive
// comparison, searching, plain decimals, option-descriptor words, a column
// printer, and the dynamic string YDSTRING.
#pragma once
#include <cstdio>

// Copies and splitting.  Heap texts come from Ymalloc_malloc and are freed
// with Ymalloc_free.
char *Ystrclone(const char *text);  // null for a null or empty text
char *Ystrnclone(const char *text, long n);
char *Ystrtok(char *text, const char *delimiters);  // static position, like strtok
// Splits the buffer in place into words, stored in the vector followed by a
// null entry.  Without a vector a shared static one is used (overwritten by
// the next such call).  A caller's vector holds at most capacity - 1 words
// when capacity is given; with 0 it must have room for every word.
char **Ystrparser2(char *buffer, const char *delimiters, char **vector, int *count,
                   long capacity = 0);
char *Ystrjoin(const char *const *vector, const char *separator);

// Stripping and trimming, in place.
char *Ystr_remove_dquotes(char *buffer);
char *Ystr_remove_squotes(char *buffer);
char *Ystr_remove_char(char *buffer, int quote);
char *Yremove_lblanks(const char *text);  // after leading blanks and tabs
char *Ystrltrim(char *buffer, const char *set = nullptr);  // set null: white space
char *Ystrrtrim(char *buffer, const char *set = nullptr);
char *Ystrtrim(char *buffer, const char *set = nullptr);

// Case (POSIX classification; bytes above 127 are left alone).
char *Ystrucpy(char *destination, const char *source);
char *Ystrlcpy(char *destination, const char *source);
char *Ystrupr(char *text);
char *Ystrlwr(char *text);
int Ystricmp(const char *a, const char *b);
int Ystrnicmp(const char *a, const char *b, long n);

// Searching; null or empty arguments find nothing.
char *Ystrsub(const char *text, const char *pattern);
char *Ystrlsub(const char *text, const char *pattern);
char *Ystrisub(const char *text, const char *pattern);
char *Ystrpbrk(const char *text, const char *set);
long Ystrspn(const char *text, const char *set);
long Ystrcspn(const char *text, const char *set);
char *Ystr_basename(const char *path);
int Ystr_isa_integer(const char *text);

// The end of the [-]digits[.digits] of at most 15 digits in all that w
// begins with, its value in *value; null when w begins with none, or with
// more digits.  It reads at most 18 bytes.  The digits as an integer and the
// power of ten to divide by are exact doubles, so their quotient is the
// correctly rounded value, as strtod gives it.
inline const char *Ystr_decimal_end(const char *w, double *value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char *p = w;
  const bool negative = *p == '-';
  if (negative) ++p;
  long long digits = 0;
  int count = 0, fraction = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (++count > 15) return nullptr;
    digits = digits * 10 + (*p - '0');
  }
  if (*p == '.')
    for (++p; *p >= '0' && *p <= '9'; ++p, ++fraction) {
      if (++count > 15) return nullptr;
      digits = digits * 10 + (*p - '0');
    }
  if (count == 0) return nullptr;
  double d = fraction ? (double)digits / kPowers[fraction] : (double)digits;
  *value = negative ? -d : d;
  return p;
}

// Option-descriptor words: a first word that is key=value or a name with
// capital letters, followed by the help text.  The buffers must hold the
// first word.
long Ystr_wordlen(const char *text);
char *Ystr_word_value(const char *text, char *buffer);
char *Ystr_word_key(const char *text, char *buffer);
int Ystr_word_match(const char *typed, const char *descriptor);  // 0 on a match
char *Ystr_word_rest(const char *text, long *length);

// Indent, a label in its column, then the text word-wrapped to the width.
// The length of the first line when `text`, longer than `room`, is broken at
// white space: the line ends at the last word that fits; a word longer than
// the room is cut at the room.  White space after the line belongs to no line.
long Ystr_wrap_cut(const char *text, long room);
void Ystr_print_column(FILE *stream, int width, int indent, const char *label,
                       int label_width, const char *text, long length);

// Dynamic strings: the text lives in the inline buffer until it outgrows it,
// then on the heap; it is always terminated.  Not copyable: the text pointer
// may point into the object itself.
constexpr long YDSTRING_INLINE = 200;
struct YDSTRING {
  char *text = buffer;
  long length = 0;
  long capacity = YDSTRING_INLINE;
  char buffer[YDSTRING_INLINE] = "";

  YDSTRING() = default;
  YDSTRING(const YDSTRING &) = delete;
  YDSTRING &operator=(const YDSTRING &) = delete;
};

void Ymessage_dstring_init(YDSTRING *string);
char *Ymessage_dstring_append(YDSTRING *string, const char *text, long length);
char *Ymessage_dstring_setlength(YDSTRING *string, long length);
char *Ymessage_dstring_print(YDSTRING *string, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void Ymessage_dstring_free(YDSTRING *string);
