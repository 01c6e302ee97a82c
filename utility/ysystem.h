// Child processes, shell commands, file moves and removals, identity and
// environment, host and machine names, limits, time texts and timers.
#pragma once
#include <cstdio>

// Execution flags of Yexec, Yexec_pipe and the like.
enum {
  YEXEC_FATAL = 0x1,          // a failure is reported and ends the program
  YEXEC_STDOUT = 0x2,         // the child's standard output goes into the output pipe
  YEXEC_STDERR = 0x4,         // the child's standard error goes into the output pipe
  YEXEC_STDIN = 0x8,          // the child's standard input comes from the input pipe
  YEXEC_DETACH = 0x10,        // detach the child (Yexec_detach) before it executes
  YEXEC_DETACH_OUTERR = 0x20, // (detach) close only standard output and error
  YEXEC_DETACH_KEEPTTY = 0x40 // (detach) keep standard error and the controlling terminal
};

// Processes.  Argument vectors are null-terminated heap vectors of heap words.
char **build_arg_vector(const char *command);
void Yfree_arg_vector(char **argv);
int Yexec(const char *command, int flags);
int _Yexec(char **argv, int flags);
int Yexecp(const char *command, int flags);
int _Yexecp(char **argv, int flags);
FILE *Yexec_pipe(const char *command, int flags, int *pid);
FILE *_Yexec_pipe(char **argv, int flags, int *pid, FILE **input);
int Ywait(int *status);
int Ywaitpid(int pid, int *status, int nohang);
void Yexec_detach(int flags);
int ICnum_fds();
int YprocessExists(int pid);
int YprocessKill(int pid);

// Shell commands and files.
typedef void (*YSYSTEM_FUNC)(int signal);
// The child's exit code (0 for success); a child stopped or killed by a
// signal gives the negated signal number (the callback gets it as it is).
int Ysystem(const char *program, int fatal, const char *command, YSYSTEM_FUNC callback);
// The same for a program started from its argument vector (argv[0] its
// path, null-terminated), with no shell between: no word is interpreted.
// A program that cannot be executed exits with 127.
int Ysystem_argv(const char *program, int fatal, char *const argv[], YSYSTEM_FUNC callback);
int YcopyFile(const char *from, const char *to);
int Yrm_files(const char *path);
int YmoveFile(const char *from, const char *to);
int Ymkdir(const char *path);
int Ymkdir_backup(const char *directory, int backup);
int Ychdir(const char *path);
char *Ygetwd(char *buffer = nullptr, int size = 0);  // no buffer: a static one
unsigned Ysleep(unsigned seconds);

// Identity and environment.
char *Ygetenv(const char *name);
int Ysetenv(const char *name, const char *value);
int Ygetpid();
int Ygetppid();
const char *Ygetlogin();
const char *Ygetgroup();
const char *Ygethomedir(const char *user);
const char *Yhostname();
const char *Ygethostbyname(const char *name);
const char *Yuname();
const char *Ymachine_type();
int Ygetrlimit(int resource, long *soft, long *hard);
int Ysetrlimit(int resource, long soft, long hard);

// Time.
struct YTIMEINFO {
  int year;    // with 1900 added
  int month;   // 1 to 12
  int day;
  int hour;
  int minute;
  int second;
};
struct YTIMER {
  long sec;   // 0: not started
  long msec;
};
const char *YcurTime(long *seconds);
const char *Ytime_human_date(long time, int full);
int Ytime_info(long time, YTIMEINFO *info);
void Ytimer_start(YTIMER *timer);
long Ytimer_elapsed(const YTIMER *timer);
