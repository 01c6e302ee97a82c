// The translator's mode words, design name and database hook table, which
// its start-up sets up and its commands change.
#include "physical.h"

unsigned int bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS;
unsigned int umodeG = 0;
char *cktNameG = nullptr;

namespace {
YSTRUCTURE_FUNCS translator_hooksS;
}

YSTRUCTURE_FUNCS *init_functionG = &translator_hooksS;
