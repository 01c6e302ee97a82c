// The translator's subcommands of icmodel: feedthroughs, keepouts, pins,
// ports and port groups added by hand, a model copied under a new name, the
// foreign origin, and the abstraction's port keepouts and simplification.
// Adding a pin or a port group opens a construction command (icpin<N>,
// icportgroup<N>) that takes the pin's ports or the group's members until
// it is ended.
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foreign_workers.h"
#include "quaddle.h"
#include "rules.h"
#include "shell.h"
#include "structure.h"
#include "ymalloc.h"
#include "ystring.h"
#include "ytrans.h"

namespace {

using Argv = const char **;

// Reports the message under the name icmodel and yields TCL_ERROR, so a caller can print and leave
// in one return statement. The format and its arguments go to Ymessage_print2 unchecked by the
// compiler, so they must agree by hand.
template <class... A>
int model_error(const char *format, A... args) {
  Ymessage_print2(YMSG_ERROR, "icmodel", format, args...);
  return TCL_ERROR;
}
// The same for messages that carry the caller's own routine name. The checks shared by icmodel and
// icpin need it, because one function there serves both commands.
template <class... A>
int routine_error(const char *routine, const char *format, A... args) {
  Ymessage_print2(YMSG_ERROR, routine, format, args...);
  return TCL_ERROR;
}

// The text belongs to the Tcl object. It stays valid while the object lives and its string form is
// not changed, which holds for the arguments during one command call.
const char *word(Tcl_Obj *obj) { return Tcl_GetString(obj); }

// A layer word: a layer name, else a number that must be a layer id.
// Garbage and numbers out of range are refused: a port on no layer would
// reach every writer.
int layer_word(const char *routine, const char *text) {
  // The name is tried before the number, so a layer whose name happens to be digits is found by
  // name. Ids start at 1, which leaves 0 free as the failure answer that callers test.
  int id = _Yreadpar_layer2id(text, 0);
  if (id >= 1) return id;
  int layers = Yreadpar_numlayers();
  // The integer test comes before atoi, which would read a word such as "3x" as 3. With six
  // layers, "6" gives 6, while "7" fails the range test and "3x" becomes 0; both end in the
  // message below.
  id = Ystr_isa_integer(text) ? atoi(text) : 0;
  if (id >= 1 && id <= layers) return id;
  Ymessage_print2(YMSG_ERROR, routine, "layer not found:%s #layers:%d\n", text, layers);
  return 0;
}

// Walks the list to its tail, so the time grows with the number of pins. A model without pins
// gives null.
YMPIN *last_pin(YMODEL *model) {
  YMPIN *last = model->pins;
  while (last && last->next) last = last->next;
  return last;
}

// Exact, case-sensitive match. With duplicate names the first pin in list order wins, and null
// means no such pin.
YMPIN *find_pin(YMODEL *model, const char *name) {
  for (YMPIN *p = model->pins; p; p = p->next)
    if (strcmp(p->name, name) == 0) return p;
  return nullptr;
}

// ---- Ports, shared by icmodel addport and the pin command's addport ----

struct PortOptions {
  // The boundary and foreign switches do not mark the port; they shift its coordinates in
  // add_port. The conductor switch is kept apart from the flag bits because the port has a
  // separate field for it.
  bool boundary = false, conductor = false, foreign = false, secondary = false;
  // YPORT_ bits gathered from the options and later ORed into the port, so bits the builder has
  // already set survive.
  unsigned char flags = 0;
};

// Options from word `first`; the pin command knows -secondary, and
// icmodel's form its long names.  False after the message.
bool port_options(const char *routine, int argc, Argv argv, int first, bool pin_command, PortOptions &o) {
  // Each word is compared by its first four or five characters, so abbreviations pass, and so does
  // a longer word with the same start: "-bound" selects the boundary option just as the full name
  // does. Options may come in either order and repeats do no harm, since each one sets a switch or
  // a bit.
  for (int i = first; i < argc; i++) {
    const char *w = argv[i];
    if (strncmp(w, "-boundary_relative", 5) == 0) o.boundary = true;
    else if (strncmp(w, "-conductor", 5) == 0) o.conductor = true;
    else if (strncmp(w, "-insulator", 5) == 0) o.flags |= YPORT_INSULATOR;
    else if (strncmp(w, "-unequiv", 5) == 0) o.flags |= YPORT_UNEQUIV;
    else if (strncmp(w, "-optional", 4) == 0) o.flags |= YPORT_OPTIONAL;
    else if (strncmp(w, "-generate", 4) == 0) o.flags |= YPORT_GENERATE;
    else if (strncmp(w, "-foreign_offset", 5) == 0) o.foreign = true;
    else if (pin_command && strncmp(w, "-secondary", 5) == 0) o.secondary = true;
    else {
      // Reached for -secondary too when icmodel is the caller, since that branch requires
      // pin_command. The options already stored in o are of no use after a false return, and both
      // callers stop there.
      Ymessage_print2(YMSG_ERROR, routine, "Unknown option to %s addport command:%s\n", routine, w);
      return false;
    }
  }
  return true;
}

// The values of a port's vertex list, in internal units; false after the
// message.
bool port_vertices(Tcl_Interp *interp, const char *routine, const char *list, bool pin_command,
                   std::vector<double> &values) {
  // The two commands read numbers differently. The pin command converts each word with strtod and
  // scales it into internal units, while icmodel goes through Tcl_GetCoordinateFromObj, which can
  // refuse a word and end the loop.
  int count;
  const char **words;
  // Tcl gets no interpreter here, so it leaves no message of its own and the one printed below is
  // what the user sees. Nothing has been allocated on failure, hence no free on this path.
  if (Tcl_SplitList(nullptr, list, &count, &words) != TCL_OK)
    return routine_error(routine, "Incorrect format for port vertex list.\n"), false;
  bool ok = true;
  for (int k = 0; k < count && ok; k++) {
    if (pin_command) {
      values.push_back(Yscale_in(strtod(words[k], nullptr)));
    } else {
      // The coordinate parser takes an object, so the word is wrapped in a temporary one. The
      // reference is taken before the call and dropped after it, which frees the object whether or
      // not the parse succeeded.
      Tcl_Obj *obj = Tcl_NewStringObj(words[k], -1);
      Tcl_IncrRefCount(obj);
      double v;
      ok = Tcl_GetCoordinateFromObj(interp, obj, &v) == TCL_OK;
      Tcl_DecrRefCount(obj);
      values.push_back(v);
    }
  }
  // Tcl_SplitList returns the pointer array and the strings in one block, so this single call
  // releases both. It stands before the checks so that their early returns need no cleanup.
  Tcl_Free(reinterpret_cast<char *>(words));
  if (!ok) return false;
  // An empty list would pass the parity test below, so it is refused on its own first. After both
  // tests the vector holds at least one x and y pair, which the loop in add_port relies on.
  if (values.empty()) return routine_error(routine, "Not enough port vertices.\n"), false;
  if (values.size() % 2) return routine_error(routine, "Ports vertices must occur in pairs.\n"), false;
  return true;
}

// Every check first, then the builders: a refused port leaves the pin as it was.
int add_port(Tcl_Interp *interp, const char *routine, YMODEL *model, YMPIN *pin, const char *name,
             const char *layer_text, const char *points, const PortOptions &o, bool pin_command) {
  // Layer and points are resolved before the builder is touched. Both helpers print their own
  // message or leave one in the interpreter, so a plain error return is enough here.
  int layer = layer_word(routine, layer_text);
  if (!layer) return TCL_ERROR;
  std::vector<double> values;
  if (!port_vertices(interp, routine, points, pin_command, values)) return TCL_ERROR;
  double dx = 0, dy = 0;
  // Boundary vertices are stored from index 1, so x[1], y[1] is the first vertex. With that vertex
  // at (100, 200) a port point (10, 20) lands at (110, 220); a foreign origin of (30, 40) with the
  // foreign option as well moves it to (80, 180).
  if (o.boundary && model->boundary && model->boundary->count > 0) dx = model->boundary->x[1], dy = model->boundary->y[1];
  if (o.foreign) dx -= model->foreign_x, dy -= model->foreign_y;
  // The guard object lives until the function returns, so it spans the whole sequence of builder
  // calls below, including the early returns.
  ICBUILDER_CALL guard;
  // The builder keeps a current model, pin and port between calls. These two calls point it at
  // this pin, because an earlier command may have left it on another one.
  Ystructure_model_setup(model, model, pin, nullptr);
  Ystructure_port_setup(pin, nullptr, 1);
  // A secondary shape goes onto the port the builder holds as current, so one must exist. The name
  // argument, the flags and the conductor switch are not used on this path.
  if (o.secondary) {
    if (!Ystructure_current_port()) return routine_error(routine, "could not create port\n");
    Ystructure_port_secondary();
  } else {
    YPORT *port = Ystructure_port_name(name);
    if (!port) return routine_error(routine, "could not create port\n");
    port->flags |= o.flags;
    if (o.conductor) port->conductor = 1;
  }
  // The layer is set before the first vertex, and the shape is closed after the last one. Both
  // forms of port, named and secondary, share this part.
  Ystructure_port_layer(layer);
  for (size_t k = 0; k + 1 < values.size(); k += 2) Ystructure_port_add(values[k] + dx, values[k + 1] + dy);
  Ystructure_port_end();
  // Clears whatever the builder calls left in the interpreter, so a successful addport returns an
  // empty string.
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// ---- The pin command ----

struct PinCommand {
  // Both pointers are borrowed: deleting the command frees this small record but not the pin or
  // the model. The command is therefore usable only while the model stays in memory.
  YMPIN *pin;
  YMODEL *model;
};
// Raised before use and not lowered when a command ends, so the first pin gives icpin1, the next
// icpin2, and a finished number is not handed out again. Port groups count separately.
int pin_commandsG = 0;
int group_commandsG = 0;

// Expects the bare type code, without attribute bits. The table is indexed by the distance from
// YPIN_INPUT, so its order must follow the YPIN_ codes up to YPIN_SHIELD without a gap. The
// trailing blank belongs to the word, and Tcl_AppendElement therefore braces it, as in {INPUT }.
const char *pin_type_word(int code) {
  static const char *const kWords[] = {"INPUT ", "OUTPUT ", "BIDIRECTIONAL ", "POWER ",
                                       "GROUND ", "SPECIAL ", "FEEDTHRU ",     "SHIELD "};
  return code >= YPIN_INPUT && code <= YPIN_SHIELD ? kWords[code - YPIN_INPUT] : "UNKNOWN ";
}

// The attributes live in the same field as the pin's type code, as separate bits. A new row here
// is enough for it to be listed, queried and switched by pin_attribute; its four selecting letters
// must differ from those of the other rows.
const struct {
  const char *name;
  const char *word;  // its first four letters select it
  int bit;
} kAttributes[] = {{"HIGHWAY", "high", YPIN_HIGHWAY},
                   {"ALTERNATIVE", "alte", YPIN_ALTERNATIVE},
                   {"FREEWAY", "free", YPIN_FREEWAY},
                   {"LOGICALPINONLY", "logi", YPIN_LOGICALPINONLY}};

int pin_usage() {
  const char *const lines[] = {"Wrong # of args!\n",
                               "icpin attribute\n",
                               "        Returns the type of the pin.\n",
                               "icpin attribute [<attribute>] [on | off]",
                               "        Returns/sets pin attribute of a model pin\n",
                               "        where attribute is one of HIGHWAY, FREEWAY, \n",
                               "        ALTERNATIVE, or LOGICALPINONLY\n",
                               "icpin type\n",
                               "        Returns the type of the pin.\n",
                               "icpin type <pin_type>\n",
                               "        Changes the pins' type.\n",
                               "icpin addport <portName> <portLayer> {x1 y1 x2 y2...}\n",
                               "[-boundary_relative] [-conductor] [-optional] [-unequiv]\n",
                               "[-insulator] [-generate]\n",
                               "        Add a port with the given name.\n",
                               "Options:\n",
                               "        -boundary_relative : coordinates are relative to boundary lower left corner\n",
                               "        -conductor : make port a conductor\n",
                               "        -insulator : make port an insulator\n",
                               "        -optional : make port optional\n",
                               "        -generate : on output generate routing for port\n",
                               "        -unequiv : make port unequiv\n",
                               "icpin endpin\n",
                               "        Ends pin definition and deletes icpin# command.\n"};
  bool first = true;
  // Only the first line carries the routine name; the rest pass null and so continue the same
  // message. The text goes through "%s" so that it is not read as a format.
  for (const char *line : lines) {
    Ymessage_print2(YMSG_ERROR, first ? "icpin" : nullptr, "%s", line);
    first = false;
  }
  return TCL_ERROR;
}

// Three forms by word count: without a name it lists the attributes that are set, with a name it
// answers that attribute's state, and with a value it sets the attribute first and then answers.
int pin_attribute(Tcl_Interp *interp, YMPIN *pin, int argc, Argv argv) {
  if (argc == 2) {
    Tcl_ResetResult(interp);
    for (const auto &a : kAttributes)
      if (pin->type & a.bit) Tcl_AppendElement(interp, a.name);
    return TCL_OK;
  }
  for (const auto &a : kAttributes) {
    // Case is ignored and four letters decide, so "HIGHWAY", "highway" and "high" all select the
    // same row, while "hig" matches none.
    if (strncasecmp(argv[2], a.word, 4) != 0) continue;
    if (argc >= 4) {
      int on;
      // Tcl_GetBoolean takes the usual Tcl spellings such as on, off, 1, 0, yes and no. On a bad
      // word it leaves its own message in the interpreter and the pin is unchanged.
      if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
      // One bit is set or cleared and the type code beside it is kept. The cast is needed because
      // the arithmetic is done in int while the field is an unsigned short.
      pin->type = static_cast<unsigned short>(on ? pin->type | a.bit : pin->type & ~a.bit);
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj((pin->type & a.bit) != 0));
    return TCL_OK;
  }
  return routine_error("icpin", "unknown attribute: %s\n", argv[2]);
}

// Runs one icpin command. The pin and the model come from the client data given at creation, not
// from the builder's current state, so several icpin commands can be open at once and used in
// turn.
int pin_cmd(ClientData data, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return pin_usage();
  auto *cd = static_cast<PinCommand *>(data);
  const char *w = argv[1];
  if (strcmp(w, "type") == 0 || strcmp(w, "pintype") == 0) {
    if (argc >= 3) {
      std::string upper = argv[2];
      // The type table is asked in upper case, so "input" and "INPUT" are the same to the user.
      // The cast to unsigned char is required by toupper, whose behaviour is undefined for
      // negative char values.
      for (char &c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      int code = Ystructure_check_pin_type(upper.c_str());
      if (!code) return routine_error("icpin", "Unsupported pin type:%s\n", argv[2]);
      // The whole field is replaced by the code, and the attribute bits share that field. A script
      // that wants both should therefore give the type first and the attributes after it.
      cd->pin->type = static_cast<unsigned short>(code);
    }
    Tcl_ResetResult(interp);
    // The low four bits hold the type code; the mask removes the attributes before the lookup. The
    // answer comes from the pin itself, so the query and the change return the same form.
    Tcl_AppendElement(interp, pin_type_word(cd->pin->type & 0xf));
    return TCL_OK;
  }
  if (strcmp(w, "attribute") == 0) return pin_attribute(interp, cd->pin, argc, argv);
  if (strcmp(w, "addport") == 0) {
    // Words 2, 3 and 4 are the port name, the layer and the vertex list; options start at word 5.
    // The final true selects scaled numbers and allows -secondary.
    if (argc < 5) return routine_error("icpin", "Wrong number of arguments to the %s addport command.\n", "icpin");
    PortOptions o;
    if (!port_options("icpin", argc, argv, 5, true, o)) return TCL_ERROR;
    return add_port(interp, "icpin", cd->model, cd->pin, argv[2], argv[3], argv[4], o, true);
  }
  if (strcmp(w, "endpin") == 0) {
    // Deleting the command runs its delete procedure, which frees the record behind cd. Nothing
    // may read cd after this call. The pin stays in the model.
    Tcl_DeleteCommand(interp, argv[0]);
    return TCL_OK;
  }
  return routine_error("icpin", "Unknown option to the %s command:%s\n", "icpin", w);
}

void free_pin_command(ClientData data) { delete static_cast<PinCommand *>(data); }

// ---- The port-group command ----

// The group a port-group command builds, with its model.
struct GroupCommand {
  // Borrowed pointers, as with the pin command: the group belongs to the model, and only this
  // record is freed when the command goes.
  YMODEL *model;
  YPORT *group;
};

void free_group_command(ClientData data) { delete static_cast<GroupCommand *>(data); }

// Runs one icportgroup command. A member is added through the builder, whose current group is
// first set back to the one stored in the client data.
int portgroup_cmd(ClientData data, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) {
    Ymessage_print(YMSG_ERROR, "icportgroup", "Wrong # of args!\n");
    const char *const lines[] = {"icportgroup addport <portname> {FIXED|NONFIXED}\n",
                                 "    Add a port to the current portgroup.\n", "icportgroup endgrp\n",
                                 "    Ends a port group definition and deletes icportgroup# command.\n"};
    for (const char *line : lines) Ymessage_print(YMSG_ERROR, nullptr, line);
    return TCL_ERROR;
  }
  if (strcmp(argv[1], "addport") == 0) {
    // Exactly four words: the command, addport, the port name and the ordering. Unlike a pin's
    // addport there are no options.
    if (argc != 4)
      return routine_error("icportgroup", "Wrong number of arguments to %s %s command.\n", "icportgroup", "addport");
    int fixed;
    if (strcasecmp(argv[3], "FIXED") == 0) fixed = 1;
    else if (strcasecmp(argv[3], "NONFIXED") == 0) fixed = 0;
    else return routine_error("icportgroup", "Unknown portgroup ordered type:%s\n", argv[3]);
    ICBUILDER_CALL guard;
    // Its own model and group again: another construction may have run since.
    auto *cd = static_cast<GroupCommand *>(data);
    // A nonzero answer means the builder refused the model, and nothing has been added at that
    // point.
    if (Ystructure_port_group_resume(cd->model, cd->group))
      return routine_error("icportgroup", "You may only add pin groups to SOFTCELL models:%s\n", cd->model->name);
    // The add below returns nothing that is used here, so its failure shows only in the error
    // count. The watch must be created before the add, or it would start from a count that already
    // includes the error.
    ErrorWatch errors;
    Ystructure_portg_add(argv[2], fixed);
    Tcl_ResetResult(interp);
    return errors.grew() ? TCL_ERROR : TCL_OK;
  }
  // Three letters are enough, so "end" and "endgrp" both finish the group. The record is freed by
  // the delete procedure during this call, as for a pin.
  if (strncmp(argv[1], "end", 3) == 0) {
    Tcl_DeleteCommand(interp, argv[0]);
    return TCL_OK;
  }
  return routine_error("icportgroup", "Unknown option to the %s command:%s\n", "icportgroup", argv[1]);
}

// ---- Subcommands ----

using Words = std::vector<const char *>;

// Adds feedthroughs through the installed worker. Options and the model name may come in either
// order; the whole line is parsed before the model is looked up, so a bad option changes nothing.
int addfeeds(const Words &w) {
  if (w.size() < 3) return model_error("Incorrect number of arguments to the addfeeds option\n");
  double stretch = 0;
  // Stays empty unless a layer list is given, and the worker then gets a null pointer. An empty
  // list from the user is a different case: the vector is filled with zeros and its address is
  // passed.
  std::vector<int> layers;
  const char *name = nullptr;
  const int count = Yreadpar_numlayers();
  for (size_t i = 2; i < w.size(); i++) {
    if (strncasecmp(w[i], "-str", 4) == 0) {
      if (i + 1 >= w.size()) return model_error("Not enough argument to -stretch option.\n");
      const char *v = w[++i];
      // A trailing t means routing tracks instead of a length. If the widest horizontal pitch is
      // 14, "2t" gives 2 * 14 = 28; strtod stops at the t by itself. The test for an empty word
      // guards the index v[strlen(v) - 1].
      if (*v && v[strlen(v) - 1] == 't') {
        // Tracks: the widest pitch among the horizontal routing layers.
        double pitch = 0;
        for (int id = 1; id <= count; id++) {
          // The type is tested for being positive before its bits are looked at, so a zero or
          // negative answer is not mistaken for a set of flags.
          int type = Yreadpar_id2type(id);
          if (type > 0 && (type & YLAYER_ROUTING) && Yreadpar_idlayer_direction(id) == YDIR_HORIZONTAL)
            pitch = std::max(pitch, Yreadpar_pitch(Yreadpar_id2layer(id)));
        }
        // Without this stop a technology with no horizontal routing layer would turn a stretch in
        // tracks silently into zero.
        if (pitch <= 0) return model_error("No horizontal routing layers defined.\n");
        stretch = strtod(v, nullptr) * pitch;
      } else {
        stretch = Yscale_in(strtod(v, nullptr));
      }
      if (stretch < 0) return model_error("stretch may not be negative.\n");
    } else if (strncmp(w[i], "-lay", 4) == 0) {
      if (i + 1 >= w.size()) return model_error("Not enough argument to -layer_blocked option.\n");
      int n;
      const char **items;
      if (Tcl_SplitList(nullptr, w[++i], &n, &items) != TCL_OK) return model_error("Incorrect format for layer list.\n");
      // Indexed by layer id, hence one slot more than there are layers; slot 0 is unused. With
      // three layers the list {1 3} gives 0, 1, 0, 1. The assign also clears the marks of an
      // earlier -layers option, so the last one counts.
      layers.assign(static_cast<size_t>(count) + 1, 0);
      int bad = 0;
      for (int k = 0; k < n && !bad; k++)
        if (int id = layer_word("icmodel", items[k])) layers[id] = 1;
        else bad = 1;
      // The split list is released before the failure is reported, so both outcomes pass through
      // the same free.
      Tcl_Free(reinterpret_cast<char *>(items));
      if (bad) return TCL_ERROR;
    } else {
      // A word that is no known option is taken as the model name, and the last such word wins. A
      // mistyped option therefore ends up as an unknown model in the message below.
      name = w[i];
    }
  }
  if (!name) return model_error("No model name supplied.\n");
  YMODEL *model = Ystructure_model_find(name);
  if (!model) return model_error("Could not find model:%s\n", name);
  // The worker is a function pointer that may be null. It is tested after the arguments are
  // checked, so errors in the command line are reported first.
  if (!foreign_workersG.abstract_expand_model)
    return model_error("The %s is not built yet: nothing was done.\n", "model abstraction (abstract_expand_model)");
  // The worker answers nonzero for failure, which is turned into the Tcl code here.
  return foreign_workersG.abstract_expand_model(model, layers.empty() ? nullptr : layers.data(), stretch) ? TCL_ERROR
                                                                                                          : TCL_OK;
}

int addkeepout(Tcl_Interp *interp, YMODEL *model, int objc, Tcl_Obj *const objv[]) {
  if (objc < 5) return model_error("Incorrect number of arguments to the addkeepout option\n");
  // Of -wire and -ob the later one wins, since the second only clears what the first set. Words
  // that match none of the three prefixes are passed over without a message.
  bool no_offset = false, wire = false;
  for (int i = 5; i < objc; i++) {
    const char *w = word(objv[i]);
    if (strncmp(w, "-no", 3) == 0) no_offset = true;
    else if (strncmp(w, "-wi", 3) == 0) wire = true;
    else if (strncmp(w, "-ob", 3) == 0) wire = false;
  }
  double ox = 0, oy = 0;
  // The offset stays zero with -nooffset; otherwise it is added to every vertex further down, so
  // the points reach the builder in the model's own frame.
  if (!no_offset) ICbase_calc_model_offset(model, &ox, &oy);
  int layer = layer_word("icmodel", word(objv[3]));
  if (!layer) return TCL_ERROR;
  int count;
  Tcl_Obj **values;
  if (Tcl_ListObjGetElements(interp, objv[4], &count, &values) != TCL_OK) return TCL_ERROR;
  if (count % 4) Ymessage_print(YMSG_ERROR, "icmodel", "keepout has wrong or odd number of points.\n");
  // The coordinates are all converted before the builder is opened. A bad number in the middle of
  // the list thus returns with the model as it was.
  std::vector<double> v(static_cast<size_t>(count));
  for (int k = 0; k < count; k++)
    if (Tcl_GetCoordinateFromObj(interp, values[k], &v[k]) != TCL_OK) return TCL_ERROR;
  ICBUILDER_CALL guard;
  // The builder wants this order: select the model, start the keepout with its kind, add the
  // vertices, then close it. The layer is given at the close, not at the start.
  Ystructure_model_setup(model, model, nullptr, nullptr);
  Ystructure_keepout_init(YKEEPOUT_POLYGON | (wire ? YKEEPOUT_WIRE : 0));
  for (int k = 0; k + 1 < count; k += 2) Ystructure_keepout_add(v[k] + ox, v[k + 1] + oy);
  Ystructure_keepout_end(layer);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int addpin(Tcl_Interp *interp, YMODEL *model, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return model_error("Incorrect number of arguments to the addpin option\n");
  ICBUILDER_CALL guard;
  // The builder is told the present last pin, or null for a model without pins, before the new pin
  // is named.
  Ystructure_model_setup(model, model, last_pin(model), nullptr);
  YMPIN *pin = Ystructure_pin_name(word(objv[3]), 0);
  if (!pin) return model_error("Could not add pin:%s\n", word(objv[3]));
  std::string name = "icpin" + std::to_string(++pin_commandsG);
  // The new record passes to the command, which frees it through free_pin_command when it is
  // deleted, be it by endpin or with the interpreter. This function must not free it.
  create_cmd(interp, name.c_str(), pin_cmd, new PinCommand{pin, model}, free_pin_command);
  // The command's name is the result a script has to keep. It is appended to a result that
  // model_extension has already cleared, so the name stands alone.
  Tcl_AppendResult(interp, name.c_str(), nullptr);
  return TCL_OK;
}

int addport(Tcl_Interp *interp, YMODEL *model, int objc, Tcl_Obj *const objv[]) {
  if (objc < 7) return model_error("Incorrect number of arguments to the addport option\n");
  // The pin must exist already; unlike addpin this form creates none. Words 3 to 6 are the pin,
  // the port, the layer and the vertex list, and options follow from word 7.
  YMPIN *pin = find_pin(model, word(objv[3]));
  if (!pin) return model_error("Could not find model pin:%s in model:%s\n", word(objv[3]), model->name);
  // The option parser takes plain strings, so the object words are collected first. The pointers
  // stay owned by the objects and are used only during this call.
  Words w;
  for (int i = 0; i < objc; i++) w.push_back(word(objv[i]));
  PortOptions o;
  if (!port_options("icmodel", objc, w.data(), 7, false, o)) return TCL_ERROR;
  return add_port(interp, "icmodel", model, pin, w[4], w[5], w[6], o, false);
}

int addportgroup(Tcl_Interp *interp, YMODEL *model, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) return model_error("Incorrect number of arguments to the addportgroup option\n");
  // The permutation word is checked before the builder is set up, so a misspelt one leaves the
  // builder's state alone. Case does not matter.
  int permute;
  if (strcasecmp(word(objv[4]), "PERMUTE") == 0) permute = 1;
  else if (strcasecmp(word(objv[4]), "NOPERMUTE") == 0) permute = 0;
  else return model_error("Unknown portgroup type:%s\n", word(objv[4]));
  ICBUILDER_CALL guard;
  if (Ystructure_port_group_setup(model, model))
    return model_error("You may only add pin groups to SOFTCELL models:%s\n", model->name);
  // The group is created here, empty; its members arrive later through the returned command, which
  // keeps this pointer to find the group again.
  YPORT *group = Ystructure_port_group(word(objv[3]), permute);
  if (!group) return model_error("Could not add port group:%s\n", word(objv[3]));
  std::string name = "icportgroup" + std::to_string(++group_commandsG);
  create_cmd(interp, name.c_str(), portgroup_cmd, new GroupCommand{model, group}, free_group_command);
  Tcl_AppendResult(interp, name.c_str(), nullptr);
  return TCL_OK;
}

// Builds the new model with the same builder calls that a reader would use. It carries over the
// type, the synthesised mark, the version name, the boundary and the pins with their ports; no
// step here copies keepouts or the foreign origin.
int copy_model(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return model_error("Not enough arguments to the copy subcommand.\n");
  const char *target = word(objv[2]);
  // Checked before anything is built, because the copy must not merge into or replace an existing
  // model. The source is then looked up from word 3.
  if (Ystructure_model_find(target)) return model_error("Model:%s already exists.\n", target);
  YMODEL *source = ICmodel_find_objmodel(objc, objv, 3, 1);
  if (!source) return TCL_ERROR;
  ICBUILDER_CALL guard;
  Ystructure_add_model(target, source->type, (source->align & YMODEL_SYNTHESISED) != 0);
  Ystructure_version_init(source->version_name);
  if (source->boundary && source->boundary->count > 0) {
    // The boundary is opened only when the source has vertices, so a model without one gets no
    // empty polygon. The vertex arrays run from 1 to count inclusive.
    Ystructure_boundary_init();
    for (int k = 1; k <= source->boundary->count; k++)
      Ystructure_boundary_add(source->boundary->x[k], source->boundary->y[k]);
    Ystructure_boundary_end();
  }
  for (YMPIN *p = source->pins; p; p = p->next) {
    YMPIN *pin = Ystructure_pin_name(p->name, 0);
    if (!pin) continue;
    // Copies the whole field, so the attributes come along with the type code.
    pin->type = p->type;
    // Appended one by one: the copies keep the source's order.
    YPORT **tail = &pin->ports;
    while (*tail) tail = &(*tail)->next;
    for (YPORT *port = p->ports; port; port = port->next) {
      *tail = Ystructure_port_copy(nullptr, port, 1);
      // Steps to the link inside the port just added. The next copy is written there, which keeps
      // the order without walking the list again.
      tail = &(*tail)->next;
    }
  }
  // The version is closed before the model that contains it, the reverse of the order in which
  // they were opened.
  Ystructure_version_end();
  Ystructure_end_model();
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Gathers two values for each layer, a feature size and a bloat, and hands both tables to the
// worker. Each word is handled in turn, so a later one overrides the layers it names.
int port_keepouts(Tcl_Interp *interp, YMODEL *model, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4 || objc > 6) return model_error("Incorrect number of arguments to the extract option\n");
  const int count = Yreadpar_numlayers();
  // Both tables are indexed by layer id and slot 0 is unused. A layer that no argument mentions
  // keeps 0 in both.
  std::vector<double> feature(static_cast<size_t>(count) + 1, 0.0), bloat(static_cast<size_t>(count) + 1, 0.0);
  bool keep = false;
  for (int i = 3; i < objc; i++) {
    const char *w = word(objv[i]);
    if (strncmp(w, "-keep", 5) == 0) {
      keep = true;
    } else if (strcmp(w, "-all") == 0) {
      if (i + 1 >= objc)
        return model_error("Missing feature size bloat size list for -all switch in command %s extract_port_keepout.\n",
                           "icmodel");
      int n;
      Tcl_Obj **v;
      if (Tcl_ListObjGetElements(nullptr, objv[++i], &n, &v) != TCL_OK)
        return model_error("Incorrect format for port vertex list.\n");
      if (n != 2) return model_error("Wrong # of arguments to -all option of %s extract_port_keepouts command\n", "icmodel");
      double f, b;
      if (Tcl_GetCoordinateFromObj(interp, v[0], &f) != TCL_OK || Tcl_GetCoordinateFromObj(interp, v[1], &b) != TCL_OK)
        return model_error("Incorrect format for port vertex list.\n");
      // Fills every layer at once. With two layers, -all {2 1} followed by {{1 4 3}} leaves layer
      // 1 with 4 and 3 and layer 2 with 2 and 1, before unit conversion; in the opposite order the
      // -all pair would overwrite the triple.
      for (int id = 1; id <= count; id++) feature[id] = f, bloat[id] = b;
    } else {
      int n;
      Tcl_Obj **triples;
      if (Tcl_ListObjGetElements(nullptr, objv[i], &n, &triples) != TCL_OK)
        return model_error("Incorrect format for layer list for %s extract_port_keepouts command:%s\n", "icmodel", w);
      // Any other word is a list of triples: layer, feature size, bloat. The layer may be a name
      // or an id, and the first bad triple stops the command before the worker is called.
      for (int k = 0; k < n; k++) {
        int m;
        Tcl_Obj **t;
        if (Tcl_ListObjGetElements(nullptr, triples[k], &m, &t) != TCL_OK)
          return model_error("Incorrect format for layer list for %s extract_port_keepouts command:%s\n", "icmodel",
                             word(triples[k]));
        if (m != 3)
          return model_error("Improper list of %s extract_port_keepouts command:%s\n", "icmodel", word(triples[k]));
        int id = layer_word("icmodel", word(t[0]));
        if (!id) return TCL_ERROR;
        if (Tcl_GetCoordinateFromObj(interp, t[1], &feature[id]) != TCL_OK ||
            Tcl_GetCoordinateFromObj(interp, t[2], &bloat[id]) != TCL_OK)
          return model_error("Improper list of %s extract_port_keepouts command:%s\n", "icmodel", word(triples[k]));
      }
    }
  }
  if (!foreign_workersG.extract_port_keepouts)
    return model_error("The %s is not built yet: nothing was done.\n", "port keepout extraction (extract_port_keepouts)");
  foreign_workersG.extract_port_keepouts(model, feature.data(), bloat.data(), keep);
  return TCL_OK;
}

int foreign_origin(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // With a model name alone the command just reports; with options it may also set the origin and
  // the name. The values are held in locals until the whole line is parsed, so an error leaves the
  // model untouched.
  if (objc < 3) return model_error("Incorrect number of arguments to the foreign option\n");
  bool boundary = false, unnamed = false, has_x = false, has_y = false;
  double x = 0, y = 0;
  const char *name = nullptr, *model_name = nullptr;
  if (objc == 3) {
    model_name = word(objv[2]);
  } else {
    for (int i = 2; i < objc; i++) {
      const char *w = word(objv[i]);
      if (strncasecmp(w, "-cen", 4) == 0) boundary = false;
      else if (strncasecmp(w, "-bou", 4) == 0) boundary = true;
      else if (strncasecmp(w, "-unn", 4) == 0) unnamed = true;
      else if (strncmp(w, "-xor", 4) == 0 || strncmp(w, "-yor", 4) == 0) {
        // Both origin options share one branch. The second letter, x or y, selects the variable to
        // fill and the mark that it was given; the mark is needed because 0 is a valid origin.
        bool is_x = w[1] == 'x';
        if (i + 1 >= objc)
          return model_error(is_x ? "Missing argument to foreign -xorigin option.\n"
                                  : "Missing argument to foreign -yorigin option.\n");
        if (Tcl_GetCoordinateFromObj(interp, objv[++i], is_x ? &x : &y) != TCL_OK) return TCL_ERROR;
        (is_x ? has_x : has_y) = true;
      } else if (strncmp(w, "-nam", 4) == 0) {
        if (i + 1 >= objc) return model_error("Missing argument to foreign -name option.\n");
        name = word(objv[++i]);
      } else {
        model_name = w;
      }
    }
  }
  if (!model_name) return model_error("No model name supplied.\n");
  YMODEL *model = Ystructure_model_find(model_name);
  if (!model) return model_error("Could not find model:%s\n", model_name);
  // Stored as given: -boundary_relative and -center_relative affect what is printed below, not
  // what is set here.
  if (has_x) model->foreign_x = x;
  if (has_y) model->foreign_y = y;
  if (name) {
    // The model owns this string, so the old one is released and a fresh copy stored. The text of
    // the argument belongs to its Tcl object and could not be kept.
    Ymalloc_free(model->foreign);
    model->foreign = Ystrclone(name);
  }
  Tcl_ResetResult(interp);
  // A model without a foreign name reports an empty result unless -unnamed is given. An origin set
  // by the same command has been stored all the same.
  if (!(model->foreign && *model->foreign) && !unnamed) return TCL_OK;
  // The mode tells which point the stored origin refers to, and the shift converts only when the
  // wanted reference differs. For an unnamed model of width 100 centred on zero, centre mode
  // stores 0 and corner mode stores -50. Boundary output is 0 - 50 = -50 in the first and -50 in
  // the second; centre output is 0 and -50 + 50 = 0.
  const bool centre = (bmodeG & BMODE_FOREIGN_CENTRE) != 0;
  double ox = 0, oy = 0;
  if (centre && boundary) ox = model->extent[0] / 2.0, oy = model->extent[1] / 2.0;
  if (!centre && !boundary) ox = -model->extent[0] / 2.0, oy = -model->extent[1] / 2.0;
  // Half units print exactly at a scale of one more power of ten squared.
  const bool half = centre && (std::fmod(std::fabs(zorvex_rint(model->foreign_x)), 2.0) == 1.0 ||
                               std::fmod(std::fabs(zorvex_rint(model->foreign_y)), 2.0) == 1.0);
  const double scale = Yscale_get();
  const int power = Yscale_power();
  if (half) Yscale_set(scale / Yscale_modifier(-1), power + 2);
  Tcl_Obj *items[] = {Tcl_NewStringObj(model->foreign ? model->foreign : "", -1),
                      Tcl_NewCoordinateObj(model->foreign_x - ox), Tcl_NewCoordinateObj(model->foreign_y - oy),
                      Tcl_NewIntObj(model->foreign_orient)};
  Tcl_Obj *list = Tcl_NewListObj(4, items);
  Tcl_GetString(list);  // the text, while the print power holds
  // Restored only after the text has been made. Tcl keeps that string with the list object, so
  // reading the result later does not print the numbers again at the restored power.
  if (half) Yscale_set(scale / Yscale_modifier(-1), power);
  Tcl_SetObjResult(interp, list);
  return TCL_OK;
}

// Options first, then the model, then the worker. The word that is no option names the model, and
// the last one wins.
int simplify(const Words &w) {
  if (w.size() < 3) return model_error("Incorrect number of arguments to the simplify option\n");
  bool ports = false, keepouts = false, remove = false;
  const char *name = nullptr;
  for (size_t i = 2; i < w.size(); i++) {
    if (strncasecmp(w[i], "-por", 4) == 0) ports = true;
    else if (strncasecmp(w[i], "-kee", 4) == 0) keepouts = true;
    else if (strncasecmp(w[i], "-rem", 4) == 0) remove = keepouts = true;
    else name = w[i];
  }
  if (!name) return model_error("No model name supplied.\n");
  YMODEL *model = Ystructure_model_find(name);
  if (!model) return model_error("Could not find model:%s\n", name);
  // With neither kind chosen there is nothing to do, and the command succeeds even where no worker
  // is installed.
  if (!ports && !keepouts) return TCL_OK;
  if (!foreign_workersG.simplify_model)
    return model_error("The %s is not built yet: nothing was done.\n", "model simplification (simplify_model)");
  // Nonzero means the worker failed. The -remove option has also switched keepouts on, so the
  // worker does not see remove without keepouts.
  if (foreign_workersG.simplify_model(model, ports, keepouts, remove))
    return model_error("Could not simplify model:%s; it is left as it was.\n", name);
  return TCL_OK;
}

void extension_help() {
  const char *const lines[] = {
      "\nAdditional Commands:\n",
      "icmodel addfeeds <model_name> [-stretch spacing] [-layers {layerList}]\n",
      "        Add feedthrus to a model.\n",
      "icmodel addkeepout <model_name> <layer> {x1 y1 x2 y2...} [-nooffset] [-wire]\n",
      "        Add a keepout to the model\n",
      "icmodel addpin <model_name> <pin_name>\n",
      "        Add a pin to the model.  It returns a new command\n",
      "        to and change attributes of the pin.\n",
      "icmodel addportgroup <model_name> <portgroup> {PERMUTE|NOPERMUTE}\n",
      "        Add a port group to a pin.  Only applicable to softcells. \n",
      "        It returns a command to change and define the port group.\n",
      "icmodel addport <model_name> <pin_name> <portName> <layerName> {x1 y1 x2 y2...} [-boundary_relative]\n",
      "        Adds a port to an existing pin.\n",
      " icpin# addport <portName> <layerName> {x1 y1 x2 y2...}\n",
      "        Adds a port to the pin under construction.\n",
      " icpin# endpin\n",
      "        Completes the pin command and removes icpin# command\n",
      "icmodel copy <dest_model_name> <source_model_name>\n",
      "        Copies the source model to the destination\n",
      "icmodel extract_port_keepouts <model_name> <size>\n",
      "        Extract and add port keepouts for any port wider than the given size.\n",
      "icmodel foreign <model_name> [-center_relative | -boundary_relative] [-unnamed] [-xorigin <float>] [-yorigin "
      "<float>] [-name <string>]\n",
      "        Outputs foreign origin data if it exists; empty list otherwise.\n",
      "        The origin is relative to the center of the model unless -boundary_relative is given;\n",
      "        -xorigin, -yorigin and -name set the origin and the foreign name.\n",
      "icmodel simplify <model_name> [-ports] [-keepouts] [-remove_overlapping_keepouts]\n",
      "        Simplifies the model.\n",
      "        -ports merges the ports of each pin, -keepouts the keepouts of each layer;\n",
      "        -remove_overlapping_keepouts also drops keepouts that lie on ports.\n"};
  // Sent through "%s", so the text is not interpreted as a format. The null routine name keeps the
  // lines free of a prefix.
  for (const char *line : lines) Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
}

// Entry point for the words added to icmodel. It checks that models exist, then sends each
// subcommand to its function; those that parse their own model name go first, and the rest share
// one lookup.
int model_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    extension_help();
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  static const char *const kWords[] = {"addfeeds", "addkeepout", "addpin", "addport", "addportgroup", "copy",
                                       "extract_port_keepouts", "foreign", "simplify", nullptr};
  int index;
  // Tcl accepts a unique abbreviation: "addk" is addkeepout, while "addp" fits three words and is
  // refused. "addport" passes although addportgroup starts the same way, because an exact match
  // wins. The index is the position in kWords and is used as the case number below.
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &index) != TCL_OK) return TCL_ERROR;
  if (!model_treeG || Yrbtree_size(model_treeG) == 0) return model_error("No model information available.\n");
  Words w;
  for (int i = 0; i < objc; i++) w.push_back(word(objv[i]));
  // The subcommands that name their model in word 2.
  auto model = [&]() { return ICmodel_find_objmodel(objc, objv, 2, 1); };
  // These four do not have a single existing model at word 2: copy has its new name there, and the
  // others may have options before the name. They must return before the common lookup.
  switch (index) {
    case 0: return addfeeds(w);
    case 5: return copy_model(interp, objc, objv);
    case 7: return foreign_origin(interp, objc, objv);
    case 8: return simplify(w);
    default: break;
  }
  if (objc < 3) {
    // Indexed like kWords. The null entries belong to addfeeds and copy, which have already
    // returned, as have foreign and simplify, whose indices lie past the end of this table. A new
    // subcommand must keep both tables in step.
    static const char *const kCounts[] = {nullptr, "addkeepout", "addpin", "addport", "addportgroup", nullptr, "extract"};
    return model_error("Incorrect number of arguments to the %s option\n", kCounts[index]);
  }
  // A failed lookup returns at once without a further message from here.
  YMODEL *m = model();
  if (!m) return TCL_ERROR;
  switch (index) {
    case 1: return addkeepout(interp, m, objc, objv);
    case 2: return addpin(interp, m, objc, objv);
    case 3: return addport(interp, m, objc, objv);
    case 4: return addportgroup(interp, m, objc, objv);
    default: return port_keepouts(interp, m, objc, objv);
  }
}

}  // namespace

// The extension is attached to the procedure ICmodel_objfunc rather than to a command name.
// Zorvex_Init calls this right after it creates icmodel.
void register_model_extension(Tcl_Interp *interp) { ICregister_extensionObj(interp, ICmodel_objfunc, model_extension); }
