// A reversible scrambler for short texts: a text XORed with a key and
// written in 64 printable characters that never include a backslash, so the
// scrambled form can stand in parameter files, scripts and command lines.
#pragma once

// Buffer sizes a caller needs: a scrambled form of n text bytes, and the
// plain text of a scrambled form of n characters (terminator included).
inline long Ymangle_enc_size(long n) { return 4 * ((n + 2) / 3) + 1; }
inline long Ymangle_dec_size(long n) { return n + 1; }

// text XOR key, then the printable encoding, into output; answers output.
char *Ymangle_enc(const char *text, char *output, const char *key);
// The printable decoding, then XOR with the key and backslash escapes.
char *Ymangle_dec(const char *text, char *output, const char *key);

// Each byte of text[0..count) XOR the next key byte (cyclic), terminated.
char *Ymangle_xor(const char *text, long count, const char *key, char *buffer);
// Four characters per three bytes, terminated.
char *Ymangle_encode64(const unsigned char *bytes, long count, char *buffer);
// The inverse of Ymangle_encode64; null for an empty text.  count gets the
// number of bytes produced.
unsigned char *Ymangle_decode64(const char *text, unsigned char *buffer, long *count);
// XOR with the key, then the escapes \0 \\ \b \f \n \r \t; terminated.
char *Ymangle_xor_unescape(const unsigned char *bytes, long count, const char *key, char *buffer);
