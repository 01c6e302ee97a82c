// The table of the foreign-format workers.  Each format plugs its functions
// in here, in its slot; a null slot makes its commands report the worker as
// not built.
#include "foreign_workers.h"

#include "physical.h"

ForeignWorkers foreign_workersG = {
    // physical exchange
    .Start_Scale = Start_Scale,
    .read_lef = read_lef,
    .write_lef = write_lef,
    .read_def = read_def,
    .write_def = write_def,
};

YHASH *apr_stopG = nullptr;
YHASH *apr_model_stopG = nullptr;
int foreign_ignore_failuresG = 0;
