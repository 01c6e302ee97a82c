// The translator's settings with their start values.
#include "shell.h"

// One shared definition of each process-wide setting. The pointers start null, and of the plain
// int settings only subchipG, wait_loopG and exit_on_errorG start at 1; code that reads a pointer
// before it is set finds null.
unsigned int bmodeG = BMODE_START;
unsigned int umodeG = UMODE_START;
int input_formatG = 0;
int check_portsG = 0;
int subchipG = 1;
int compactG = 0;
double stairstepG = -1.0;
char *index_formatG = nullptr;
char *cktNameG = nullptr;
Tcl_Interp *interpreterG = nullptr;
int wait_loopG = 1;
int exit_on_errorG = 1;
int exit_on_incompleteG = 0;
int error_log_windowG = 0;
int backwards_compatG = 0;
int tty_modeG = 0;
int graphics_startedG = 0;
int kiboeditG = 0;
char *inst_filter_funcG = nullptr;
int key_caseG = 0;
int str_caseG = 0;
int script_argcG = 0;
char **script_argvG = nullptr;
YRBTREE *par_treeG = nullptr;
YHASH *dummy_cellsG = nullptr;
FILE *command_logG = nullptr;
