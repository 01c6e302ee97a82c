// Radix sort of text keys that carry a number.  A key is a block that holds a
// number in a fixed prefix followed by a text ending in '\0'; the sort orders
// keys by their texts alone, so that after it the numbers tell which record
// each key stood for (callers put a record's index there).
#pragma once

// Bytes of the number prefix (a long; on 64-bit builds 8 bytes).
constexpr int YRADIX_PREFIX = static_cast<int>(sizeof(long));

// Writes the number into the prefix at the start of buffer, which must hold
// YRADIX_PREFIX bytes more than the text; answers where the text goes.
char *Yradix_prefix(char *buffer, long number);

// A heap copy of a key, prefix and text, released with Ymalloc_free (none
// for none).
char *Yradix_pref_clone(const char *key);

// The number a key carries (0 for none).
long Yradix_number(const char *key);

// The text of a key.
inline const char *Yradix_text(const char *key) { return key + YRADIX_PREFIX; }

// Sorts count keys from keys[0] (pass &v[1] for a 1-based vector) in
// ascending byte order of their texts (bytes as unsigned, a text before its
// longer continuations); keys with equal texts keep their order.  A missing
// (null) key gives an error message and leaves the vector as it is.
void Yradixsort_pref(char **keys, long count);
