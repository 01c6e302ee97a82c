// Program life cycle, clean-up and signals, debug switches and the design log.
#pragma once

struct YMSGHOOK;

typedef void (*YEXITFUNC)(int code);

// Program record.  Yprogram_init answers the banner
// "<name> version:<version>\nZorvex compilation:<date>".
char *Yprogram_init(const char *name, const char *version, const char *date, int log_flag = 1);
[[noreturn]] void Yprogram_exit(int code);
YEXITFUNC Yprogram_exitFunction(YEXITFUNC func);
const char *Yprogram_getName();
void Yprogram_setName(const char *name);
char *Yprogram_simplify_name(const char *path, char *buffer);
long Yprogram_elapsed_time();

// Exit status of a run the user interrupted.
constexpr int YEXIT_INTERRUPTED = 77;
// Answers of the interrupt function, which is called with YCLEANUP_ASK.
constexpr int YCLEANUP_ASK = 75;
constexpr int YCLEANUP_CONTINUE = 76;
constexpr int YCLEANUP_END = 77;

typedef void (*YCRASHFUNC)();
typedef int (*YINTERRUPTFUNC)(int code);
typedef void (*YSIGFUNC)(int signal);
typedef void (*YNOTIFYFUNC)();

// Core flag: 1 always dump core, 2 ask the user, anything else never.
void Ycleanup_init(const char *program, YCRASHFUNC crash, int core_flag);
void Ycleanup_graphics(YINTERRUPTFUNC func);
void Ycleanup(int signal);
// An interrupt signal only marks the run; the interrupt question is asked at
// the next poll point (every message delivery calls it; long loops should
// too).  Answers 1 when a question was asked and the user chose to go on,
// else 0; an answer to end never returns.
int Ycleanup_poll();
// Called from the signal handler right after an interrupt was marked, so an
// event loop can wake up (e.g. Tcl_AsyncMark); it must be async-signal-safe.
void Ycleanup_interrupt_notify(YNOTIFYFUNC func);
// Answers the previous handler, or SIG_ERR on failure; null restores the default.
YSIGFUNC Ysignal(int signal, YSIGFUNC handler);

// Debug switches read from the file "dbg".
void Ydebug_init(int on);
int YdebugAssert();
int Ydebug(const char *routine);
void Ydebug_write();

// Design log <design>.log.
constexpr int YLOG_PATH_SIZE = 1023;
constexpr int YLOG_DIR_BUFSIZE = 8192;
enum {
  YLOG_SEPARATOR = 1,  // Ylog_start: a line of '#' first
  YLOG_USERDIR = 2,    // Ylog_start: the log lives in ~/.zorvex
};
// Ylog_intro flags.
enum {
  YLOG_INTRO_PRINT = 1,      // deliver the buffer as a plain message
  YLOG_INTRO_FIRSTLINE = 2,  // the title's first line only
  YLOG_INTRO_TITLE = 4,      // the whole title on lines of its own
  YLOG_CUT_PLACE = 8,        // Ylog_adjust_full_path may cut at "place"
  YLOG_CUT_ROUTE = 0x10,     // ... at "route"
  YLOG_CUT_FLOORPLAN = 0x20, // ... at "floorplan"
};
YMSGHOOK *Ylog_start(const char *design, const char *text, int flags, int argc, char **argv);
void Ylog_msg(const char *text, int stamp);
void Ylog_message_hook(const char *text, int flags, void *client_data);
// Appends to the end of the caller's buffer, which must have room for the
// title and the notice line.
char *Ylog_intro(const char *title, char *buffer, int flags);
const char *Ylog_pathname();
const char *Ylog_set_pathname(const char *path);
void Ylog_reset();
void Ylog_exit(const char *program, int errors, int warnings);
char *Ylog_adjust_full_path(char *buffer);
