// The string scrambler.
#include "ymangle.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The alphabet is '0'..'o': value v is written as OFFSET + v, except 0,
// written as OFFSET + 64.  The backslash inside that range is written as
// SUBSTITUTE, which lies above it.
constexpr int OFFSET = 0x2f;
constexpr char SUBSTITUTE = '~';

// Value 0 becomes 'o', 1 becomes '0' and 63 becomes 'n'. Value 45 would land on the backslash
// (0x2f + 45 = 0x5c), so it comes out as '~'.
char to_char(unsigned value) {
  const char c = static_cast<char>(OFFSET + (value == 0 ? 64 : value));
  return c == '\\' ? SUBSTITUTE : c;
}

// The mask folds 'o' (0x6f - 0x2f = 64) back to 0. Characters outside the alphabet are not
// rejected; they too yield a value from 0 to 63.
unsigned from_char(char c) {
  if (c == SUBSTITUTE) c = '\\';
  return static_cast<unsigned>(static_cast<unsigned char>(c) - OFFSET) & 63u;
}

// The key byte for position i; an empty key changes nothing.
unsigned char key_byte(const char *key, size_t key_length, long i) {
  // Testing the length first keeps a null or empty key from being indexed or used as a divisor.
  return key_length ? static_cast<unsigned char>(key[i % static_cast<long>(key_length)]) : 0;
}

}  // namespace

char *Ymangle_xor(const char *text, long count, const char *key, char *buffer) {
  const size_t key_length = key ? std::strlen(key) : 0;
  // A zero byte results wherever text and key agree, so the length must be carried separately, as
  // Ymangle_enc does with n.
  for (long i = 0; i < count; ++i) buffer[i] = static_cast<char>(text[i] ^ key_byte(key, key_length, i));
  buffer[count] = '\0';
  return buffer;
}

char *Ymangle_encode64(const unsigned char *bytes, long count, char *buffer) {
  char *out = buffer;
  long i = 0;
  for (; i + 3 <= count; i += 3) {
    const unsigned a = bytes[i], b = bytes[i + 1], c = bytes[i + 2];
    *out++ = to_char(a >> 2);
    *out++ = to_char(((a & 0x3) << 4) | (b >> 4));
    *out++ = to_char(((b & 0xf) << 2) | (c >> 6));
    *out++ = to_char(c & 0x3f);
  }
  if (count - i == 2) {
    const unsigned a = bytes[i], b = bytes[i + 1];
    *out++ = to_char(a >> 2);
    *out++ = to_char(((a & 0x3) << 4) | (b >> 4));
    *out++ = to_char((b & 0xf) << 2);
  } else if (count - i == 1) {
    const unsigned a = bytes[i];
    *out++ = to_char(a >> 2);
    *out++ = to_char((a & 0x3) << 4);
  }
  *out = '\0';
  return buffer;
}

unsigned char *Ymangle_decode64(const char *text, unsigned char *buffer, long *count) {
  *count = 0;
  long n = text ? static_cast<long>(std::strlen(text)) : 0;
  if (n == 0) return nullptr;
  // The encoder never leaves a remainder of 1, since one character holds only six bits. Dropping
  // the stray character keeps text[i + 1] inside the text in every round.
  if (n % 4 == 1) {
    std::fputs("We got an error\n", stderr);
    --n;
  }
  unsigned char *out = buffer;
  for (long i = 0; i < n; i += 4) {
    const long left = n - i;
    const unsigned a = from_char(text[i]), b = from_char(text[i + 1]);
    *out++ = static_cast<unsigned char>((a << 2) | (b >> 4));
    // Two characters left carry one byte: 16 and 16 gave (16 << 2) | (16 >> 4) = 0x41.
    if (left < 3) break;
    const unsigned c = from_char(text[i + 2]);
    *out++ = static_cast<unsigned char>(((b & 0xf) << 4) | (c >> 2));
    if (left < 4) break;
    const unsigned d = from_char(text[i + 3]);
    *out++ = static_cast<unsigned char>(((c & 0x3) << 6) | d);
  }
  *count = out - buffer;
  return buffer;
}

char *Ymangle_xor_unescape(const unsigned char *bytes, long count, const char *key, char *buffer) {
  const size_t key_length = key ? std::strlen(key) : 0;
  char *out = buffer;
  bool escape = false;
  for (long i = 0; i < count; ++i) {
    // The key follows the input position i, not the output position, because escapes make the
    // output shorter than the input.
    const char c = static_cast<char>(bytes[i] ^ key_byte(key, key_length, i));
    if (!escape) {
      if (c == '\\')
        escape = true;
      else
        *out++ = c;
      continue;
    }
    escape = false;
    switch (c) {
      case '0': *out++ = '\0'; break;
      case '\\': *out++ = '\\'; break;
      case 'b': *out++ = '\b'; break;
      case 'f': *out++ = '\f'; break;
      case 'n': *out++ = '\n'; break;
      case 'r': *out++ = '\r'; break;
      case 't': *out++ = '\t'; break;
      default: break;  // an unknown escape produces nothing
    }
  }
  *out = '\0';
  return buffer;
}

char *Ymangle_enc(const char *text, char *output, const char *key) {
  const long n = static_cast<long>(std::strlen(text));
  std::string mixed(static_cast<size_t>(n) + 1, '\0');
  Ymangle_xor(text, n, key, mixed.data());
  return Ymangle_encode64(reinterpret_cast<const unsigned char *>(mixed.data()), n, output);
}

char *Ymangle_dec(const char *text, char *output, const char *key) {
  std::string bytes(std::strlen(text) + 1, '\0');
  long count = 0;
  // For an empty text count stays 0 and the null answer is ignored, so output becomes an empty
  // string.
  Ymangle_decode64(text, reinterpret_cast<unsigned char *>(bytes.data()), &count);
  return Ymangle_xor_unescape(reinterpret_cast<const unsigned char *>(bytes.data()), count, key, output);
}
