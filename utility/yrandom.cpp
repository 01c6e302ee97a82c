// The "minimal standard" multiplicative congruential generator of Park and
// Miller (Communications of the ACM, 1988): x' = 16807 x mod (2^31 - 1).
// Its period is 2^31 - 2; from seed 1 the 10000th value is 1043618065.
#include "yrandom.h"

#include <cstdint>

namespace {
constexpr std::uint64_t MODULUS = 2147483647u;  // 2^31 - 1, a prime
constexpr std::uint64_t MULTIPLIER = 16807u;    // 7^5, a primitive root of the modulus
std::uint64_t random_stateG = 1;
}  // namespace

unsigned int Yrandom_seed() { return static_cast<unsigned int>(random_stateG); }

void Yset_random_seed(unsigned int seed) {
  random_stateG = seed % MODULUS;
  if (random_stateG == 0) random_stateG = 1;
}

int Yacm_random() {
  random_stateG = random_stateG * MULTIPLIER % MODULUS;
  return static_cast<int>(random_stateG);
}
