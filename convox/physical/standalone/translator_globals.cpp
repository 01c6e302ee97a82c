// The translator's mode words, design name and database hook table, which
// convox's start-up defines.  Tests and benchmarks that link the readers
// without the program get them here, with the start values the readers expect.
#include <tcl.h>

#include "physical.h"

unsigned int bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS;
unsigned int umodeG = 0;
char *cktNameG = nullptr;

namespace {
YSTRUCTURE_FUNCS translator_hooksS;
}

YSTRUCTURE_FUNCS *init_functionG = &translator_hooksS;

// No interpreter, so no user filter: every instance is written.
int eval_filter_func(YINST *) { return 1; }

// What the Verilog reader and flattener read of the translator's shell: no
// interpreter (no name filter), no flattening stops, the default vector format.
Tcl_Interp *interpreterG = nullptr;
YHASH *dummy_cellsG = nullptr;
char *index_formatG = nullptr;
// No iccase setting: names keep the case they are written in.
char *check_case(char *text, int) { return text; }
int key_caseG = 0;
int str_caseG = 0;
YHASH *apr_stopG = nullptr;
YHASH *apr_model_stopG = nullptr;
// No icpin_type table: labels name pins of no particular type.
int pin_label_type(const char *) { return 0; }
