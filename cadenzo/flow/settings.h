// The flow manager's process-wide settings: set once at start-up from the
// command line and the environment, read by every area of the program.
#pragma once
#include <set>
#include <string>
#include <vector>

// Design types, as the statistics file and a flow file's flowtype give them.
enum {
  FLOW_TYPE_NONE = 0,
  FLOW_TYPE_MIXED = 1,
  FLOW_TYPE_STANDARD = 2,
  FLOW_TYPE_MACRO = 3,
};

extern const char *cktNameG;      // the design name
extern const char *icdirG;        // the install root
extern std::string flow_dirG;     // the flow directory (empty: not known yet)
extern std::string flow_filenameG; // the flow file that was loaded (empty: none)
extern int flow_typeG;            // the loaded flow file's flowtype
extern int graphicsG;             // the window is in use
extern int graphicsErrorsG;       // open the window when a program fails
extern int autoflowG;             // walk the flow by itself (1) or wait for the user (0)
extern int exit_on_errorG;        // end the flow manager when a program fails
extern int exit_waitG;            // after a walk with problems, wait in the window
extern int compressG;             // ask the programs for compressed files
extern unsigned long randomSeedG; // handed to every program (0: none)
extern int debugG;                // debug mode
extern int tcl_stdinG;            // read commands from standard input without a window
extern int interfaceG;            // run as a plain interface, without a flow
extern const char *startG;        // the first program of the walk, or null
extern std::set<std::string> last_programsG;   // stop programs
extern std::set<std::string> mandatory_pgmsG;  // programs that always run
extern int problemsG;             // some program of the walk failed
extern std::vector<std::string> script_argsG;  // the words after the design name
extern int decision_timeoutG;     // seconds a decision program may take to answer
