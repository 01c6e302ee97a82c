// The settings with their defaults.
#include "settings.h"

// Defines the process-wide variables declared in settings.h; an entry without an initializer
// starts as zero, null or empty because it has static storage.
const char *cktNameG;
const char *icdirG;
std::string flow_dirG;
std::string flow_filenameG;
int flow_typeG;
int graphicsG = 1;
int graphicsErrorsG;
int autoflowG = 1;
int exit_on_errorG;
int exit_waitG = 1;
int compressG;
unsigned long randomSeedG;
int debugG;
int tcl_stdinG;
int interfaceG;
const char *startG;
std::set<std::string> last_programsG;
std::set<std::string> mandatory_pgmsG;
int problemsG;
std::vector<std::string> script_argsG;
int decision_timeoutG = 3600;
