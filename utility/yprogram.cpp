// The program record: start, name, elapsed time and the one orderly exit.
#include "yprogram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "ymessage.h"
#include "ystring.h"
#include "ysystem.h"

namespace {

struct ProgramRecord {
  char name[41] = "";
  bool named = false;
  // The name given at start-up, which the programs' start records in the
  // design log carry; the argument parser later replaces `name` by the
  // usage title ("cadenzo -- master control program").
  char start_name[41] = "";
  char version[41] = "";
  char date[201] = "";
  std::string banner;
  int log_flag = 0;
  YTIMER timer{};
  YEXITFUNC exit_func = nullptr;
  bool exiting = false;
};

ProgramRecord &program() {
  static ProgramRecord *record = new ProgramRecord;  // lives until the process ends
  return *record;
}

void copy_text(char *to, size_t size, const char *from) {
  snprintf(to, size, "%s", from ? from : "");
}

}  // namespace

char *Yprogram_init(const char *name, const char *version, const char *date, int log_flag) {
  ProgramRecord &p = program();
  Ytimer_start(&p.timer);
  copy_text(p.name, sizeof p.name, name);
  copy_text(p.start_name, sizeof p.start_name, name);
  p.named = name != nullptr;
  copy_text(p.version, sizeof p.version, version);
  copy_text(p.date, sizeof p.date, date);
  p.log_flag = log_flag;
  p.banner = std::string(p.name) + " version:" + p.version + "\nZorvex compilation:" + p.date;
  return p.banner.data();
}

YEXITFUNC Yprogram_exitFunction(YEXITFUNC func) {
  program().exit_func = func;
  return func;
}

const char *Yprogram_getName() {
  ProgramRecord &p = program();
  return p.named ? p.name : nullptr;
}

void Yprogram_setName(const char *name) {
  ProgramRecord &p = program();
  copy_text(p.name, sizeof p.name, name);
  p.named = name != nullptr;
}

char *Yprogram_simplify_name(const char *path, char *buffer) {
  if (!path || !buffer) return nullptr;
  if (buffer != path) memmove(buffer, path, strlen(path) + 1);
  return Ystr_basename(buffer);
}

long Yprogram_elapsed_time() { return Ytimer_elapsed(&program().timer); }

void Yprogram_exit(int code) {
  ProgramRecord &p = program();
  if (p.exiting) exit(code & ~0x400);
  p.exiting = true;

  int warnings = Ymessage_get_warncount();
  int errors = Ymessage_get_errorcount();
  int value = code & ~0x400;
  if (value != 0 && errors == 0) errors = 1;
  if (errors > 0 && value == 0 && !(code & 0x400)) value = 1;

  if (!(errors == 0 && Ymessage_get_mode() == YMSGMODE_SILENT)) Ymessage_mode(YMSGMODE_VERBOSE);

  // An exit function may abandon the exit by throwing (a harness that reads
  // many inputs in one process does); the next exit then runs in full.
  struct Abandon {
    ProgramRecord &p;
    ~Abandon() {
      if (std::uncaught_exceptions()) p.exiting = false;
    }
  } abandon{p};
  if (p.exit_func) p.exit_func(value);

  const char *name = Yprogram_getName();
  if (name && errors)
    Ymessage_print2(YMSG_PLAIN, nullptr,
                    "\n%s terminated abnormally with %d error[s] and %d warning[s]\n\n", name,
                    errors, warnings);
  else if (name)
    Ymessage_print2(YMSG_PLAIN, nullptr,
                    "\n%s terminated normally with no errors and %d warning[s]\n\n", name,
                    warnings);
  else {
    Ymessage_print(YMSG_WARNING, "Yprogram_exit",
                   "Unable to get program name.  Probably initProgram not used.\n");
    Ymessage_print2(YMSG_PLAIN, nullptr,
                    "Program terminated abnormally with %d error[s] and %d warning[s]\n\n",
                    errors, warnings + 1);
  }

  Ymessage_close_files();
  // The log monitor pairs an exit record with its start record by the
  // program word and reads the record's second word as "exits": the record
  // names the program as the start record did, never by a title of blanks.
  if (p.log_flag) Ylog_exit(p.start_name[0] ? p.start_name : name ? name : "Program", errors, warnings);
  Ywarnctrl_save(name);
  exit(value);
}
