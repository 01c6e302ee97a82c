/*
 * Exercises the text scrambler in both directions. Two helpers size a buffer, run one direction
 * and hand back a string, so a round trip is a single expression; the 64-character coding
 * underneath is also called directly on raw bytes. Decoding does more than undo encoding: it
 * interprets backslash escapes as well, so a plain text with backslashes does not come back
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"
#include "ymangle.h"

namespace {

// The buffer comes from the size function for this text length; returning through c_str() drops
// everything from the first NUL on, so size() counts only the scrambled characters.
std::string encode(const std::string &text, const char *key) {
  std::string out(Ymangle_enc_size(static_cast<long>(text.size())), '\0');
  Ymangle_enc(text.c_str(), out.data(), key);
  return out.c_str();
}

std::string decode(const std::string &text, const char *key) {
  std::string out(Ymangle_dec_size(static_cast<long>(text.size())), '\0');
  Ymangle_dec(text.c_str(), out.data(), key);
  return out.c_str();
}

// Every byte but NUL and the backslash (which starts an escape in the plain text).
std::string binary_bytes() {
  std::string s;
  for (int c = 1; c < 256; ++c)
    if (c != '\\') s += static_cast<char>(c);
  return s;
}

std::string long_text() {
  std::string s;
  // Runs through 26 capitals, then 26 small letters, repeating every 52: i = 27 gives 'A' + 1 + 32
  // = 'b'.
  for (int i = 0; i < 5000; ++i) s += static_cast<char>('A' + i % 26 + (i / 26 % 2) * 32);
  return s;
}

TEST(Ymangle, RoundTripsEveryTextUnderEveryKeyWithoutBackslash) {
  const std::vector<std::string> texts = {"", "a", "ab", "abc", "abcd", "hello world", binary_bytes(), long_text()};
  const std::vector<const char *> keys = {"k", "tulip_marvine", "\x7f\x80\xff key with high bytes", "\\\\\\"};
  for (const char *key : keys)
    for (const std::string &text : texts) {
      const std::string scrambled = encode(text, key);
      EXPECT_EQ(scrambled.find('\\'), std::string::npos) << "key " << key;
      EXPECT_EQ(decode(scrambled, key), text) << "key " << key << " length " << text.size();
    }
}

TEST(Ymangle, ScrambledLengthIsFourThirdsRoundedUp) {
  EXPECT_EQ(encode("x", "k").size(), 2u);
  EXPECT_EQ(encode("xy", "k").size(), 3u);
  EXPECT_EQ(encode("xyz", "k").size(), 4u);
  // Four bytes are 32 bits, and five characters would hold only 30.
  EXPECT_EQ(encode("xyzw", "k").size(), 6u);
}

TEST(Ymangle, EveryOneOfTheSixtyFourValuesIsPrintableAndDecodesBack) {
  // Three bytes per group cover all 6-bit values across these inputs.
  std::vector<unsigned char> bytes;
  for (int v = 0; v < 64; ++v) {
    // With v = 1 the group is 4, 0, 1, which read from the high bit down splits into 1, 0, 0, 1,
    // so each v stands in the first and last place.
    bytes.push_back(static_cast<unsigned char>(v << 2));
    bytes.push_back(0);
    bytes.push_back(static_cast<unsigned char>(v));
  }
  std::string text(Ymangle_enc_size(static_cast<long>(bytes.size())), '\0');
  Ymangle_encode64(bytes.data(), static_cast<long>(bytes.size()), text.data());
  for (char c : std::string(text.c_str())) {
    EXPECT_TRUE(c > ' ' && c < 0x7f) << static_cast<int>(c);
    EXPECT_NE(c, '\\');
  }
  std::vector<unsigned char> back(text.size());
  long count = 0;
  ASSERT_NE(Ymangle_decode64(text.c_str(), back.data(), &count), nullptr);
  ASSERT_EQ(count, static_cast<long>(bytes.size()));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
}

TEST(Ymangle, EmptyAndInvalidScrambledTexts) {
  unsigned char buffer[16];
  // Starts nonzero so that the 0 below proves the call stores a count even when it answers null.
  long count = 7;
  EXPECT_EQ(Ymangle_decode64("", buffer, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(decode("", "k"), "");

  // One character over a whole group: reported, and the character ignored.
  const std::string scrambled = encode("abc", "k");
  std::string plain;
  const std::string err = ztest::stderr_of([&] { plain = decode(scrambled + "5", "k"); });
  EXPECT_EQ(err, "We got an error\n");
  EXPECT_EQ(plain, "abc");
}

TEST(Ymangle, BackslashSequencesOfThePlainTextAreInterpretedOnDecoding) {
  EXPECT_EQ(decode(encode("a\\nb\\tc\\\\d", "k"), "k"), "a\nb\tc\\d");
  EXPECT_EQ(decode(encode("x\\qy", "k"), "k"), "xy");  // an unknown escape produces nothing
  EXPECT_EQ(decode(encode("stop\\0here", "k"), "k"), "stop");
}

}  // namespace
