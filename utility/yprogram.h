// Program life cycle, clean-up and signals, debug switches and the design log.
#pragma once

typedef void (*YEXITFUNC)(int code);

char *Yprogram_init(const char *name, const char *version, const char *date, int log_flag);
[[noreturn]] void Yprogram_exit(int code);
YEXITFUNC Yprogram_exitFunction(YEXITFUNC func);
const char *Yprogram_getName();
void Yprogram_setName(const char *name);
char *Yprogram_simplify_name(const char *path, char *buffer);
long Yprogram_elapsed_time();
