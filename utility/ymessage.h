// The process-wide message channel, its output hooks and message limits.
#pragma once
#include <cstdarg>
#include <cstdio>

// Message levels: the low three bits of a message call's flags.
enum YMSGLEVEL {
  YMSG_PLAIN = 0,
  YMSG_IMMEDIATE = 1,
  YMSG_ERROR = 2,
  YMSG_WARNING = 3,
  YMSG_DEBUG = 4,
};

// Flag bits of a message call, above the level (plain ints, so that they mix
// with the levels without enum arithmetic).
constexpr int YMSG_REENTRY = 0x08;        // raised from inside a hook: re-entry hooks only
constexpr int YMSG_GRAPHICS = 0x10;       // a plain message also reaches graphics hooks in normal mode
constexpr int YMSG_WORD = 0x20;           // without routine: still "ERROR:" / "WARNING:"
constexpr int YMSG_NEWLINE = 0x40;        // a newline before the prefix
constexpr int YMSG_URGENT = 0x80;         // "ERROR_" / "URGENT", not counted
constexpr int YMSG_NOMARGIN = 0x100;      // wrapped messages: left margin 0
constexpr int YMSG_NOINDENT = 0x200;      // wrapped messages: continuation indent 0
constexpr int YMSG_BUILD = 0x400;         // build and return the text, deliver nothing
constexpr int YMSG_PREFIXLINE = 0x800;    // wrapped messages: prefix on a line of its own
constexpr int YMSG_SKIP_TERMINAL = 0x1000;
constexpr int YMSG_SKIP_GRAPHICS = 0x2000;
constexpr int YMSG_SKIP_STREAM = 0x4000;
constexpr int YMSG_SKIP_DESCRIPTOR = 0x8000;
constexpr int YMSG_SKIP_OTHER = 0x10000;

// Message mode: one verbosity value plus two option bits.
enum YMSGMODE {
  YMSGMODE_NORMAL = 1,
  YMSGMODE_VERBOSE = 2,
  YMSGMODE_SILENT = 4,
  YMSGMODE_MUTE = 8,
  YMSGMODE_HOST = 0x10,   // "@host#n" inside the brackets of every prefix
  YMSGMODE_FLUSH = 0x20,  // no hooks: everything to standard output, flushed
};

// Hook types.
enum {
  YMSGHOOK_TERMINAL = 1,
  YMSGHOOK_GRAPHICS = 2,
  YMSGHOOK_STREAM = 3,
  YMSGHOOK_DESCRIPTOR = 4,
  YMSGHOOK_OTHER = 5,
};

// Hook registration flags.
enum {
  YMSGHOOK_REENTRY = 1,  // also receives messages with YMSG_REENTRY
  YMSGHOOK_FLUSH = 2,    // Ymessage_flush and immediate messages flush the client stream
  YMSGHOOK_CLOSE = 4,    // Yprogram_exit closes the client stream
};

typedef void (*YMSGFUNC)(const char *text, int flags, void *client_data);

// One registered output hook; the list head is the newest hook.
struct YMSGHOOK {
  YMSGHOOK *next;
  YMSGHOOK *prev;
  YMSGFUNC func;
  void *client_data;  // a FILE* for stream hooks, a descriptor for descriptor hooks
  int type;
  unsigned reentry : 1;
  unsigned flush : 1;
  unsigned close : 1;
  unsigned removed : 1;  // deleted while a delivery was walking the list
};

// Printing.  Ymessage_print answers null, or with YMSG_BUILD the built text,
// which stays valid until the next message of the same nesting depth.
char *Ymessage_print(int flags, const char *routine, const char *text);
char *Ymessage_print2(int flags, const char *routine, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
char *Ymessage_print3(int flags, const char *routine, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Flag 1: end the program through Yprogram_exit(1); flag 2: no system error text.
void Ymessage_syserr(int flags, const char *routine, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Only the pointers are kept: the caller keeps the texts alive.
void Ymessage_queued(int flags, const char *routine, const char *text);
// An upper bound of the formatted length (the list itself is not consumed).
long Ymessage_format_length(va_list args, const char *format);

// Hooks.
YMSGHOOK *Ymessage_func(YMSGFUNC func, int type, void *client_data, int flags);
int Ymessage_func_delete(YMSGFUNC func);
// The live hook of the function, or null.
YMSGHOOK *Ymessage_func_find(YMSGFUNC func);
int Ymessage_func_objDelete(YMSGHOOK *hook);
int Ymessage_func_delete_type(int type);            // answers the number removed
int Ymessage_func_delete_clientData(void *client_data);  // answers the number removed
void Ymessage_stdout_msg(const char *text, int flags, void *client_data);
void Ymessage_file_msg(const char *text, int flags, void *client_data);
void Ymessage_stream_msg(const char *text, int flags, void *client_data);
void Ymessage_flush();
void Ymessage_close_files();

// Mode and counters.  Ymessage_mode answers the mode word it replaced.
int Ymessage_mode(int bits);
int Ymessage_get_mode();
const char *Ymessage_hostnameSuffix(int n);
void Ymessage_error_count();
void Ymessage_warning_count();
void Ymessage_reset_errorcount();
int Ymessage_get_errorcount();
int Ymessage_get_warncount();
// Wrapped-message layout: n >= 0 sets the value; each answers the value that
// was in force when called (so a caller can restore it).
int Ymessage_margin(int n);
int Ymessage_right_margin(int n);
int Ymessage_indent(int n);

// Message limits, saved in <program>.wlog.
constexpr int YWARNCTRL_DEFAULT_LIMIT = 100;
int Ywarnctrl(const char *identifier);
void Ywarnctrl_init(const char *program);
void Ywarnctrl_save(const char *name);

// Terminal.  Ywinsize answers 1 when the descriptor is a terminal.
int Ywinsize(int fd, int *rows, int *columns);
int Yisatty(int fd);
void Ywinsize_print(const char *text);

// Text buffers callers format into before passing a text on.
constexpr int YMSGBUF_SIZE = 1024;
extern char YlibmsgG[YMSGBUF_SIZE];
extern char YmsgG[YMSGBUF_SIZE];
