// Dynamic strings: inline until the text outgrows the 200-byte buffer.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "ymalloc.h"
#include "ystring.h"

namespace {

// Moves the text (length bytes and the terminator) to a heap buffer of the
// given capacity and frees a former heap buffer.
void move_to_heap(YDSTRING *ds, long capacity) {
  char *text = (char *)Ymalloc_malloc(capacity);
  memcpy(text, ds->text, (size_t)ds->length);
  text[ds->length] = '\0';
  if (ds->text != ds->buffer) Ymalloc_free(ds->text);
  ds->text = text;
  ds->capacity = capacity;
}

// Room for n more bytes and the terminator.
void reserve(YDSTRING *ds, long n) {
  if (ds->length + n >= ds->capacity) move_to_heap(ds, 2 * (ds->length + n));
}

}  // namespace

void Ymessage_dstring_init(YDSTRING *ds) {
  if (!ds) return;
  ds->text = ds->buffer;
  ds->length = 0;
  ds->capacity = YDSTRING_INLINE;
  ds->buffer[0] = '\0';
}

char *Ymessage_dstring_append(YDSTRING *ds, const char *text, long length) {
  if (!ds) return nullptr;
  if (!text) return ds->text;
  if (length < 0) length = (long)strlen(text);
  // The text may lie inside the string itself, whose buffer may move.
  auto offset = (uintptr_t)text - (uintptr_t)ds->text;
  bool inside = offset < (uintptr_t)ds->capacity;
  reserve(ds, length);
  if (inside) text = ds->text + offset;
  memmove(ds->text + ds->length, text, (size_t)length);
  ds->length += length;
  ds->text[ds->length] = '\0';
  return ds->text;
}

char *Ymessage_dstring_setlength(YDSTRING *ds, long length) {
  if (!ds) return nullptr;
  if (length < 0) length = 0;
  if (length >= ds->capacity) move_to_heap(ds, length + 1);
  ds->length = length;
  ds->text[length] = '\0';
  return ds->text;
}

// Sized from the exact formatted length, so no argument can write past the end.
char *Ymessage_dstring_print(YDSTRING *ds, const char *format, ...) {
  if (!ds || !format) return nullptr;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    reserve(ds, n);
    vsnprintf(ds->text + ds->length, (size_t)n + 1, format, again);
    ds->length += n;
  }
  va_end(again);
  return ds->text;
}

void Ymessage_dstring_free(YDSTRING *ds) {
  if (!ds) return;
  if (ds->text != ds->buffer) Ymalloc_free(ds->text);
  Ymessage_dstring_init(ds);
}
