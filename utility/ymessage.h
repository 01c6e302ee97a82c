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

// Hook types.
enum {
  YMSGHOOK_TERMINAL = 1,
  YMSGHOOK_GRAPHICS = 2,
  YMSGHOOK_STREAM = 3,
  YMSGHOOK_DESCRIPTOR = 4,
  YMSGHOOK_OTHER = 5,
};

typedef void (*YMSGFUNC)(const char *text, int flags, void *client_data);
struct YMSGHOOK;

char *Ymessage_print(int flags, const char *routine, const char *text);
char *Ymessage_print2(int flags, const char *routine, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
char *Ymessage_print3(int flags, const char *routine, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void Ymessage_syserr(int flags, const char *routine, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void Ymessage_queued(int flags, const char *routine, const char *text);
long Ymessage_format_length(va_list args, const char *format);

YMSGHOOK *Ymessage_func(YMSGFUNC func, int type, void *client_data, int flags);
int Ymessage_func_delete(YMSGFUNC func);
int Ymessage_func_objDelete(YMSGHOOK *hook);
int Ymessage_func_delete_type(int type);
int Ymessage_func_delete_clientData(void *client_data);
void Ymessage_stdout_msg(const char *text, int flags, void *client_data);
void Ymessage_file_msg(const char *text, int flags, void *client_data);
void Ymessage_stream_msg(const char *text, int flags, void *client_data);
void Ymessage_flush();
void Ymessage_close_files();

int Ymessage_mode(int bits);
int Ymessage_get_mode();
const char *Ymessage_hostnameSuffix(int n);
void Ymessage_error_count();
void Ymessage_warning_count();
void Ymessage_reset_errorcount();
int Ymessage_get_errorcount();
int Ymessage_get_warncount();
int Ymessage_margin(int n);
int Ymessage_right_margin(int n);
int Ymessage_indent(int n);

int Ywarnctrl(const char *identifier);
void Ywarnctrl_init(const char *program);
void Ywarnctrl_save(const char *name);

int Ywinsize(int fd, int *rows, int *columns);
int Yisatty(int fd);
void Ywinsize_print(const char *text);

// Text buffers callers format into before passing a text on.
constexpr int YMSGBUF_SIZE = 1024;
extern char YlibmsgG[YMSGBUF_SIZE];
extern char YmsgG[YMSGBUF_SIZE];
