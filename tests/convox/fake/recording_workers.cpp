// Stand-ins of every foreign-format worker for the translator's command
// tests and benchmark: each prints one line with its name, its arguments
// and the mode words ("call: read_sdl(demo.sdl) b=... u=..."), and answers
// success unless its name is in the Tcl variable fake_fail.  The LEF and DEF
// readers also read a file that exists, so that a design can be loaded; no
// stand-in writes a file.  With the Tcl variable fake_quiet set to 1 nothing
// is printed.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foreign_workers.h"
#include "physical.h"
#include "shell.h"
#include "ydeck.h"
#include "ygraph.h"
#include "yhash.h"

namespace {

const char *kNames[1024];

// fake_quiet and fake_fail, linked at the first call so that reading them
// costs nothing in the benchmark's loops.
int quietG = 0;
// Tcl frees the old string when a script writes a variable linked as TCL_LINK_STRING, so this must
// be null or come from Tcl_Alloc, never a literal.
char *failG = nullptr;
// Without an interpreter this returns before marking itself linked, so a later call tries again;
// until then calls are printed and none fail.
void link_settings() {
  static bool linked = false;
  if (linked || !interpreterG) return;
  linked = true;
  // The values set before the link are kept.
  if (const char *q = Tcl_GetVar(interpreterG, "fake_quiet", TCL_GLOBAL_ONLY)) quietG = atoi(q);
  // The value is copied out before linking, because Tcl_LinkVar overwrites the Tcl variable with
  // what the C variable holds.
  if (const char *f = Tcl_GetVar(interpreterG, "fake_fail", TCL_GLOBAL_ONLY))
    failG = strcpy(Tcl_Alloc(strlen(f) + 1), f);
  Tcl_LinkVar(interpreterG, "fake_quiet", reinterpret_cast<char *>(&quietG), TCL_LINK_INT);
  Tcl_LinkVar(interpreterG, "fake_fail", reinterpret_cast<char *>(&failG), TCL_LINK_STRING);
}

// The worker fails when fake_fail lists its name, or its name and first
// argument as "name:argument".
bool listed(const char *name, const std::string &first) {
  if (!failG || !*failG) return false;
  int count = 0;
  const char **words = nullptr;
  // The null interpreter means no error message is left behind; a malformed list makes nothing
  // fail.
  if (Tcl_SplitList(nullptr, failG, &count, &words) != TCL_OK) return false;
  bool found = false;
  // The argument is compared in its printed form: with fake_fail set to "read_sdl:demo.sdl",
  // read_sdl fails for demo.sdl only, while plain "read_sdl" fails for every file.
  for (int i = 0; i < count; ++i) found = found || words[i] == std::string(name) || words[i] == name + (":" + first);
  // Tcl_SplitList puts the pointers and their strings in one block, so one free releases both.
  Tcl_Free(reinterpret_cast<char *>(words));
  return found;
}

// The arg overloads turn each argument into text by its static type. They must stay above fake,
// whose lookup for built-in types sees only overloads declared before it.
std::string arg(const char *s) { return s ? s : "none"; }
std::string arg(int v) { return std::to_string(v); }
std::string arg(double v) {
  char b[40];
  snprintf(b, sizeof b, "%.10g", v);
  return b;
}
// A table of texts: its keys in order, "key=value" where the value differs.
std::string arg(YHASH *t) {
  if (!t) return "none";
  std::vector<std::string> keys;
  const char *key = nullptr;
  YHASHENTRY *cursor = nullptr;
  // The walk ends at the first null data pointer. The data is read as a C string, so only tables
  // of texts may come here: key "a" with data "a" prints a, with data "b" it prints a=b.
  while (void *data = Yhash_enumeratekRE(t, &key, &cursor)) {
    std::string k = key;
    if (data && strcmp(key, static_cast<const char *>(data)) != 0) k += "=" + std::string(static_cast<char *>(data));
    keys.push_back(k);
  }
  // Sorting keeps the printed line independent of the order in which the hash yields its keys.
  std::sort(keys.begin(), keys.end());
  std::string text = "{";
  for (size_t i = 0; i < keys.size(); ++i) text += (i ? " " : "") + keys[i];
  return text + "}";
}
// A deck from its top card down, put back as it was.
std::string arg(YDECK *d) {
  if (!d) return "none";
  std::vector<void *> cards;
  while (void *p = Ydeck_pop(d)) cards.push_back(p);
  std::string text = "[";
  for (size_t i = 0; i < cards.size(); ++i) {
    text += (i ? " " : "") + std::string(static_cast<char *>(cards[i]));
    // Cards go back in the order they were popped, which restores the deck only because enqueue
    // adds at the end opposite to pop. The deck is empty until this loop runs, and its cards must
    // be C strings.
    Ydeck_enqueue(d, cards[i]);
  }
  return text + "]";
}
std::string arg(FILE *) { return "file"; }
std::string arg(Tcl_Interp *) { return "interp"; }
std::string arg(YINST *inst) { return inst ? inst->name : "none"; }
// Object pointers without an overload of their own convert to void * and land here; the address is
// not printed, as it would differ between runs.
std::string arg(void *p) { return p ? "ptr" : "none"; }

bool record(int n, const std::vector<std::string> &args) {
  const char *name = kNames[n];
  link_settings();
  if (!quietG) {
    std::string line = std::string("call: ") + name + "(";
    for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + args[i];
    printf("%s) b=%08x u=%08x\n", line.c_str(), bmodeG, umodeG);
    // Flushing each line keeps it in order with output written by other means, and keeps it if the
    // process dies later.
    fflush(stdout);
  }
  return listed(name, args.empty() ? "" : args[0]);
}

template <int N, class R, class... A>
R fake(A... a) {
  link_settings();
  // Quiet and with nothing to fail, a call costs no formatting.
  bool failed = quietG && (!failG || !*failG) ? false : record(N, {arg(a)...});
  if constexpr (!std::is_void_v<R>) return static_cast<R>(failed ? 1 : 0);
}

template <int N, class R, class... A>
void plant(R (*&slot)(A...), const char *name) {
  kNames[N] = name;
  slot = &fake<N, R, A...>;
}

bool exists(const char *file) {
  struct stat st;
  return stat(file, &st) == 0;
}

// The real LEF and DEF readers behind the stand-ins, for files that exist.
void (*real_start_scale)();
// Install fills these from the worker table before replacing its slots.
int (*real_read_lef)(const char *);
int (*real_read_def)(const char *, int);
void start_scale_through() {
  fake<114, void>();
  real_start_scale();
}
// A listed failure returns 1 without touching the file, a missing file counts as success, and
// otherwise the real reader's result is passed on.
int read_lef_through(const char *file) {
  int failed = fake<100, int>(file);
  return failed ? failed : exists(file) ? real_read_lef(file) : 0;
}
int read_def_through(const char *file, int squareplus) {
  int failed = fake<101, int>(file, squareplus);
  return failed ? failed : exists(file) ? real_read_def(file, squareplus) : 0;
}

// Prints only the number of models, as in models:2, and so never reads the table's data as text.
int write_lef_fake(const char *file, int used_only, YHASH *models) {
  return record(113, {arg(file), arg(used_only), models ? "models:" + std::to_string(Yhash_get_size(models)) : "none"});
}

// Every gds_init call hands out this same object without resetting it, so fields set by one
// command stay visible in later stream calls.
GDSLIB libraryG;
GDSLIB *gds_init_fake() {
  record(102, {});
  return &libraryG;
}
// The library's fields the commands set, shown at the stream calls.
std::string library_fields() {
  return "depth=" + std::to_string(libraryG.depth_limit) + " boundary=" + std::to_string(libraryG.boundary_depth) +
         " reference=" + (libraryG.reference ? static_cast<const char *>(libraryG.reference) : "none") +
         " pins=" + arg(libraryG.pin_ignore) + " version=" + std::to_string(libraryG.version) +
         " generations=" + std::to_string(libraryG.generations) + " meters=" + arg(libraryG.meters_per_dbunit) +
         " user=" + arg(libraryG.user_units_per_dbunit);
}
int gds_read_ascii_fake(const char *path, const char *cell, int stream) {
  return record(103, {arg(path), arg(cell), arg(stream), library_fields()});
}

// The texts start at index 1: slot 0 is null and the reported count is 2, for indexes 1 and 2.
char *constantsG[] = {nullptr, const_cast<char *>("PCB_UNITS 1000"), const_cast<char *>("WIDTH 0.2")};
char **cct_get_constants_fake(int *count) {
  record(104, {});
  *count = 2;
  return constantsG;
}

// An instance at x 50, y 20 gives 1050, 20, rotation 90 and result 3. The instance must not be
// null, although arg would accept that.
int ic2cct_fake(YINST *inst, double *x, double *y, double *rotation) {
  record(105, {arg(inst)});
  *x = inst->x + 1000;
  *y = inst->y;
  *rotation = 90;
  return 3;
}
int zorvex_to_cct_orient_fake(int orientation, double *rotation) {
  record(106, {arg(orientation)});
  *rotation = orientation == 0 ? 0 : 180.6;
  return orientation == 0 ? 0 : 2;
}

// The reference graph: top references sub.
YGRAPH *graphG;
int compare_names(const void *a, const void *b) { return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)); }
// Built on first use and kept until reference_free_fake, and the call is not printed. The node
// names are literals and must never be freed.
YGRAPH *Verilog_ref_graph_fake() {
  if (!graphG) {
    graphG = Ygraph_init(compare_names, nullptr, nullptr, 1);
    Ygraph_edgeInsert(graphG, nullptr, 1, const_cast<char *>("top"), const_cast<char *>("sub"));
  }
  return graphG;
}
void reference_free_fake() {
  record(107, {});
  if (graphG) Ygraph_free(graphG, nullptr, nullptr);
  // Clearing the pointer makes the next request build a new graph instead of returning the freed
  // one.
  graphG = nullptr;
}

// Owns the text returned by verilog_escape_fake, so a result is valid only until the next call.
// The name a[0] comes back with a leading backslash and a trailing space.
std::string escapedG;
const char *verilog_escape_fake(const char *text) {
  record(108, {arg(text)});
  escapedG = std::string("\\") + text + " ";
  return escapedG.c_str();
}

int translate_edif_fake(int count, const char **words) {
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.emplace_back(words[i]);
  return record(109, args);
}

// The GDS viewer's stand-in makes an object command, the kind -reference takes.
int gds_object_cmd(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]) { return TCL_OK; }
int gds_view_fake(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  record(110, {});
  // Only the three-word form, command, "object" and a name, creates an object command; other forms
  // are just recorded.
  if (argc == 3 && !strcmp(argv[1], "object"))
    create_objcmd(interp, argv[2], gds_object_cmd, const_cast<char *>("gds-object"), nullptr);
  return TCL_OK;
}
int gds_layer_def_info_fake(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  record(111, args);
  Tcl_SetResult(interp, const_cast<char *>("listing"), TCL_STATIC);
  return TCL_OK;
}

// Serves two slots, both printed as objfunc. The command word is kept as first argument, which
// lets the log tell them apart.
int stand_in_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  std::vector<std::string> args;
  for (int i = 0; i < objc; ++i) args.emplace_back(Tcl_GetString(objv[i]));
  record(112, args);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// __LINE__ expands where the macro is used, so each PLANT needs a line of its own; two on one line
// would share a number and thus a name.
#define PLANT(slot) plant<__LINE__>(w.slot, #slot)

// The constructor of installG does the replacing during static initialisation, so linking this
// file in is enough. The worker table must already hold the real readers by then.
struct Install {
  Install() {
    ForeignWorkers &w = foreign_workersG;
    real_start_scale = w.Start_Scale;
    real_read_lef = w.read_lef;
    real_read_def = w.read_def;
    // These numbers must match those passed to fake and record; an unset entry is a null name,
    // which record cannot print.
    kNames[100] = "read_lef";
    kNames[101] = "read_def";
    kNames[102] = "gds_init";
    kNames[103] = "gds_read_ascii";
    kNames[104] = "cct_get_constants";
    kNames[105] = "ic2cct";
    kNames[106] = "zorvex_to_cct_orient";
    kNames[107] = "reference_free";
    kNames[108] = "verilog_escape_name";
    kNames[109] = "translate_edif";
    kNames[110] = "gds_view_func";
    kNames[111] = "gds_layer_def_info_func";
    kNames[112] = "objfunc";
    kNames[113] = "write_lef";
    w.write_lef = write_lef_fake;
    kNames[114] = "Start_Scale";
    w.Start_Scale = start_scale_through;
    w.read_lef = read_lef_through;
    w.read_def = read_def_through;
    w.gds_init = gds_init_fake;
    w.gds_read_ascii = gds_read_ascii_fake;
    w.cct_get_constants = cct_get_constants_fake;
    w.ic2cct = ic2cct_fake;
    w.zorvex_to_cct_orient = zorvex_to_cct_orient_fake;
    w.Verilog_ref_graph = Verilog_ref_graph_fake;
    w.reference_free = reference_free_fake;
    w.verilog_escape_name = verilog_escape_fake;
    w.verilog_replace_name = verilog_escape_fake;
    w.translate_edif = translate_edif_fake;
    w.gds_view_func = gds_view_fake;
    w.gds_layer_def_info_func = gds_layer_def_info_fake;
    // The same function that gds_view_fake gives to its object commands.
    w.gds_reference_procs[0] = gds_object_cmd;
    w.read_skil_objfunc = stand_in_objfunc;
    w.spice_objfunc = stand_in_objfunc;
    PLANT(write_def);
    PLANT(read_cif);
    PLANT(cif_def_layer);
    PLANT(read_magic);
    PLANT(cct_init_lib);
    PLANT(read_cct);
    PLANT(write_cct);
    PLANT(write_cct_wiring);
    PLANT(cct2ic);
    PLANT(CalmaReadFile);
    PLANT(gds_end);
    PLANT(CalmaWrite);
    PLANT(calma_write_top_struct);
    PLANT(gds_def_layer);
    PLANT(gds_def_boundary);
    PLANT(gds_def_shared_boundary);
    PLANT(gds_def_port);
    PLANT(gds_def_infer_port);
    PLANT(gds_undef_port);
    PLANT(gds_def_keepout);
    PLANT(gds_def_text);
    PLANT(gds_def_rule);
    PLANT(gds_def_substitute);
    PLANT(write_edif);
    PLANT(read_verilog);
    PLANT(Verilog_to_zorvex);
    PLANT(verilog_used_models);
    PLANT(verilog_add_alias);
    PLANT(verilog_tieoff_lo);
    PLANT(verilog_tieoff_hi);
    PLANT(verilog_header);
    PLANT(verilog_rebind);
    PLANT(verilog_dictionary_create);
    PLANT(verilog_dictionary_exists);
    PLANT(verilog_dictionary_free);
    PLANT(verilog_dictionary_dump);
    PLANT(write_verilog);
    PLANT(write_verilog_assigns);
    PLANT(vhdl_read);
    PLANT(write_vhdl);
    PLANT(read_spice_deck);
    PLANT(read_spice2_deck);
    PLANT(read_sdl);
    PLANT(read_cdl);
    PLANT(read_tdl);
    PLANT(read_pdl);
    PLANT(read_pif);
    PLANT(read_srf);
    PLANT(read_yal);
    PLANT(svr_target_only);
    PLANT(write_sdl);
    PLANT(write_tdl);
    PLANT(write_cdl);
    PLANT(write_pdl);
    PLANT(write_pif);
    PLANT(write_cmos);
    PLANT(read_ctgen);
    PLANT(read_pdef);
    PLANT(write_pdef);
    PLANT(sdf_time_mode);
    PLANT(synopsys_parse);
  }
} installG;

}  // namespace
