// The foreign-format command package: its registration in the order of the
// package, and the helpers its handlers share.
#include <vector>

#include "foreign_command.h"
#include "ystring.h"

namespace foreign {

// Accepts exactly -help or --help anywhere after the command word: w + 1 skips the first dash, so
// the second comparison sees "-help" for the two-dash form. The scan starts at 1 because objv[0]
// is the command's own name.
bool object_help(int objc, Tcl_Obj *const objv[]) {
  for (int i = 1; i < objc; ++i) {
    const char *w = Tcl_GetString(objv[i]);
    if (w[0] == '-' && (!strcmp(w + 1, "help") || !strcmp(w + 1, "-help"))) return true;
  }
  return false;
}

// Builds an index from one key character to the words it may select. The key is the character
// after the dash when every name starts with '-', otherwise the first character. Group c is the
// part of order_ from first_[c] up to first_[c + 1]. With key_at_ 1, "-tech" and "-timescale" both
// land in group 't'. The array is kept by pointer in words_, so it must outlive the table.
OptionTable::OptionTable(const OptionWord *words, size_t count) : words_(words), key_at_(1) {
  // One name without a leading dash moves the key to position 0 for the whole table, since every
  // word must be looked up at the same position.
  for (size_t i = 0; i < count; ++i)
    if (words[i].name[0] != '-') key_at_ = 0;
  // A word too short to reach the key character can match any word.
  auto in_group = [&](size_t i, unsigned c) {
    const OptionWord &o = words[i];
    // The cast matters for bytes of 0x80 and above: where char is signed they would be negative
    // and match no c between 0 and 255.
    return o.chars <= key_at_ || static_cast<unsigned char>(o.name[key_at_]) == c;
  };
  for (unsigned c = 0; c < 256; ++c) {
    first_[c] = static_cast<unsigned>(order_.size());
    // The words are visited in table order for each c, so the order inside a group is that of the
    // table and an earlier word keeps its precedence. Indexes are stored as unsigned short, which
    // limits a table to 65536 words.
    for (size_t i = 0; i < count; ++i)
      if (in_group(i, c)) order_.push_back(static_cast<unsigned short>(i));
  }
  // The extra entry closes group 255, so that the end of each group can be read as first_[c + 1]
  // with no special case. With a count of 0 all the entries are 0 and every group is empty.
  first_[256] = static_cast<unsigned>(order_.size());
}

// Hands back TCL_ERROR so that a handler can report and leave in one statement, as in return
// fail(routine, text). A null routine is used for a line that continues an earlier message.
int fail(const char *routine, const char *text) {
  Ymessage_print(YMSG_ERROR, routine, text);
  return TCL_ERROR;
}

// Help that was asked for also ends in TCL_ERROR, so the handlers return this result directly. A
// null extension leaves out the default-file line, for commands that take no file.
int usage(const char *routine, const char *const *lines, int count, const char *extension) {
  usage_lines(routine, lines, count);
  if (extension) Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file(extension));
  return TCL_ERROR;
}

// Prints the lines under a temporary margin of 0 and the given indent, then puts both settings
// back, because they are shared by all later messages. Only the first line carries the routine
// name.
int usage_wrapped_default(const char *routine, const char *const *lines, int count, const char *extension,
                          int indent) {
  std::vector<const char *> all(lines, lines + count);
  // Declared outside the if because the vector keeps only a pointer to its characters, which must
  // stay valid until the printing loop is done.
  std::string last;
  if (extension) {
    last = std::string("Default file: ") + default_file(extension) + "\n";
    all.push_back(last.c_str());
  }
  int margin = Ymessage_margin(0), old_indent = Ymessage_indent(indent);
  for (size_t i = 0; i < all.size(); i++) Ymessage_print3(YMSG_ERROR, i == 0 ? routine : nullptr, "%s", all[i]);
  Ymessage_margin(margin);
  Ymessage_indent(old_indent);
  return TCL_ERROR;
}

// The longest name a command accepts.
constexpr size_t kFileNameLimit = 1023;

// Accepts up to and including 1023 characters. A name of 1024 is refused, and the message adds 1
// to the limit because it is worded as "shorter than 1024". False means that the refusal has been
// reported already.
bool file_name_fits(const char *routine, const char *name) {
  size_t n = strlen(name);
  if (n <= kFileNameLimit) return true;
  failf(routine, "File name of %zu characters refused: names must be shorter than %zu characters.\n", n,
        kFileNameLimit + 1);
  return false;
}

// Settles the name a command works on: the given word if there is one, otherwise the default for
// the extension. Only a given name is measured. The result is copied into file, so it no longer
// depends on the argument vector. On false, file is untouched and the caller just returns
// TCL_ERROR.
bool settle_file(const char *routine, const char *given, const char *extension, std::string &file) {
  if (given && !file_name_fits(routine, given)) return false;
  file = given ? given : default_file(extension);
  return true;
}

// The result is true on every call: it says that the absence was reported, not that anything was
// done.
bool missing(const char *routine, const char *what) {
  failf(routine, "The %s is not built yet: nothing was done.\n", what);
  return true;
}

void report_read(const char *routine, const std::string &file) {
  Ymessage_print2(YMSG_PLAIN, routine, "%s read.\n", file.c_str());
}

void report_written(const char *routine, const std::string &file) {
  Ymessage_print2(YMSG_PLAIN, routine, "%s written.\n", file.c_str());
}

void NameTable::clear() {
  // The table keeps copies of its keys; the values are copies of ours.
  if (table) Yhash_free_strings(table);
  // With the pointer nulled, a second clear() skips the free and the next add() starts a new
  // table.
  table = nullptr;
}

// Creates the table on first use, even if the name then turns out to be empty. Empty names and
// names already present are dropped before Ystrclone, so no copy is made that the table would not
// hold.
void NameTable::add(const char *name) {
  if (!table) table = Yhash_init(16);
  if (!*name || Yhash_find(table, name)) return;
  Yhash_insert(table, name, Ystrclone(name));
}

// Adds each element of a Tcl list. A malformed list returns false before anything is added, with
// Tcl's message left in interp.
bool NameTable::add_list(Tcl_Interp *interp, const char *list, int size_hint) {
  int count = 0;
  const char **names = nullptr;
  if (Tcl_SplitList(interp, list, &count, &names) != TCL_OK) return false;
  // The size comes from the hint, else from the element count, else 4: no hint and three names
  // give 3. An empty list still creates a table. When one exists already, the new names join it.
  if (!table) table = Yhash_init(size_hint > 0 ? size_hint : count > 0 ? count : 4);
  for (int i = 0; i < count; ++i) add(names[i]);
  // Tcl_SplitList returns the pointers and the strings in a single block, so one call frees it
  // all. It has to come after the loop, which still reads the names.
  Tcl_Free(reinterpret_cast<char *>(names));
  return true;
}

// A worker that answers a whole command: its handler, or the report that it
// is not built.
int gds_view_cmd(ClientData data, Tcl_Interp *interp, int argc, Argv argv) {
  if (!built("icgds_view", "GDS viewer (gds_view_func)", foreign_workersG.gds_view_func)) return TCL_ERROR;
  return foreign_workersG.gds_view_func(data, interp, argc, argv);
}

int gds_def_info_cmd(ClientData data, Tcl_Interp *interp, int argc, Argv argv) {
  if (!built("icgds_def_info", "GDS layer map (gds_layer_def_info_func)", foreign_workersG.gds_layer_def_info_func))
    return TCL_ERROR;
  return foreign_workersG.gds_layer_def_info_func(data, interp, argc, argv);
}

int read_skill_cmd(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // The handler is registered under two spellings, so the report takes the name from objv[0] and
  // shows the one that was typed.
  if (!built(Tcl_GetString(objv[0]), "SKILL list reader (read_skil_objfunc)", foreign_workersG.read_skil_objfunc))
    return TCL_ERROR;
  return foreign_workersG.read_skil_objfunc(data, interp, objc, objv);
}

int spice_cmd(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (!built("icspice", "SPICE object command (spice_objfunc)", foreign_workersG.spice_objfunc)) return TCL_ERROR;
  return foreign_workersG.spice_objfunc(data, interp, objc, objv);
}

}  // namespace foreign

namespace {

using namespace foreign;

// The package in its registration order.  ready: the command's main worker
// is built (the help catalogue marks the others as not built yet).
struct PackageEntry {
  const char *name;
  Tcl_CmdProc *proc;        // a string command, or
  Tcl_ObjCmdProc *objproc;  // an object command
  // A function rather than a stored flag, so the worker slot is looked at when the question is
  // asked and a slot filled after the table was built still counts.
  bool (*ready)();
};

// The argument is pasted in as a member name of foreign_workersG. The lambda captures nothing,
// which is what lets it convert to the plain function pointer in PackageEntry.
#define READY(slot) [] { return foreign_workersG.slot != nullptr; }

// Each row fills exactly one of proc and objproc. Several names may share a handler, as the two
// flatten commands do, so a change to that handler reaches all of its rows. A row whose ready is a
// plain true is reported as built whatever the slots hold.
const PackageEntry kPackage[] = {
    {"iccct", nullptr, cct_cmd, READY(cct_get_constants)},
    {"iccif_define", cif_define_cmd, nullptr, READY(cif_def_layer)},
    {"icflatten_netlist", flatten_netlist_cmd, nullptr, READY(Verilog_to_zorvex)},
    {"icflatten_verilog", flatten_netlist_cmd, nullptr, READY(Verilog_to_zorvex)},
    {"icgds", gds_cmd, nullptr, [] { return true; }},
    {"icgds_def_info", gds_def_info_cmd, nullptr, READY(gds_layer_def_info_func)},
    {"icgds_define", gds_define_cmd, nullptr, READY(gds_def_layer)},
    {"icgds_undef", gds_undefine_cmd, nullptr, READY(gds_undef_port)},
    {"icgds_undefine", gds_undefine_cmd, nullptr, READY(gds_undef_port)},
    {"icgds_view", gds_view_cmd, nullptr, READY(gds_view_func)},
    {"icread_cct", read_cct_cmd, nullptr, READY(read_cct)},
    {"icread_cdl", onefile_cmd, nullptr, READY(read_cdl)},
    {"icread_cif", read_cif_cmd, nullptr, READY(read_cif)},
    {"icread_ctgen", nullptr, read_ctgen_cmd, READY(read_ctgen)},
    {"icread_def", read_def_cmd, nullptr, READY(read_def)},
    {"icread_edif", onefile_cmd, nullptr, READY(translate_edif)},
    {"icread_gds", read_gds2_cmd, nullptr, READY(gds_read_ascii)},
    {"icread_gds2", read_gds2_cmd, nullptr, READY(gds_read_ascii)},
    {"icread_lef", read_lef_cmd, nullptr, READY(read_lef)},
    {"icread_magic", read_magic_cmd, nullptr, READY(read_magic)},
    {"icread_pdef", read_pdef_cmd, nullptr, READY(read_pdef)},
    {"icread_pdl", onefile_cmd, nullptr, READY(read_pdl)},
    {"icread_pif", onefile_cmd, nullptr, READY(read_pif)},
    {"icread_sdf", read_sdf_cmd, nullptr, READY(read_sdf)},
    {"icread_sdl", onefile_cmd, nullptr, READY(read_sdl)},
    {"icread_skill", nullptr, read_skill_cmd, READY(read_skil_objfunc)},
    {"icread_skil", nullptr, read_skill_cmd, READY(read_skil_objfunc)},
    {"icread_spice", read_spice_cmd, nullptr, READY(read_spice_deck)},
    {"icread_spice2", read_spice2_cmd, nullptr, READY(read_spice2_deck)},
    {"icread_srf", onefile_cmd, nullptr, READY(read_srf)},
    {"icread_synopsys", read_synopsys_cmd, nullptr, READY(synopsys_parse)},
    {"icread_tdl", onefile_cmd, nullptr, READY(read_tdl)},
    {"icread_verilog", read_verilog_cmd, nullptr, READY(read_verilog)},
    {"icread_vhdl", read_vhdl_cmd, nullptr, READY(vhdl_read)},
    {"icread_yal", onefile_cmd, nullptr, READY(read_yal)},
    {"icspice", nullptr, spice_cmd, READY(spice_objfunc)},
    {"icvector_format", vector_format_cmd, nullptr, [] { return true; }},
    {"icverilog_used_models", verilog_used_models_cmd, nullptr, READY(verilog_used_models)},
    {"icwrite_cct", write_cct_cmd, nullptr, READY(write_cct)},
    {"icwrite_cdl", onefile_cmd, nullptr, READY(write_cdl)},
    {"icwrite_cmos", write_cmos_cmd, nullptr, READY(write_cmos)},
    {"icwrite_def", nullptr, write_def_cmd, READY(write_def)},
    {"icwrite_edif", onefile_cmd, nullptr, READY(write_edif)},
    {"icwrite_gds2", write_gds2_cmd, nullptr, READY(CalmaWrite)},
    {"icwrite_lef", write_lef_cmd, nullptr, READY(write_lef)},
    {"icwrite_pdef", onefile_cmd, nullptr, READY(write_pdef)},
    {"icwrite_pdl", onefile_cmd, nullptr, READY(write_pdl)},
    {"icwrite_pif", onefile_cmd, nullptr, READY(write_pif)},
    {"icwrite_routing_cif", write_routing_cmd, nullptr, READY(routing_write_cif)},
    {"icwrite_routing_gds", write_routing_cmd, nullptr, READY(routing_write_gds)},
    {"icwrite_routing_sdf", write_routing_sdf_cmd, nullptr, READY(sdf_output_routes)},
    {"icwrite_sdl", onefile_cmd, nullptr, READY(write_sdl)},
    {"icwrite_tdl", onefile_cmd, nullptr, READY(write_tdl)},
    {"icwrite_verilog", nullptr, write_verilog_cmd, READY(write_verilog)},
    {"icwrite_verilog_assignments", write_verilog_assignments_cmd, nullptr, READY(write_verilog_assigns)},
    {"icwrite_vhdl", onefile_cmd, nullptr, READY(write_vhdl)},
};
#undef READY

}  // namespace

// Links the Tcl variable to the C int, so scripts and C code see the same value, and then creates
// the commands in table order. TCL_LINK_INT requires the linked variable to be an int that lives
// as long as the link.
int ForeignFormat_Init(Tcl_Interp *interp) {
  Tcl_LinkVar(interp, "icforeign_ignore_failures", reinterpret_cast<char *>(&foreign_ignore_failuresG),
              TCL_LINK_INT);
  for (const PackageEntry &e : kPackage) {
    if (e.objproc) {
      create_objcmd(interp, e.name, e.objproc, nullptr, nullptr);
      continue;
    }
    // The one-file commands share a handler over their table: the row is its
    // client data; a command still to come names what is missing.
    const void *data = e.proc == onefile_cmd         ? static_cast<const void *>(onefile_command(e.name))
                       : e.proc == write_routing_cmd ? routing_writer(e.name)
                                                     : nullptr;
    // Tcl's client data is a plain void pointer, hence the const_cast; write_routing_cmd casts
    // back to a const row. That handler uses its row without a null test, so a name registered
    // with it must also be found by routing_writer.
    create_cmd(interp, e.name, e.proc, const_cast<void *>(data), nullptr);
  }
  return TCL_OK;
}

// Asks the row's ready function. A name outside this package answers true, so only commands listed
// here can be marked as not built.
bool foreign_command_built(const char *name) {
  for (const PackageEntry &e : kPackage)
    if (!strcmp(e.name, name)) return e.ready();
  return true;
}
