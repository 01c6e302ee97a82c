// The library's single pseudo-random generator.  Every program draws from
// this one sequence, so a run is repeated exactly by setting the same seed.
#pragma once

// The generator's current state: Yset_random_seed(Yrandom_seed()) continues
// the sequence from here.  Before any seeding it is 1.
unsigned int Yrandom_seed();

// Restarts the sequence.  Seeds are taken modulo 2^31 - 1; one that comes
// out 0 (which would stick at 0) is taken as 1.
void Yset_random_seed(unsigned int seed);

// The next number of the sequence, in 1 .. 2^31 - 2.
int Yacm_random();
