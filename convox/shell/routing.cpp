// The routing and region commands: the routing file read and written,
// rectangles and vias added by hand, the region file, and the frame and
// origin of the first routing area (an area keeps no routing grid).
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assembly.h"
#include "def.h"
#include "physical.h"
#include "rules.h"
#include "shell.h"
#include "timing.h"
#include "ymessage.h"

namespace {

using Argv = const char **;

// Tcl command handlers that change or report the routing held in the store behind YroutingG. The
// handlers that add shapes check every word first, then let net_group choose the area and the
// net's group, and only then add the shape, so a mistyped word leaves the routing as it was. Typed
// lengths pass through Yscale_in on the way in, and the frame and origin answers through
// Yscale_out_string on the way out. Shapes are stored relative to their area's origin. The two
// functions at the end bind the handlers to their command names.
bool is_help(int argc, Argv argv) { return argc >= 2 && strcmp(argv[1], "-help") == 0; }
// Only the first n characters count, so an option may be shortened to n characters but no further:
// with 5, "-igno" matches -ignore_feedthrus and "-ign" does not.
bool prefix(const char *word, const char *option, size_t n) { return strncmp(word, option, n) == 0; }

// The number of lines is deduced from the braced list at the call. The result is TCL_ERROR even
// when help was asked for, so callers can return it directly.
template <size_t N>
int usage(const char *routine, const char *const (&lines)[N]) {
  usage_lines(routine, lines, N);
  return TCL_ERROR;
}

// A whole decimal number filling the word.
bool whole_number(const char *word, long *value) {
  char *end;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would refuse a good number.
  errno = 0;
  *value = strtol(word, &end, 10);
  // Refuses the empty word, trailing text as in "12x", and a number too large for a long. A sign
  // is accepted, so callers must check the range themselves.
  return *word && !*end && errno == 0;
}

// The numbers of a list of points in internal units; false after the message.
bool points(Tcl_Interp *interp, const char *list, int want, const char *too_few, std::vector<double> *out) {
  int count;
  const char **words;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) {
    Ymessage_print(YMSG_ERROR, "icrouting", "trouble splitting list of points.\n");
    return false;
  }
  // A wrong count skips the loop, and the first word that is no number ends it; both are reported
  // with the caller's too_few text.
  bool ok = count == want;
  for (int i = 0; ok && i < count; i++) {
    double value;
    // No interpreter is passed, so Tcl leaves no message of its own in the result.
    ok = Tcl_GetDouble(nullptr, words[i], &value) == TCL_OK;
    out->push_back(Yscale_in(value));
  }
  // Tcl_SplitList puts the array and its strings in one block, so this one call frees both, and no
  // word may be read after it.
  Tcl_Free(reinterpret_cast<char *>(words));
  if (!ok) Ymessage_print(YMSG_ERROR, "icrouting", too_few);
  return ok;
}

// The design net of a name, else of an index number; 0 after the message.
int find_net(const char *word) {
  // The name is tried first: a net called "12" is found before the net with index 12.
  if (int net = SAtime_net_index(word)) return net;
  long index;
  if (!whole_number(word, &index)) {
    Ymessage_print2(YMSG_ERROR, "icrouting", "Could not find net:%s\n", word);
    return 0;
  }
  // Indices start at 1, which leaves 0 free to mean failure. The bounds are tested on the long,
  // before it is narrowed to int.
  if (index < 1 || index > numnetsG) {
    Ymessage_print2(YMSG_ERROR, "icrouting", "Net index is out of bounds:%ld\n", index);
    return 0;
  }
  return static_cast<int>(index);
}

// A layer name or a number 1..layers; 0 after the message.
int find_layer(const char *word) {
  // As with nets, a name wins over a number, and 0 can report failure because layer numbers start
  // at 1.
  int layer = _Yreadpar_layer2id(word, 0);
  if (layer > 0) return layer;
  long number;
  if (whole_number(word, &number) && number >= 1 && number <= Yreadpar_numlayers()) return static_cast<int>(number);
  Ymessage_print2(YMSG_ERROR, "icrouting", "layer not found:%s #layers:%d\n", word, Yreadpar_numlayers());
  return 0;
}

// The area that hand-added routing goes to, made current: the first area of
// the whole design, a new one when the store is empty, else the first area
// with its origin put at (0, 0), so that typed coordinates stay as typed.
RoutingArea *default_area() {
  RoutingArea *entire = YroutingG;
  while (entire && entire->mode != YROUTING_AREA_ENTIRE) entire = entire->next;
  if (entire) return Yrouting_init(entire->name, YROUTING_AREA_ENTIRE, 2);
  // A design named "chip" gets the area "chip_entire".
  if (!YroutingG) return Yrouting_init((std::string(cktNameG) + "_entire").c_str(), YROUTING_AREA_ENTIRE, 2);
  // Reached only when the store has areas but none of the whole design. The callers subtract the
  // area's origin from typed points, so an origin of zero leaves them unchanged.
  Yrouting_origin(0, 0, YROUTING_ORIGIN_PROGRAM);
  return YroutingG;
}

// The net's fixed group of group number 0 in the default area; null after a message.
RoutingArea *net_group(int net) {
  // The area must be settled before the group is asked for, since the group is to lie in that
  // area.
  RoutingArea *area = default_area();
  if (!Yrouting_net_group(netarrayG[net]->name, 0, 1)) {
    Ymessage_print2(YMSG_ERROR, "icrouting", "Could not find net:%s\n", netarrayG[net]->name);
    return nullptr;
  }
  return area;
}

// The words are net, layer and corner list. Each lookup prints its own message on failure, so the
// handler only has to return.
int add_rect(Tcl_Interp *interp, int argc, Argv argv) {
  if (argc != 5) {
    Ymessage_print2(YMSG_ERROR, "icrouting", "wrong # of argument to the %s addrect command\n", argv[0]);
    return TCL_ERROR;
  }
  int net = find_net(argv[2]);
  if (!net) return TCL_ERROR;
  int layer = find_layer(argv[3]);
  if (!layer) return TCL_ERROR;
  std::vector<double> p;
  if (!points(interp, argv[4], 4, "rectangle needs 4 coordinates.\n", &p)) return TCL_ERROR;
  RoutingArea *area = net_group(net);
  if (!area) return TCL_ERROR;
  // The rectangle joins the store's current group, which is why net_group has to run just before.
  RoutingObject *rect = Yrouting_wire_addto_group(Yrouting_storeG.group, layer, YROUTING_RECT);
  // Read after net_group, because choosing the area may have moved its origin.
  const double ox = area->origin_x, oy = area->origin_y;
  // The corners may be typed in any order. In internal units, {40 60 0 30} with the origin at (10,
  // 10) is stored as -10 20 30 50.
  Yrouting_wire_rect(rect, std::min(p[0], p[2]) - ox, std::min(p[1], p[3]) - oy, std::max(p[0], p[2]) - ox,
                     std::max(p[1], p[3]) - oy);
  return TCL_OK;
}

int add_via(Tcl_Interp *interp, int argc, Argv argv) {
  // Five words without an orientation, seven with the orient keyword and its code, which is then
  // argv[6].
  if (argc != 5 && argc != 7) {
    Ymessage_print2(YMSG_ERROR, "icrouting", "wrong # of argument to the %s addvia command\n", argv[0]);
    return TCL_ERROR;
  }
  int net = find_net(argv[2]);
  if (!net) return TCL_ERROR;
  int bottom, top;
  // The two layers are fetched only to learn whether the via exists; the via is placed by its name
  // below.
  if (!_Yreadpar_vianame2layers(argv[3], &bottom, &top, 0)) {
    Ymessage_print2(YMSG_ERROR, "icrouting", "could not find via:%s\n", argv[3]);
    return TCL_ERROR;
  }
  std::vector<double> p;
  if (!points(interp, argv[4], 2, "via needs 2 coordinates.\n", &p)) return TCL_ERROR;
  // Stays 0 when no orientation is typed.
  long orient = 0;
  // The orientation indexes the transformations: only the eight codes.
  if (argc == 7 && (!whole_number(argv[6], &orient) || orient < 0 || orient > 7)) {
    Ymessage_print2(YMSG_ERROR, "icrouting", "Invalid orientation:%s\n", argv[6]);
    return TCL_ERROR;
  }
  // Called after the last check, since it may create an area or move an origin.
  RoutingArea *area = net_group(net);
  if (!area) return TCL_ERROR;
  Yrouting_via(argv[3], p[0] - area->origin_x, p[1] - area->origin_y, static_cast<int>(orient));
  return TCL_OK;
}

int routing_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0)
    return usage("icrouting", {"Wrong # of args!\n", "icrouting addrect <net> <layer> {x1 y1 x2 y2}\n",
                               "   - add an rectangle to the routing.\n", "   For example:\n",
                               " icrouting addrect Vdd M1 {0 30 40 60}\n",
                               "icrouting addvia <net> <viaName> {x y} [orient {0|1|2|3|4|5|6|7}\n",
                               "   - add a via to the routing.  Orient is optional\n", "   For example:\n",
                               " icrouting addvia Vdd via12 {0 30}\n", "icrouting convert_centerline\n",
                               "   - converts routing to centerline format as much as possible.\n"});
  Tcl_ResetResult(interp);
  // Subcommands match in any case; the two that add shapes want the full word, while the
  // conversion needs only its first four letters.
  if (strcasecmp(argv[1], "addrect") == 0) return add_rect(interp, argc, argv);
  if (strcasecmp(argv[1], "addvia") == 0) return add_via(interp, argc, argv);
  if (strncasecmp(argv[1], "conv", 4) == 0) {
    process_technology(0);
    convert_to_centerline_paths();
    return TCL_OK;
  }
  Ymessage_print2(YMSG_ERROR, "icrouting", "unknown option:%s\n", argv[1]);
  return TCL_ERROR;
}

int read_routing_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv)) {
    // Held in a named string because the array below keeps a pointer into it until the usage text
    // is printed.
    const std::string defaults = std::string("Default file: ") + default_file("rte");
    const char *lines[] = {
        "Wrong # of args!",
        "icread_routing [-create_nets] [-ignore_feedthrus] [-nocreate_nets] [<filename>|-help]",
        "The -create_nets option tells the translator to create a net if it doesn't already exist in the "
        "netlist.  The -nocreate_nets option makes this an error. The default is to create the net.",
        defaults.c_str()};
    usage_wrapped("icread_routing", lines, 4);
    return TCL_ERROR;
  }
  // Nets are created by default. The options are applied from left to right, so the last of
  // -create_nets and -nocreate_nets decides, and likewise the last file name.
  int flags = YWIRING_CREATE_NETS;
  std::string file = default_file("rte");
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (prefix(w, "-igno", 5)) flags |= YWIRING_SKIP_FEEDS;
    else if (prefix(w, "-crea", 5)) flags |= YWIRING_CREATE_NETS;
    else if (prefix(w, "-nocr", 5)) flags &= ~YWIRING_CREATE_NETS;
    else if (unknown_option("icread_routing", w)) return command_usage(read_routing_cmd, interp, "icread_routing");
    else file = w;
  }
  Tcl_ResetResult(interp);
  cct_routing_init();
  // A net refused by -nocreate_nets is an error of the read, not a routing file read well.
  ErrorWatch errors;
  // The watch has to exist before the read starts, so that errors printed during it count.
  // Ywiring_read answers 0 for success.
  if (Ywiring_read(file.c_str(), 0, flags) != 0 || errors.grew()) return TCL_ERROR;
  Ymessage_print2(YMSG_PLAIN, "icread_routing", "%s read.\n", file.c_str());
  return TCL_OK;
}

int write_routing_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc == 2 && strcmp(argv[1], "-help") == 0) {
    usage("icwrite_routing", {"Wrong # of args!\n", "icwrite_routing [<filename>|-help]\n"});
    Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file("rte"));
    return TCL_ERROR;
  }
  // Each option sets one flag and several may be combined. The number is how many characters must
  // match, so "-rows" is taken as -row.
  static const struct {
    const char *name;
    size_t n;
    int flag;
  } kOptions[] = {{"-adjust_off", 11, YROUTING_WR_RELATIVE},
                  {"-global", 7, YROUTING_WR_GLOBAL},
                  {"-first", 6, YROUTING_WR_FIRST},
                  {"-row", 4, YROUTING_WR_ROWS}};
  int flags = 0;
  double units = 1000;
  std::string file = default_file("rte");
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    // A word without a leading dash is the file name; if there are several, the last one holds.
    if (w[0] != '-') {
      file = w;
      continue;
    }
    bool taken = false;
    // The loop runs on after a match, and taken keeps a later entry from adding its flag too.
    for (const auto &o : kOptions)
      if (!taken && prefix(w, o.name, o.n)) flags |= o.flag, taken = true;
    if (taken) continue;
    if (strcmp(w, "-units") == 0) {
      if (i + 1 >= argc) {
        Ymessage_print(YMSG_ERROR, "icwrite_routing", "Not enough arguments to the -units option\n");
        return TCL_ERROR;
      }
      // The increment steps over the value, which the loop would otherwise take for a file name.
      if (Tcl_GetDouble(interp, argv[++i], &units) != TCL_OK) return TCL_ERROR;
      continue;
    }
    unknown_option("icwrite_routing", w);  // reported and passed over
  }
  Tcl_ResetResult(interp);
  // An empty store is only a warning: the command succeeds and does not call the writer.
  if (!YroutingG) {
    Ymessage_print(YMSG_WARNING, "icwrite_routing", "No routing information present.\n");
    return TCL_OK;
  }
  // Yrouting_write answers nonzero for success, the reverse of Ywiring_read and read_region.
  if (!Yrouting_write(file.c_str(), units, flags)) return TCL_ERROR;
  Ymessage_print2(YMSG_PLAIN, "icwrite_routing", "%s written.\n", file.c_str());
  return TCL_OK;
}

int read_region_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc > 2 || is_help(argc, argv)) {
    usage("icread_region", {"Wrong # of args!\n", "icread_region [<filename>|-help]\n"});
    Ymessage_print2(YMSG_ERROR, nullptr, "Default file: %s\n", default_file("reg"));
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  // read_region answers nonzero on failure.
  return read_region(argc == 2 ? argv[1] : default_file("reg")) ? TCL_ERROR : TCL_OK;
}

// The first area, or null after the messages that ask for a region file.
RoutingArea *first_area(Tcl_Interp *interp, const char *routine) {
  if (YroutingG) return YroutingG;
  Ymessage_print(YMSG_ERROR, routine, "No region information.\n");
  Ymessage_print(YMSG_ERROR, nullptr, "Please invoke icread_region first.\n");
  // The text is also set as the Tcl result, so a script that catches the error can read it.
  // TCL_STATIC suits a literal, which outlives the call.
  Tcl_SetResult(interp, const_cast<char *>("No region information"), TCL_STATIC);
  return nullptr;
}

// Lengths typed in user units, converted in; false after Tcl's message.
bool lengths(Tcl_Interp *interp, Argv words, int count, double *out) {
  for (int i = 0; i < count; i++) {
    // Unlike points, this passes the interpreter, so Tcl's own message about the bad word becomes
    // the command's result. Values converted before the failure remain in out, and the callers
    // drop them.
    if (Tcl_GetDouble(interp, words[i], &out[i]) != TCL_OK) return false;
    out[i] = Yscale_in(out[i]);
  }
  return true;
}

// The answer: lengths in user units separated by blanks.
void answer(Tcl_Interp *interp, std::initializer_list<double> values) {
  std::string text;
  for (double v : values) {
    char buffer[64];
    if (!text.empty()) text += ' ';
    // The text is appended at once because the buffer lasts only for this turn of the loop.
    text += Yscale_out_string(buffer, v, 0);
  }
  // TCL_VOLATILE makes Tcl copy the text, which is destroyed when this function returns.
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
}

int routing_frame_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || (argc != 1 && argc != 5))
    return usage("icrouting_frame", {"Wrong # of args!\n", "icrouting_frame [llx lly urx ury | -help]\n",
                                     "Set the routing frame.\n", "Without any arguments returns current setting.\n"});
  RoutingArea *area = first_area(interp, "icrouting_frame");
  if (!area) return TCL_ERROR;
  if (argc == 5) {
    double c[4];
    if (!lengths(interp, argv + 1, 4, c)) return TCL_ERROR;
    // Corners in the wrong order are refused, not swapped as addrect does: 10 0 5 20 fails because
    // 10 > 5. Equal edges pass, so a frame may have no width or height.
    if (c[0] > c[2] || c[3] < c[1]) {
      Ymessage_print(YMSG_ERROR, "icrouting_frame", "Invalid coordinates.\n");
      Tcl_SetResult(interp, const_cast<char *>("Invalid coordinates."), TCL_STATIC);
      return TCL_ERROR;
    }
    Yrouting_frame(c[0], c[1], c[2], c[3]);
  }
  // The answer is read from the area's fields, so setting and asking reply in the same form.
  answer(interp, {area->frame_x1, area->frame_y1, area->frame_x2, area->frame_y2});
  return TCL_OK;
}

int routing_origin_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || (argc != 1 && argc != 3))
    return usage("icrouting_origin", {"Wrong # of args!\n", "icrouting_origin [x y | -help]\n",
                                      "Set the routing origin.\n", "Without any arguments returns current setting.\n"});
  RoutingArea *area = first_area(interp, "icrouting_origin");
  if (!area) return TCL_ERROR;
  if (argc == 3) {
    double c[2];
    // Both numbers are converted before the origin is touched, so a bad second word changes
    // nothing.
    if (!lengths(interp, argv + 1, 2, c)) return TCL_ERROR;
    Yrouting_origin(c[0], c[1], YROUTING_ORIGIN_PROGRAM);
  }
  answer(interp, {area->origin_x, area->origin_y});
  return TCL_OK;
}

// The routing store keeps no grid for an area (a region file's GRID is
// read and dropped too), so the four numbers have nowhere to go: the
// command checks them and fails, leaving the origin, which
// icrouting_origin sets, as it was.
int routing_grid_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (is_help(argc, argv) || argc != 5)
    return usage("icrouting_grid", {"Wrong # of args!\n", "icrouting_grid <n1> <n2> <n3> <n4> | -help\n",
                                    "Routing grids of areas are not kept: the command changes nothing.\n",
                                    "The routing origin is set with icrouting_origin.\n"});
  double numbers[4];
  // The converted numbers are not used. The call is here so that a word that is no number gets
  // Tcl's own message instead of the one below.
  if (!lengths(interp, argv + 1, 4, numbers)) return TCL_ERROR;
  Ymessage_print(YMSG_ERROR, "icrouting_grid", "Routing grids of areas are not kept: nothing was changed.\n");
  Tcl_SetResult(interp, const_cast<char *>("Routing grids of areas are not kept"), TCL_STATIC);
  return TCL_ERROR;
}

}  // namespace

// The handlers are local to this file, so scripts reach them only through the names given here.
void register_routing_readers(Tcl_Interp *interp) {
  create_cmd(interp, "icread_region", read_region_cmd, nullptr, nullptr);
  create_cmd(interp, "icread_routing", read_routing_cmd, nullptr, nullptr);
  create_cmd(interp, "icrouting", routing_cmd, nullptr, nullptr);
  create_cmd(interp, "icrouting_frame", routing_frame_cmd, nullptr, nullptr);
  create_cmd(interp, "icrouting_grid", routing_grid_cmd, nullptr, nullptr);
  create_cmd(interp, "icrouting_origin", routing_origin_cmd, nullptr, nullptr);
}

// Registered apart from the readers, so the caller decides separately whether an interpreter can
// write routing.
void register_routing_writer(Tcl_Interp *interp) {
  create_cmd(interp, "icwrite_routing", write_routing_cmd, nullptr, nullptr);
}
