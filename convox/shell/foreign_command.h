// What the handlers of the foreign-format package share: option words
// matched on leading characters, help tests, usage, the file name of a
// command, its workers and its result.
#pragma once
#include <tcl.h>

#include <cstring>
#include <string>
#include <vector>

#include "foreign_workers.h"
#include "shell.h"
#include "yhash.h"
#include "ymessage.h"

namespace foreign {

using Argv = const char **;

// The word begins with the option's first n characters.
inline bool prefix(const char *word, const char *option, size_t n) { return strncmp(word, option, n) == 0; }
inline bool prefix_nocase(const char *word, const char *option, size_t n) {
  return strncasecmp(word, option, n) == 0;
}
// An option word and how many of its leading characters a word must share
// with it; an exact word counts its terminating NUL.
struct OptionWord {
  const char *name;
  unsigned chars;
};
constexpr unsigned exact(const char *name) { return static_cast<unsigned>(std::char_traits<char>::length(name)) + 1; }

// A command's option words, matched in their order as a chain of prefix
// tests would match them.  Built once: the words are grouped by the
// character that tells them apart (the one after the dash when every word
// has one), so that a word is compared with the few that can match it.
class OptionTable {
 public:
  template <size_t N>
  explicit OptionTable(const OptionWord (&words)[N]) : OptionTable(words, N) {}
  OptionTable(const OptionWord *words, size_t count);
  // The index of the first word the given word matches, or -1.
  int match(const char *word) const {
    const unsigned char key = static_cast<unsigned char>(word[0] ? word[key_at_] : 0);
    for (unsigned k = first_[key]; k < first_[key + 1]; ++k)
      if (shares(word, words_[order_[k]])) return order_[k];
    return -1;
  }

 private:
  static bool shares(const char *word, const OptionWord &option) {
    for (unsigned j = 0; j < option.chars; ++j) {
      if (word[j] != option.name[j]) return false;
      if (!word[j]) return true;
    }
    return true;
  }
  const OptionWord *words_;
  unsigned key_at_;              // 1: the character after the dash, 0: the first
  unsigned first_[257] = {};     // the group of each key character in order_
  std::vector<unsigned short> order_;
};

// A string command asks for help with exactly "-help" as its second word.
inline bool string_help(int argc, Argv argv) { return argc >= 2 && strcmp(argv[1], "-help") == 0; }
// An object command asks for help with "-help" or "--help" anywhere.
bool object_help(int objc, Tcl_Obj *const objv[]);

// An error of the routine; answers TCL_ERROR.
int fail(const char *routine, const char *text);
template <class... A>
int failf(const char *routine, const char *format, A... args) {
  Ymessage_print2(YMSG_ERROR, routine, format, args...);
  return TCL_ERROR;
}

// The usage lines (the first under the routine) and "Default file: <design>.<ext>";
// TCL_ERROR.  A null extension prints no default line.
int usage(const char *routine, const char *const *lines, int count, const char *extension);
template <size_t N>
int usage(const char *routine, const char *const (&lines)[N], const char *extension) {
  return usage(routine, lines, N, extension);
}
// The same through the wrapping printer, margin 0 and the given indent.
int usage_wrapped_default(const char *routine, const char *const *lines, int count, const char *extension,
                          int indent = 4);

// The file a command works on: the given name or <design>.<ext>.  Names of
// 1024 characters or more are refused as an error of the routine.
bool settle_file(const char *routine, const char *given, const char *extension, std::string &file);
bool file_name_fits(const char *routine, const char *name);

// The workers a command calls are all built, or one error of the routine
// names what is missing.
bool missing(const char *routine, const char *what);
template <class... F>
bool built(const char *routine, const char *what, F... workers) {
  return (... && (workers != nullptr)) || !missing(routine, what);
}

// A reader's status: TCL_ERROR when it failed.  A writer's, flattener's or
// translator's status: TCL_ERROR when it failed, unless the old results are asked for.
inline int reader_result(int status) { return status ? TCL_ERROR : TCL_OK; }
inline int writer_result(int status) { return status && !foreign_ignore_failuresG ? TCL_ERROR : TCL_OK; }

// "%s read.\n" / "%s written.\n" under the routine.
void report_read(const char *routine, const std::string &file);
void report_written(const char *routine, const std::string &file);

// A table of names from a Tcl list, each mapped to a copy of itself, freed
// with its texts when the holder goes.
struct NameTable {
  YHASH *table = nullptr;
  NameTable() = default;
  NameTable(const NameTable &) = delete;
  NameTable &operator=(const NameTable &) = delete;
  ~NameTable() { clear(); }
  void clear();
  void add(const char *name);
  // Adds the elements of a list; false (the Tcl message in the result) when it is none.
  bool add_list(Tcl_Interp *interp, const char *list, int size_hint = 0);
  YHASH *get() const { return table; }
  long size() const { return table ? Yhash_get_size(table) : 0; }
};

// An option's value: the next word, or the option's message as an error.
inline const char *option_value(int &i, int argc, Argv argv, const char *routine, const char *missing_text) {
  if (i + 1 >= argc) {
    fail(routine, missing_text);
    return nullptr;
  }
  return argv[++i];
}

// -model_obs {keepout|wire|bloated} of the LEF, GDS and Magic readers, its
// value the next word: sets the obstruction bits of umodeG.
int model_obs_option(const char *routine, int &i, int argc, Argv argv);

// The package's commands.
// The commands that take a file name and nothing else (or little else):
// one handler over a table of rows.
struct OneFileCommand;
const OneFileCommand *onefile_command(const char *name);
Tcl_CmdProc onefile_cmd;
Tcl_ObjCmdProc read_ctgen_cmd;
Tcl_CmdProc read_pdef_cmd;

Tcl_CmdProc read_lef_cmd, write_lef_cmd, read_def_cmd, read_cif_cmd, cif_define_cmd, read_cct_cmd,
    write_cct_cmd, read_magic_cmd;
Tcl_ObjCmdProc write_def_cmd, cct_cmd;
Tcl_CmdProc read_verilog_cmd, flatten_netlist_cmd, verilog_used_models_cmd, vector_format_cmd,
    write_verilog_assignments_cmd, read_vhdl_cmd, read_spice_cmd, read_spice2_cmd, write_cmos_cmd;
Tcl_ObjCmdProc write_verilog_cmd;
Tcl_CmdProc read_gds2_cmd, write_gds2_cmd, gds_define_cmd, gds_undefine_cmd;
Tcl_CmdProc read_sdf_cmd, write_routing_sdf_cmd, read_synopsys_cmd;
// icgds; icwrite_routing_gds and icwrite_routing_cif over their rows.
Tcl_CmdProc gds_cmd, write_routing_cmd;
const void *routing_writer(const char *name);
// The icnet subcommands of the parasitics: lumped_cap, parasitics.
Tcl_ObjCmdProc net_parasitics_extension;
// The commands whose handler a worker provides: the worker's, or a report
// that it is not built.
Tcl_CmdProc gds_view_cmd;
Tcl_ObjCmdProc read_skill_cmd, spice_cmd;

}  // namespace foreign
