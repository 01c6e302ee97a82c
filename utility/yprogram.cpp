// PROVISIONAL: minimal stand-in until the program life cycle lands.
#include "yprogram.h"

#include <cstdlib>

void Yprogram_exit(int code) { exit(code & ~0x400); }
