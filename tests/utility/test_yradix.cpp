/*
 * Checks a radix sort of string keys that each carry a number in a prefix before the text. One
 * helper builds a key in a scratch buffer and clones it; another sorts keys numbered by input
 * position and answers those numbers in sorted order, so a single comparison shows both byte order
 * and stability. The clones belong to the tests, which return them through Ymalloc_free.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"
#include "yradix.h"

namespace {

char *make_key(long number, const std::string &text) {
  // Room for the prefix, the text and the closing NUL: "LRM" needs YRADIX_PREFIX + 4 bytes. The
  // vector dies on return, so the caller gets a clone and must free it.
  std::vector<char> buffer(YRADIX_PREFIX + text.size() + 1);
  std::strcpy(Yradix_prefix(buffer.data(), number), text.c_str());
  return Yradix_pref_clone(buffer.data());
}

// Sorts the texts as keys numbered by position; answers the numbers in sorted order.
std::vector<long> sorted_numbers(const std::vector<std::string> &texts) {
  std::vector<char *> keys;
  for (size_t i = 0; i < texts.size(); i++) keys.push_back(make_key(long(i), texts[i]));
  Yradixsort_pref(keys.data(), long(keys.size()));
  std::vector<long> out;
  for (char *k : keys) {
    EXPECT_EQ(Yradix_text(k), texts[size_t(Yradix_number(k))]);  // text and number travel together
    out.push_back(Yradix_number(k));
    Ymalloc_free(k);
  }
  return out;
}

TEST(Radix, KeysCarryTheirNumber) {
  const long numbers[] = {0, 1, -1, 1234567890123L, -98765};
  for (long n : numbers) {
    char *k = make_key(n, "LRM");
    EXPECT_EQ(Yradix_number(k), n);
    EXPECT_STREQ(Yradix_text(k), "LRM");
    Ymalloc_free(k);
  }
  EXPECT_EQ(Yradix_pref_clone(nullptr), nullptr);
  EXPECT_EQ(Yradix_number(nullptr), 0);
}

TEST(Radix, ByteOrderStableAgainstStableSort) {
  struct Case {
    std::vector<std::string> texts;
    std::vector<long> order;
  } cases[] = {
      {{}, {}},
      {{"b"}, {0}},
      {{"b", "a", "ab", "", "a"}, {3, 1, 4, 2, 0}},  // shorter first, equal texts keep order
      {{"R\xe9", "R~", "Ra"}, {2, 1, 0}},           // bytes compare as unsigned
      {{"LLM", "M", "LLL", "LL"}, {3, 2, 0, 1}},
  };
  for (const Case &c : cases) EXPECT_EQ(sorted_numbers(c.texts), c.order);

  // Many keys of the caller's form (letters, then "%10d" fields), with repeats,
  // against std::stable_sort of the same texts.
  std::mt19937 gen(42);
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; i++) {
    std::string t;
    for (int l = int(gen() % 4); l > 0; l--) t += "LRM"[gen() % 3];
    char field[32];
    // A text without letters has only 50 * 5 = 250 forms, and about a quarter of the 3000 keys
    // have none, so equal texts are certain to occur.
    std::snprintf(field, sizeof field, "%10d%10d", int(gen() % 50), int(gen() % 5));
    texts.push_back(t + field);
  }
  std::vector<long> expect(texts.size());
  for (size_t i = 0; i < expect.size(); i++) expect[i] = long(i);
  // The numbers start in input order, so a stable sort by text leaves equal texts in rising
  // number, which is what the keys must show.
  std::stable_sort(expect.begin(), expect.end(), [&](long a, long b) {
    return std::strcmp(texts[size_t(a)].c_str(), texts[size_t(b)].c_str()) < 0;
  });
  EXPECT_EQ(sorted_numbers(texts), expect);
}

TEST(Radix, MissingKeyLeavesTheVectorAlone) {
  char *a = make_key(1, "b");
  char *b = make_key(2, "a");
  char *keys[] = {a, nullptr, b};
  // Only the difference is checked, so errors counted earlier do not matter.
  const int errors = Ymessage_get_errorcount();
  Yradixsort_pref(keys, 3);
  EXPECT_EQ(Ymessage_get_errorcount(), errors + 1);
  EXPECT_EQ(keys[0], a);
  EXPECT_EQ(keys[2], b);
  Yradixsort_pref(nullptr, 5);
  Ymalloc_free(a);
  Ymalloc_free(b);
}

}  // namespace
