// The SDF and parasitics commands: icread_sdf, icwrite_routing_sdf and the
// lumped_cap and parasitics subcommands of icnet; the library timing read,
// icread_synopsys.
#include <cstdlib>

#include "foreign_command.h"
#include "quaddle.h"
#include "structure.h"
#include "yfile.h"
#include "ymalloc.h"
#include "yrouting.h"
#include "yscale.h"
#include "ystring.h"

namespace {

using namespace foreign;

constexpr unsigned kLiteral = 0x1000;  // bmodeG: SDF names taken as written
constexpr unsigned kQuietModels = 0x2000;  // bmodeG: the library timing reader names no missing model

int read_sdf_usage() {
  static const char *const lines[] = {
      "Wrong # of args!\n",
      "icread_sdf [-canonical|-literal] [-transcmd <Tcl proc>] [<filename>|-help]\n",
      "  -canonical: backslashes are stripped from identifiers, so that they match\n"
      "              the names of a Verilog netlist (the default).\n",
      "  -literal:   identifiers are used as written.\n",
      "  -transcmd:  a Tcl procedure of one argument translates every identifier\n"
      "              instead, for example:\n"
      "                proc mytrans {name} { return [string map {\\\\ {}} $name] }\n",
  };
  return usage("icread_sdf", lines, "sdf");
}

// A number followed by an optional unit letter (f, p, n, u in either case).
bool time_scale_word(const char *routine, const char *word, double &value) {
  // strtod leaves end at the first character it could not use. If that is the start of the word,
  // there was no number at all.
  char *end = nullptr;
  value = strtod(word, &end);
  // The negation turns the nonzero error code of failf into false, so the report and the result
  // fit in one statement.
  if (end == word) return !failf(routine, "Improperly specified time scale.\n");
  // Only the first character after the number counts, so "1nS", "1ns" and "1n" all give 1e-9, and
  // "250p" gives 2.5e-10. Without a unit letter the number is kept as it stands, in seconds.
  switch (*end) {
    case 'f': case 'F': value *= 1e-15; break;
    case 'p': case 'P': value *= 1e-12; break;
    case 'n': case 'N': value *= 1e-9; break;
    case 'u': case 'U': value *= 1e-6; break;
    default: break;
  }
  return true;
}

// The same walk as in the GDS2 and CIF routing writer, with net slots numbered from 1. Each copy
// is local to its own file, so a change to how areas hold their nets has to be made in both.
bool routing_present() {
  for (RoutingArea *a = YroutingG; a; a = a->next)
    for (int n = 1; a->nets && n <= a->num_nets; n++)
      if (a->nets[n]) return true;
  return false;
}

int write_routing_sdf_usage() {
  // A named variable, because the array below keeps only the pointer from c_str() and the text
  // must last until the lines are printed.
  const std::string default_line = std::string("Default file: ") + default_file("sdf") + "\n";
  const char *const lines[] = {
      "Wrong # of args!\n",
      "icwrite_routing_sdf [-timescale <float>[pS|nS|us]] [-dpcap|-no_dpcap] [-lpcap|-no_lpcap] [-icap|no_icap] "
      "[-cap_only] [-libres|-no_libres] [-lumped] [-scale <value>] [-sta] [<filename>|-help]\n",
      "Default timescale: 1nS\n",
      default_line.c_str(),
      "-dpcap and -lpcap take the driver's and the loads' pin shapes into the extracted geometry (-icap both); "
      "-cap_only writes path capacitances instead of delays; -libres starts each path at the library drive "
      "resistance and -libcap adds the library pin capacitances; -lumped writes the drive resistance times the "
      "net's lumped capacitance; -scale multiplies every value; -sta writes the delays of the static timing "
      "engine (static timing must have run first).\n",
  };
  usage_wrapped("icwrite_routing_sdf", lines, sizeof lines / sizeof *lines);
  return TCL_ERROR;
}

// ---------------------------------------------------------------- icnet

const char *const kNetHelp[] = {
    "icnet lumped_cap [-all] [-pin] [-pf | -ff] <net_name>\n",
    "        Returns the lumped capacitance of routing\n",
    "        If -all option is given, returns capacitance of pins as well.\n",
    "        If -pin is given, returns only pin capacitance.\n",
    "        By default, capacitance is in Farads, optional\n",
    "        -pf and -ff switches allow scaling by 10E-12 and 10E-15 respectively.\n",
    "icnet parasitics [-all] [-pf | -ff] [-lumped] [-verbose] <net_name>\n",
    "        Reports both the resistance and capacitance of a net\n",
    "        from the driver to the loads of a net\n",
    "        If -all option is given, returns capacitance of pins as well.\n",
    "        If -lumped option is given, only lumped statistics are returned.\n",
    "        Lumped statistics does not need driver/load information.\n",
    "        If -verbose option is given, output will contain fields describing data.\n",
    "        By default, capacitance is in Farads, optional\n",
    "        -pf and -ff switches allow scaling by 10E-12 and 10E-15 respectively.\n",
    "icnet rename <netname> <newNetName>\n",
};

int net_help() {
  Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, "icnet", "\nAdditional Commands:\n");
  // Each help line goes through "%s", so a percent sign in the text would not be taken for a
  // format.
  for (const char *line : kNetHelp) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line);
  return TCL_ERROR;
}

// Nets are numbered from 1 to numnetsG inclusive. Callers start from 0, so a command in which no
// net was named is refused here too, and the message shows the number.
bool net_in_range(int net) {
  if (net >= 1 && net <= numnetsG) return true;
  failf("icnet", "Net index is out of bounds or not specified:%d\n", net);
  return false;
}

// Adds up the options from left to right, so the last of -all and -pin decides, and so does the
// last of -pf and -ff. Any other word is parsed as the net.
int lumped_cap(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int pins = 0, routing = 1, net = 0;
  double unit = 1;
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (!strcmp(w, "-all")) pins = 1, routing = 1;
    else if (!strcmp(w, "-pin")) pins = 1, routing = 0;
    else if (!strcmp(w, "-pf")) unit = 1e-12;
    else if (!strcmp(w, "-ff")) unit = 1e-15;
    else net = ICnet_tcl_parse(interp, objv[i], 1);
  }
  if (!net_in_range(net)) return TCL_ERROR;
  if (!built("icnet", "SDF and RC writer (sdf_lumped_capacitance)", foreign_workersG.sdf_lumped_capacitance))
    return TCL_ERROR;
  char text[64];
  // The comparison with 1 is exact because unit holds only one of three literals. A capacitance of
  // 2.5e-14 F prints as 2.50e-14 by default, as 0.0250 with -pf and as 25.0000 with -ff.
  snprintf(text, sizeof text, unit == 1 ? "%4.2e" : "%4.4f",
           foreign_workersG.sdf_lumped_capacitance(net, pins, routing) / unit);
  // This appends to the result, so it relies on the Tcl_ResetResult that net_parasitics_extension
  // makes before it calls this function.
  Tcl_AppendResult(interp, text, nullptr);
  return TCL_OK;
}

int parasitics(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // Bit 4 is on from the start and -lumped removes it. "-lumped -verbose" ends as 8, and the call
  // below adds 2 to make 10.
  int flags = 4, net = 0;
  bool graph = false;
  double time_scale = 1;
  const char *filter = nullptr;
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (!strcmp(w, "-all") || !strcmp(w, "-pf") || !strcmp(w, "-ff") || !strcmp(w, "-debug")) continue;
    if (!strcmp(w, "-graph")) graph = true;
    else if (!strcmp(w, "-verbose")) flags |= 8;
    else if (!strcmp(w, "-detail")) flags |= 0x800;
    else if (!strcmp(w, "-lumped")) flags &= ~4;
    else if (prefix(w, "-time", 5)) {
      // The step and the bound test come together, so an option at the end of the line is reported
      // instead of reading past objv.
      if (++i >= objc) return fail("icnet", "Not enough arguments to the -timescale option.\n");
      if (!time_scale_word("icnet", Tcl_GetString(objv[i]), time_scale)) return TCL_ERROR;
    } else if (!strcmp(w, "-filter")) {
      if (++i >= objc) return fail("icnet", "Missing argument to -filter option.\n");
      filter = Tcl_GetString(objv[i]);
    } else {
      net = ICnet_tcl_parse(interp, objv[i], 1);
    }
  }
  if (!net_in_range(net)) return TCL_ERROR;
  // The graph has a worker of its own that takes only the interpreter and the net, so the flags,
  // time scale and filter do not apply to it.
  if (graph) {
    if (!built("icnet", "parasitic RC graph of a routed net (parasitics_graph)", foreign_workersG.parasitics_graph))
      return TCL_ERROR;
    foreign_workersG.parasitics_graph(interp, net);
    return TCL_OK;
  }
  if (!built("icnet", "SDF and RC writer (sdf_output_routes)", foreign_workersG.sdf_output_routes)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  // Here the first argument is the interpreter and bit 2 is set. write_routing_sdf_cmd passes an
  // open file to the same worker, and none of its options sets that bit. Keep the bit and the kind
  // of first argument in step.
  foreign_workersG.sdf_output_routes(interp, flags | 2, net, time_scale, 1.0, filter);
  return TCL_OK;
}

}  // namespace

namespace foreign {

int read_sdf_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (string_help(argc, argv)) return read_sdf_usage();
  const char *file = nullptr, *procedure = nullptr;
  // Any argument puts the reader back to canonical names before the options are read. A bare
  // command keeps the mode that an earlier call left in bmodeG.
  if (argc > 1) bmodeG &= ~kLiteral;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-canon", 6)) bmodeG &= ~kLiteral;
    else if (prefix(w, "-liter", 6)) bmodeG |= kLiteral;
    else if (!strcmp(w, "-transcmd")) {
      if (++i >= argc) return fail("icread_sdf", "Missing argument to -transcmd option\n");
      procedure = argv[i];
      // Looking the procedure up now gives one clear message before any file is read, instead of a
      // failure at the first identifier. The procedure must therefore be defined before this
      // command runs.
      if (!Tcl_FindCommand(interp, procedure, nullptr, 0))
        return failf("icread_sdf", "You must define the transcmd %s before you use it.\n", procedure);
    } else {
      file = w;
    }
  }
  std::string name;
  if (!settle_file("icread_sdf", file, "sdf", name)) return TCL_ERROR;
  // Both slots are required, since the translation command is set on every read, even when there
  // is none to set.
  if (!built("icread_sdf", "SDF reader (read_sdf)", foreign_workersG.read_sdf, foreign_workersG.sdf_trans_cmd))
    return TCL_ERROR;
  Ymessage_print2(YMSG_PLAIN, "icread_sdf", "reading %s...\n", name.c_str());
  // The file's own units are read at scale 1; the design's scales come
  // back however the read ends.
  struct Scales {
    // Member initialisers run before the constructor body, so the design's scales are saved before
    // they are overwritten with 1.0.
    double delay = Yscale_delayG, cap = Yscale_capG, precision = Yscale_precisionG;
    Scales() { Yscale_delayG = Yscale_capG = Yscale_precisionG = 1.0; }
    ~Scales() { Yscale_delayG = delay, Yscale_capG = cap, Yscale_precisionG = precision; }
  } scales;
  // Called with a null procedure when -transcmd is absent, so each read states its own choice. It
  // has to come before read_sdf, which needs the translation in place.
  foreign_workersG.sdf_trans_cmd(interp, procedure);
  // The return value is worked out first and the scales are restored after it, so the whole read
  // runs at scale 1.
  return reader_result(foreign_workersG.read_sdf(name.c_str()));
}

int read_synopsys_cmd(ClientData, Tcl_Interp *, int argc, Argv argv) {
  const char *routine = "icread_synopsys";
  if (string_help(argc, argv)) {
    Ymessage_print2(YMSG_ERROR, routine, "Wrong # of args!\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "icread_synopsys [-quiet] [<filename>|-help]\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file("syn"));
    Ymessage_print2(YMSG_ERROR, nullptr, "The -quiet option silences model warnings.\n");
    return TCL_ERROR;
  }
  const char *file = nullptr;
  int corner = 0;
  // Needed because -nominal sets corner to 0, which is also its starting value. Without this flag,
  // asking for nominal could not be told from asking for nothing.
  bool selected = false;
  // As with icread_sdf, any argument first clears the mode, while a bare command keeps the earlier
  // setting.
  if (argc > 1) bmodeG &= ~kQuietModels;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-quiet", 5)) bmodeG |= kQuietModels;
    else if (prefix(w, "-slow", 4)) corner = 1, selected = true;
    else if (prefix(w, "-nominal", 4)) corner = 0, selected = true;
    else if (prefix(w, "-fast", 4)) corner = -1, selected = true;
    else file = w;
  }
  std::string name;
  if (!settle_file(routine, file, "syn", name)) return TCL_ERROR;
  if (!built(routine, "library timing reader (synopsys_parse)", foreign_workersG.synopsys_parse,
             foreign_workersG.sdf_time_mode))
    return TCL_ERROR;
  // The two sdf_time_mode calls form a pair around the parse, with 1 before and 0 after. Both hang
  // on selected, so a read without a corner option makes neither.
  if (selected) foreign_workersG.sdf_time_mode(corner, 1);
  Ymessage_print2(YMSG_PLAIN, routine, "reading %s...\n", name.c_str());
  // The status is kept so that the closing sdf_time_mode call also runs when the parse fails.
  int status = foreign_workersG.synopsys_parse(name.c_str());
  if (selected) foreign_workersG.sdf_time_mode(corner, 0);
  return reader_result(status);
}

int write_routing_sdf_cmd(ClientData, Tcl_Interp *, int argc, Argv argv) {
  if (string_help(argc, argv)) return write_routing_sdf_usage();
  // Starts with bits 1 and 4, and the options switch further bits. "-dpcap -lpcap" gives 0x35, the
  // same as -icap; "-icap -no_dpcap" leaves 0x25. Later options override earlier ones.
  int flags = 5;
  // The time scale is in seconds, so this is the 1nS named in the help. A -timescale of 10p
  // replaces it with 1e-11.
  double time_scale = 1e-9, scale = 1.0;
  const char *file = nullptr, *filter = nullptr;
  const char *routine = "icwrite_routing_sdf";
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-timescale", 5)) {
      if (++i >= argc) return fail(routine, "Not enough arguments to the -timescale option.\n");
      if (!time_scale_word(routine, argv[i], time_scale)) return TCL_ERROR;
    } else if (prefix(w, "-scale", 4)) {
      if (++i >= argc) return fail(routine, "Not enough arguments to the -scale option.\n");
      scale = atof(argv[i]);
    } else if (prefix(w, "-dpcap", 6)) flags |= 0x10;
    else if (prefix(w, "-no_dpcap", 6)) flags &= ~0x10;
    else if (prefix(w, "-lpcap", 6)) flags |= 0x20;
    else if (prefix(w, "-no_lpcap", 6)) flags &= ~0x20;
    else if (!strcmp(w, "-icap")) flags |= 0x30;
    else if (prefix(w, "-no_icap", 6)) flags &= ~0x30;
    else if (prefix(w, "-cap_only", 6)) flags |= 0x40;
    else if (prefix(w, "-libres", 6)) flags |= 0x80;
    else if (prefix(w, "-lumped", 5)) flags |= 0x200;
    else if (!strcmp(w, "-no_libres")) flags &= ~0x80;
    else if (prefix(w, "-libcap", 6)) flags |= 0x100;
    else if (!strcmp(w, "-no_libcap")) flags &= ~0x100;
    else if (prefix(w, "-spicedeck", 6)) flags |= 0x400;
    else if (prefix(w, "-static_timing_analysis", 4)) flags |= 0x2000;
    else if (!strcmp(w, "-filter")) {
      if (++i >= argc) return fail(routine, "Missing argument to -filter option.\n");
      filter = argv[i];
    } else if (w[0] == '-') {
      Ymessage_print2(YMSG_ERROR, routine, "Unknown option:%s\n", w);
    } else {
      file = w;
    }
  }
  std::string name;
  if (!settle_file(routine, file, "sdf", name)) return TCL_ERROR;
  if (!built(routine, "SDF and RC writer (sdf_output_routes)", foreign_workersG.sdf_output_routes)) return TCL_ERROR;
  // Comes before the open, so that a design without routing does not leave an empty file or wipe
  // an old one. The command still succeeds, with a warning.
  if (!routing_present()) {
    Ymessage_print2(YMSG_WARNING, routine, "No routing information present.\n");
    return TCL_OK;
  }
  // A file that cannot be made is an error of the command, not the end of the session.
  FILE *fp = Yfile_open(name.c_str(), "w", YFILE_REPORT);
  if (!fp) return TCL_ERROR;
  // Net 0 is outside the valid range of 1 to numnetsG, so no single net is singled out here,
  // unlike in the parasitics subcommand.
  foreign_workersG.sdf_output_routes(fp, flags, 0, time_scale, scale, filter);
  // Buffered data may fail to reach the disk as late as the close, so success is reported only
  // after it.
  if (Yfile_close(fp)) return failf(routine, "Could not write %s completely.\n", name.c_str());
  report_written(routine, name);
  return TCL_OK;
}

// Handles the extra icnet subcommands. Too few words or a help request prints the help. A word
// that is not in the table returns 2, which differs from both TCL_OK (0) and TCL_ERROR (1).
int net_parasitics_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc <= 1 || ICbase_help(objc, objv)) return net_help();
  Tcl_ResetResult(interp);
  static const char *const kWords[] = {"groupnames_defined", "lumped_cap", "parasitics", "rename", nullptr};
  int index;
  // Tcl accepts a unique abbreviation here, so "lump" selects lumped_cap. The null at the end of
  // kWords marks its end and must stay last.
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &index) != TCL_OK) return 2;
  // groupnames_defined must be written in full. A shorter form such as "group" returns 2, as an
  // unknown word does.
  if (index == 0 && strcmp(Tcl_GetString(objv[1]), kWords[0])) return 2;
  // Every subcommand, even the one that only answers 0, needs the net array, so this one test
  // covers them all.
  if (!netarrayG) return fail("icnet", "No netarray information available.\n");
  switch (index) {
    case 0:
      Tcl_SetObjResult(interp, Tcl_NewBooleanObj(0));
      return TCL_OK;
    case 1:
      return objc < 3 ? net_help() : lumped_cap(interp, objc, objv);
    case 2:
      return objc < 3 ? net_help() : parasitics(interp, objc, objv);
    default:
      break;
  }
  // rename: the new name is filed under the net's index.
  int net = objc >= 4 ? ICnet_tcl_parse(interp, objv[2], 1) : 0;
  // With fewer than four words the net was not parsed and is 0. The count is tested before objv[3]
  // is read further down.
  if (objc < 4 || net < 1) return net_help();
  if (!net_in_range(net)) return TCL_ERROR;
  // Two nets of one name would leave one unreachable by name and the
  // written netlist joining them.
  const char *name = Tcl_GetString(objv[3]);
  int found = 0;
  _Yhash_find(net_hash_tableG, name, &found);
  // Giving a net the name it already has passes this test and simply files it again. Only a name
  // held by a different net is refused, and nothing has been changed at that point.
  if (found && strcmp(netarrayG[net]->name, name) != 0) return failf("icnet", "Net name:%s is already in use.\n", name);
  YNET *record = netarrayG[net];
  // The entry must go while the old name still exists, because that name is the key. Freeing it
  // first would make the lookup read freed memory.
  Yhash_delete(net_hash_tableG, record->name);
  YFREE(record->name);
  // The record owns its name, so it gets a copy of its own; the argument's text belongs to Tcl and
  // may go away after the command.
  record->name = Ystrclone(name);
  // The table's value is the net index itself, carried in the pointer. It goes through intptr_t so
  // that the integer has the width of a pointer before the cast.
  Yhash_insert(net_hash_tableG, record->name, reinterpret_cast<void *>(static_cast<intptr_t>(net)));
  // Clears whatever the steps above left in the result, so a successful rename returns an empty
  // string.
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace foreign
