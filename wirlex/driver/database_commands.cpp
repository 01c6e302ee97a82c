// The dimensions the router builds and routes at: icdatabase sets the wire
// width and spacing of all routing layers or of one, resets them to the
// design rules and rebuilds the database; icreserve_layer marks a routing
// layer as reserved for the channel router's layer assignment; icnetlist
// contracts the netlist into its mega nets and answers its state.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "pins.h"
#include "repair.h"
#include "route.h"
#include "ydset.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ystring.h"

namespace {

constexpr const char *kDatabase = "icdatabase";
constexpr const char *kReserve = "icreserve_layer";
constexpr const char *kNetlist = "icnetlist";

int database_help() {
  static const char *const kLines[] = {
      "icdatabase spacing - returns the spacing of all layer.",
      "icdatabase spacing <spacing> - sets all layers to a given spacing.",
      "icdatabase spacing layer <layerid|layerName> <spacing> - sets layer to given spacing.",
      "icdatabase spacing normal - resets all layers to minimum design rules.",
      "icdatabase width - returns the widths of all layer.",
      "icdatabase width <width> - sets the widths of all layer the the specified width.",
      "icdatabase width layer <layerid|layerName> <width> - sets layer to given width.",
      "icdatabase update - After all layer spacing and width are set, an update must be performed to prepare the "
      "database for routing at these dimensions. After execution of command all net routing will be performed at the "
      "given spacing and width."};
  Ymessage_print(YMSG_ERROR, kDatabase, "Wrong # of args!\n");
  for (const char *line : kLines) Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
  return TCL_ERROR;
}

// An action word: its first letter in lower case, the rest in any case.
bool action(const char *word, const char *name) { return word[0] == name[0] && strcasecmp(word + 1, name + 1) == 0; }

// One of the two dimensions: its values and mark per routing layer.
struct Dimension {
  const char *name;  // "spacing" or "width"
  double *RouterTech::*first, *RouterTech::*second;
  int *RouterTech::*mark;
  bool width;  // widths also set the half widths and check the pins
};

constexpr Dimension kSpacing{"spacing", &RouterTech::fixed_spacing, &RouterTech::fixed_spacing_vert,
                             &RouterTech::fixed_spacing_on, false};
constexpr Dimension kWidth{"width", &RouterTech::alt_width, &RouterTech::alt_width_vert, &RouterTech::alt_width_on,
                           true};

std::string user_units(double x) {
  char buffer[64];
  return Yscale_out_string(buffer, x, 0);
}

// The marked layers with their value, "<layer> <value>" each.
void list_dimension(Tcl_Interp *interp, const Dimension &d) {
  RouterTech *t = router_tech();
  Tcl_ResetResult(interp);
  for (int l = 1; l <= t->nrouting; l++)
    if ((t->*d.mark)[l])
      Tcl_AppendElement(interp, (std::string(router_layer_name(l)) + " " + user_units((t->*d.first)[l])).c_str());
}

void set_dimension(const Dimension &d, int layer, double v) {
  RouterTech *t = router_tech();
  (t->*d.first)[layer] = (t->*d.second)[layer] = v;
  if (d.width) t->alt_half_width[layer] = t->alt_half_width_vert[layer] = v * 0.5;
  (t->*d.mark)[layer] = 1;
}

// A value in user units that must be positive, in internal units; false
// after the message.
bool positive_value(const Dimension &d, const char *word, double *v) {
  char *end = nullptr;
  const double user = strtod(word, &end);
  *v = end != word && !*end ? Yscale_in(user) : 0;
  if (*v > 0) return true;
  const std::string shown = end != word && !*end ? user_units(*v) : std::string(word);
  Ymessage_print2(YMSG_ERROR, kDatabase, d.width ? "Invalid width:%s\n" : "Invalid spacing:%s\n", shown.c_str());
  return false;
}

// A layer word as its routing index; 0 after the message.
int routing_layer(const char *routine, const char *word, int id) {
  if (id < 1 || id > router_tech()->nlayers) {
    Ymessage_print2(YMSG_ERROR, routine, "Layer [%s] is invalid or out of bounds\n", word);
    return 0;
  }
  const int index = layer_routing_index(id);
  if (!index) Ymessage_print2(YMSG_ERROR, routine, "Layer is not a routing layer:%d\n", id);
  return index;
}

int dimension_command(Tcl_Interp *interp, int argc, const char *argv[], const Dimension &d) {
  RouterTech *t = router_tech();
  if (argc == 4) {
    Ymessage_print2(
        YMSG_ERROR, kDatabase,
        d.width ? "Not enough arguments to %s width command.\n" : "Not enough arguments to %s spacing command.\n",
        argv[0]);
    return TCL_ERROR;
  }
  if (argc == 3 && strcmp(argv[2], "normal") == 0) {
    for (int l = 1; l <= t->nrouting; l++) (t->*d.mark)[l] = 0;
  } else if (argc == 3) {
    double v;
    if (!positive_value(d, argv[2], &v)) return TCL_ERROR;
    for (int l = 1; l <= t->nrouting; l++) set_dimension(d, l, v);
  } else if (argc == 5) {
    // The word after the dimension is not read.
    const int layer = routing_layer(kDatabase, argv[3], layer_word_id(argv[3]));
    double v;
    if (!layer || !positive_value(d, argv[4], &v)) return TCL_ERROR;
    set_dimension(d, layer, v);
  }
  if (argc > 2 && d.width) pin_width_check();
  list_dimension(interp, d);
  return TCL_OK;
}

// Rebuilds the database for the dimensions set; all routing layers must
// agree on whether database widths are in force.
int database_update(Tcl_Interp *interp) {
  const int saved = verify_tilesG;
  verify_tilesG = 0;
  tiledata_routing_init(0, 1);
  virtual_pin_assignment(nullptr);
  pin_width_check();
  convert_to_contours(nullptr);
  verify_tilesG = saved;
  RouterTech *t = router_tech();
  for (int l = 2; l <= t->nrouting; l++) {
    if (t->alt_width_on[l] == t->alt_width_on[1]) continue;
    Ymessage_print(YMSG_ERROR, kDatabase, "Not all routing layers have the same database state.\n");
    Ymessage_print2(YMSG_ERROR, kDatabase, "Width layer 1:%d layer %d:%d\n", t->alt_width_on[1], l, t->alt_width_on[l]);
    Ymessage_print(YMSG_ERROR, kDatabase, "Database update unsuccessful.\n");
    return TCL_ERROR;
  }
  update_via_array_switch();
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int reserve_help() {
  return print_help(kReserve, {"Wrong # of args!\n", "icreserve_layer <layerid> [on|off]\n",
                               "icreserve_layer <layername> [on|off]\n"});
}

// A layer word of icreserve_layer: a decimal id, else a layer name in any case.
int reserve_layer_id(const char *word) {
  if (Ystr_isa_integer(word)) return atoi(word);
  for (int id = 1; id <= router_tech()->nlayers; id++) {
    const char *name = Yreadpar_id2layer(id);
    if (name && strcasecmp(name, word) == 0) return id;
  }
  return 0;
}

int netlist_help() {
  return print_help(
      kNetlist,
      {"Wrong # of args!\n",
       "icnetlist contract [-retain_feeds|-no_retain_feeds] [-clean|-no_clean] - contract a netlist.\n",
       "   The option -retain_feeds keeps feedthrus as pins to be required.\n",
       "   The option -no_retain_feeds does not require feedthrus as determined by the global router.\n",
       "   The default is to retain feedthrus from the global router.\n",
       "   The option -clean cleans the database immediately to remove an dangling feedthru routing.\n",
       "   The option -no_clean omits the database clean step \n",
       "   The default is to clean the database after contraction.\n",
       "icnetlist is_contractable - returns whether netlist is contractable.\n",
       "icnetlist state - contract state.  Returns true if in contracted state; false otherwise\n",
       "icnetlist uncontract - uncontract a netlist.\n"});
}

int contract(int argc, const char *argv[]) {
  bool retain = true, clean = true;
  if (argc == 3) {
    const char *w = argv[2];
    if (strncmp(w, "-no_retain_feeds", 5) == 0 || strncmp(w, "-noretain_feeds", 5) == 0) {
      retain = false;
    } else if (strncmp(w, "-retain_feeds", 4) == 0) {
      retain = true;
    } else if (strncmp(w, "-no_clean", 5) == 0 || strncmp(w, "-noclean", 5) == 0) {
      clean = false;
    } else if (strncmp(w, "-clean", 4) == 0) {
      clean = true;
    } else {
      Ymessage_print2(YMSG_ERROR, kNetlist, "Unknown argument to %s contract command:%s\n", kNetlist, w);
      return TCL_ERROR;
    }
  }
  if (umodeG & UMODE_CONTRACTED) {
    Ymessage_print(YMSG_ERROR, kNetlist, "netlist is already in a contracted state.\n");
    return TCL_ERROR;
  }
  if (nummegaG <= 0) {
    Ymessage_print(YMSG_ERROR, kNetlist, "netlist is not contractable.\n");
    return TCL_ERROR;
  }
  if (!route_neighboursG.contract_netlist) {
    Ymessage_print(YMSG_ERROR, kNetlist, "Netlist contraction is not available in this version.\n");
    return TCL_ERROR;
  }
  if (route_neighboursG.contract_netlist(retain ? 1 : 0)) return TCL_ERROR;
  move_pins_to_end();  // the rebuilt lists keep initially placed virtual ports last
  if (clean) {
    clean_unconnected(0);
    convert_to_contours(nullptr);
  }
  return TCL_OK;
}

// More than one net in some set of the equivalent nets.
bool contractable() {
  return equiv_net_setG && Ydset_parent_size(equiv_net_setG) != Ydset_superset_size(equiv_net_setG);
}

}  // namespace

int icnetlist_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || argc > 3 || strcmp(argv[1], "-help") == 0) return netlist_help();
  const char *w = argv[1];
  if (strncmp(w, "cont", 4) == 0) return contract(argc, argv);
  if (strncmp(w, "is", 2) == 0) {
    Tcl_SetResult(interp, const_cast<char *>(contractable() ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  if (strcmp(w, "state") == 0) {
    Tcl_SetResult(interp, const_cast<char *>((umodeG & UMODE_CONTRACTED) ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  // Going back from a contracted netlist is not built: say so rather than
  // answer as if it were done.
  if (strncmp(w, "unco", 4) == 0) {
    Ymessage_print2(YMSG_ERROR, kNetlist, "%s uncontract is not supported.\n", kNetlist);
    return TCL_ERROR;
  }
  Ymessage_print2(YMSG_ERROR, kNetlist, "Unknown option to %s command: %s\n", kNetlist, w);
  return TCL_ERROR;
}

int icdatabase_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || argc > 5 || strcmp(argv[1], "-help") == 0) return database_help();
  if (action(argv[1], "spacing")) return dimension_command(interp, argc, argv, kSpacing);
  if (action(argv[1], "width")) return dimension_command(interp, argc, argv, kWidth);
  if (action(argv[1], "update")) return database_update(interp);
  Ymessage_print2(YMSG_ERROR, kDatabase, "Unknown option:%s\n", argv[1]);
  return TCL_ERROR;
}

int icreserve_layer_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return reserve_help();
  const int layer = routing_layer(kReserve, argv[1], reserve_layer_id(argv[1]));
  if (!layer) return TCL_ERROR;
  int on = 0;
  if (argc == 3) {
    if (strcasecmp(argv[2], "on") == 0) {
      on = 1;
    } else if (strcasecmp(argv[2], "off") != 0) {
      Ymessage_print2(YMSG_ERROR, kReserve, "Unknown option:%s\n", argv[2]);
      Tcl_AppendResult(interp, "ERROR:", kReserve, ":Unknown option:", argv[2], nullptr);
      return TCL_ERROR;
    }
  }
  reserved_layer_mark(layer) = on;
  Tcl_ResetResult(interp);
  return TCL_OK;
}
