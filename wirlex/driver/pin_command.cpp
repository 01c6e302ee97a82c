// The pin command icpin, the pin objects a script draws new pins with, and
// the pins made from a net's prerouted wiring.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "input.h"
#include "pins.h"
#include "trace.h"
#include "ygeometry.h"
#include "yhash.h"
#include "ymessage.h"
#include "ynetlist.h"
#include "yrules.h"
#include "yscale.h"
#include "ystring.h"

namespace {

// Half the side of the square, centred on the origin, that the plane enumerations in object_test
// and pins_from_prerouting search: both run from -2^43 to 2^43 in x and in y.
constexpr double kPlane = 8796093022208.0;  // 2^43
constexpr const char *kRoutine = "icpin";

// A prefix test for abbreviated options. substr cuts at the end of the word, so a shorter word
// fails: "-wid" and "-width" both begin with "-wid", "-wi" does not. Whatever follows the prefix
// is not looked at.
bool begins(std::string_view word, std::string_view prefix) { return word.substr(0, prefix.size()) == prefix; }

// ---------------------------------------------------------------- pin objects

// A via placed on an object: its cut rectangle on the cut layer.
struct OBJVIA {
  // The cut after placing, in internal units at its final position. It is the same rectangle
  // draw_via put into the store, so a rectangle read back at commit can be matched to it.
  YRECT rect;
  // Points into the router's technology, which keeps ownership; pin_object_free leaves it alone.
  const RouterVia *via;
  int layer;
};

// A pin object draws a new pin; a geometry object (pin null) draws metal
// of its net, painted as routing when it ends.
struct PINOBJ {
  // Owned by the object until object_end links the pin into its net and instance; from then on the
  // object may go but the pin must stay. Null is what marks a geometry object throughout the
  // handlers.
  YGPIN *pin;
  // The shapes drawn so far, by layer. The object owns the store, and pin_object_free releases it
  // on the commit paths as well as on free.
  YGEOMETRY *store;
  std::vector<OBJVIA> vias;
  int layer;  // the current layer, a routing layer; 0 until set
  int net;    // a geometry object's net, 0 until set
};

// Returned by reference, so the net subcommand can assign through it. A pin object keeps its net
// in the pin itself, and its own net field stays 0.
int &object_net(PINOBJ *o) { return o->pin ? o->pin->net : o->net; }

// Finds the first placed via whose cut touches the rectangle on the same layer. The comparisons
// include the edges: a cut from x 10 to 20 matches a rectangle from 20 to 30 if their y ranges
// also meet. The object comes as void* because object_end hands this function on as a callback
// together with its PINOBJ.
const RouterVia *obj_find_via(void *object, const YRECT *rect, int layer) {
  for (const OBJVIA &v : static_cast<PINOBJ *>(object)->vias)
    if (v.layer == layer && v.rect.x1 <= rect->x2 && rect->x1 <= v.rect.x2 && v.rect.y1 <= rect->y2 &&
        rect->y1 <= v.rect.y2)
      return v.via;
  return nullptr;
}

int pin_obj_cmd(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]);

// Makes the pin first, so that a failure leaves nothing to undo. The new object has no current
// layer and no drawn shapes, and its store has room for all layers of the technology, cuts
// included.
PINOBJ *pin_object_new(const char *name) {
  YGPIN *pin = pin_new(name);
  if (!pin) return nullptr;
  auto *object = new PINOBJ{pin, Ygeometry_start(nullptr, router_tech()->nlayers, 1), {}, 0, 0};
  return object;
}

// The object's records; the pin too unless it was committed.
void pin_object_free(Tcl_Interp *interp, PINOBJ *object, const char *name, bool with_pin) {
  // commit_rects runs the handler under the bare name "icnet" without having made a command for
  // it, so there is nothing to delete. The comparison is of whole names: "icnet" is spared, while
  // a numbered name such as "icgeometry7" is deleted.
  if (std::strcmp(name, "icnet") != 0 && std::strcmp(name, "icpin") != 0 && std::strcmp(name, "icgeometry") != 0)
    Tcl_DeleteCommand(interp, name);
  Ygeometry_free(object->store);
  if (with_pin && object->pin) pin_release(object->pin);
  delete object;
}

// Numbers of a list in user units, converted in; false when the list does
// not hold `want` numbers (or an even count when want is 0).
bool read_points(Tcl_Interp *interp, const char *name, const char *list, size_t want, std::vector<double> *out) {
  int count = 0;
  const char **items = nullptr;
  // A malformed list, such as one with an unmatched brace, fails here, and Tcl has then put its
  // own message in the interpreter's result.
  if (Tcl_SplitList(interp, list, &count, &items) != TCL_OK) return false;
  out->clear();
  bool ok = true;
  for (int i = 0; i < count && ok; i++) {
    // The whole word has to be a number: strtod must consume at least one character and stop at
    // the end of the word. "12" passes, while "12a" and an empty word end the loop.
    char *end = nullptr;
    double v = strtod(items[i], &end);
    ok = end != items[i] && *end == '\0';
    out->push_back(Yscale_in(v));
  }
  // Tcl_SplitList returns the pointer array and the strings in one block, so one Tcl_Free releases
  // both.
  Tcl_Free(reinterpret_cast<char *>(items));
  // With want 4 the list {0 0 10} is refused for having three numbers. With want 0 an even count
  // is enough, and an empty list passes too, so such callers must cope with no points.
  if (ok && (want ? out->size() == want : out->size() % 2 == 0)) return true;
  if (!ok || want) Ymessage_print2(YMSG_ERROR, name, "Wrong number of points specified.\n");
  else Ymessage_print2(YMSG_ERROR, name, "Number of points must be even.\n");
  return false;
}

void object_usage(const char *name) {
  Ymessage_print2(YMSG_ERROR, name, "Wrong # of args!\n");
  for (const char *line :
       {"%s class : returns data structure class\n", "%s type <pintype>\n",
        "%s net [<netName>] : returns/sets net name for pin\n", "%s rect {x1 y1 x2 y2}\n", "%s via <viaName> {x y}\n",
        "%s boundary {x1 y1 x2 y2 ...}\n", "%s path [-width <width>] {x1 y1 x2 y2 ...}\n", "%s layer <layer>\n",
        "%s empty - removes any geometries defined before 'end' command is called\n",
        "%s free - deletes memory used by any geometries defined before 'end' command is called\n",
        "%s instance <instname> - optional instance\n",
        "%s test [-verbose] - test for design rule violation before 'end' command\n",
        "%s end [-primary] [-force] [-norestore] - end the creation of a pin\n"})
    Ymessage_print2(YMSG_ERROR, nullptr, line, name);
  Ymessage_print2(YMSG_ERROR, nullptr, "%s",
                  "If a pin is marked as primary, anything which touches the pin is no longer thought as a connection "
                  "point.  If the -force option is present, the pin will be added regardless of whether it creates a "
                  "design rule error.  If the -norestore option is present, the entire net's pins will not be "
                  "restored.  This option is useful if many pins are being added to a net such as power or ground.  "
                  "Normally, all of the pins of the net are restored after the creation of a new pin on the net.");
}

// The drawing subcommands' argument count check with its two messages.
bool drawing_words(int argc, int want, const char *name, const char *option, const char *points) {
  // The count includes the object's name and the subcommand: "rect {0 0 10 10}" makes argc 3, and
  // "via name {x y}" makes it 4.
  if (argc == want) return true;
  Ymessage_print2(YMSG_ERROR, name, "Wrong number of arguments to the %s option.\n", option);
  Ymessage_print2(YMSG_ERROR, nullptr, "Make sure that points of %s are in a list.\n", points);
  return false;
}

bool layer_set(const PINOBJ *o, const char *name, const char *what) {
  if (o->layer) return true;
  Ymessage_print2(YMSG_ERROR, name, "Layer must be set before adding %s.\n", what);
  return false;
}

// Draws the via's lower, upper and cut rectangles at the given point, each on the layer the via
// names. The object's current layer is neither needed nor changed, which is why the caller makes
// no layer_set check here.
int draw_via(Tcl_Interp *interp, PINOBJ *o, const char *name, const char *via_name, const char *where) {
  RouterTech *t = router_tech();
  const RouterVia *via = nullptr;
  // The via table is counted from 1 and may hold null entries or vias without a name, so both are
  // tested before the comparison. The first via of the name wins.
  for (int i = 1; i <= t->nvias && !via; i++)
    if (t->vias[i] && t->vias[i]->name && std::strcmp(t->vias[i]->name, via_name) == 0) via = t->vias[i];
  if (!via) {
    Ymessage_print2(YMSG_ERROR, name, "Could not find via:%s\n", via_name);
    return TCL_ERROR;
  }
  std::vector<double> xy;
  if (!read_points(interp, name, where, 2, &xy)) return TCL_ERROR;
  // Only the low corner goes through Yscale_remove_epsilon; the high corner is that result plus
  // the rectangle's own width and height. The via thus keeps its defined size whatever the
  // adjustment does. A rectangle from -5 to 5 placed at x 100 starts from 95 and, if that is left
  // as it is, ends at 95 + 10 = 105.
  auto placed = [&](const ViaRectangle &r) {
    YRECT p;
    p.x1 = Yscale_remove_epsilon(r.x1 + xy[0]);
    p.x2 = p.x1 + (r.x2 - r.x1);
    p.y1 = Yscale_remove_epsilon(r.y1 + xy[1]);
    p.y2 = p.y1 + (r.y2 - r.y1);
    return p;
  };
  const std::pair<const ViaRectangle *, int> parts[] = {
      {&via->lower_rect, via->lower}, {&via->upper_rect, via->upper}, {&via->cut_rect, via->cut}};
  for (auto [r, layer] : parts) {
    YRECT p = placed(*r);
    Ygeometry_layer(o->store, layer);
    Ygeometry_rect(o->store, p.x1, p.y1, p.x2, p.y2);
    // Only the cut is remembered. At commit the store yields plain rectangles, and this record
    // lets obj_find_via tell which via a cut rectangle came from.
    if (layer == via->cut) o->vias.push_back({p, via, layer});
  }
  return TCL_OK;
}

// Reads options and point lists in whatever order they come, from the third word on. A word that
// is no known option is taken as a list of points, and a later list replaces an earlier one
// because read_points clears its output. Shapes go to the store only after all words were read, so
// a bad word leaves the drawing unchanged.
int draw_path(Tcl_Interp *interp, PINOBJ *o, const char *name, int argc, const char *argv[]) {
  int layer = o->layer;
  double width = 0;
  int style = 0;
  std::vector<double> points;
  for (int i = 2; i < argc; i++) {
    std::string_view w = argv[i];
    if (begins(w, "-wid")) {
      if (++i >= argc) {
        Ymessage_print2(YMSG_ERROR, name, "Missing argument to the -width option.\n");
        return TCL_ERROR;
      }
      width = Yscale_in(strtod(argv[i], nullptr));
    } else if (begins(w, "-flu")) {
      style = 0;
    } else if (begins(w, "-plu")) {
      style = 2;
    } else if (!read_points(interp, name, argv[i], 0, &points)) {
      return TCL_ERROR;
    }
  }
  // An empty list, or no list at all, draws nothing and still succeeds.
  if (points.size() < 2) return TCL_OK;
  const char *layer_name = router_layer_name(layer);
  // A width that is missing, zero or negative is replaced by the layer's own width from the rules,
  // where -1 means that none is defined.
  if (width <= 0) {
    width = _Yreadpar_width(layer_name, 0);
    if (width == -1) {
      Ymessage_print2(YMSG_ERROR, name, "Width for layer:%s is not defined.\n", layer_name);
      return TCL_ERROR;
    }
  }
  // The half width must be a whole number of internal units. A width of 7 has the half 3.5; rint
  // gives 4 in the default rounding mode, the difference of 0.5 sets off the warning, and the
  // width becomes 2 * 4 = 8 if Yscale_remove_epsilon leaves the 4 alone. A difference below
  // 0.00001 is taken as noise and the width is kept.
  double h = std::rint(width / 2);
  if (std::fabs(width / 2 - h) >= 0.00001) {
    Ymessage_print2(YMSG_WARNING, name, "half width is a multiple of the manufacturing grid.\n");
    Ymessage_print2(YMSG_WARNING, name, "width is adjusted.\n");
    h = Yscale_remove_epsilon(h);
    width = 2 * h;
  }
  Ygeometry_layer(o->store, layer);
  Ygeometry_new_obj(o->store, YGEOM_PATH);
  Ygeometry_pathstyle(o->store, style);
  Ygeometry_width(o->store, width);
  // What gets adjusted is the wire's low edge, not its centre line: h is taken off, the edge goes
  // through Yscale_remove_epsilon, and h is added back. With h 4, a point at 100 is adjusted as
  // the edge 96 and then moved up by 4 again.
  for (size_t i = 0; i + 1 < points.size(); i += 2)
    Ygeometry_add_pt(o->store, Yscale_remove_epsilon(points[i] - h) + h, Yscale_remove_epsilon(points[i + 1] - h) + h);
  Ygeometry_obj_end(o->store, 1);
  return TCL_OK;
}

// The options of test and end.
struct CommitOptions {
  // The defaults apply to options that are not given. quiet is a counter, raised once for each
  // -quiet word, and a limit of -1 means that no -limit was given.
  int primary = 0, force = 0, norestore = 0, noequiv = 0, global_pins = 1, quiet = 0, compact = 0, limit = -1;
};

// Moves the caller's index on to the value, so that its loop does not read the value as an option:
// for "-limit 5" at words 2 and 3 the index becomes 3 and the loop goes on at 4. atoi turns a word
// that is no number into 0.
bool read_limit(int argc, const char *argv[], int *i, const char *name, int *limit) {
  if (*i + 1 >= argc) {
    Ymessage_print2(YMSG_ERROR, name, "limit drc message value not given.\n");
    return false;
  }
  *limit = atoi(argv[++*i]);
  return true;
}

// Checks the drawn routing-layer shapes against the design rules without committing anything, so
// the object stays and may be drawn on further. It serves pin and geometry objects alike, which is
// why the net comes from object_net.
int object_test(Tcl_Interp *interp, PINOBJ *o, const char *name, int argc, const char *argv[]) {
  const int net = object_net(o);
  if (!net) {
    Ymessage_print2(YMSG_ERROR, name, "Net was not specified.\n");
    return TCL_ERROR;
  }
  int quiet = 2, global_pins = 1, limit = -1;
  for (int i = 2; i < argc; i++) {
    std::string_view w = argv[i];
    if (w == "-verbose") quiet = 0;
    else if (w == "-noglobal") global_pins = 0;
    else if (w == "-limit" && !read_limit(argc, argv, &i, name, &limit)) return TCL_ERROR;
  }
  int violations = 0, obstacles = 0, unconnected = 0;
  for (int layer = 1; layer <= o->store->layers; layer++) {
    if (layer > router_tech()->nrouting || !Ygeometry_objects(o->store, layer, 1)) continue;
    YTILEPLANE *plane = Ygeometry_layer_plane(o->store, layer);
    YRECT all = {-kPlane, -kPlane, kPlane, kPlane};
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
      auto word = reinterpret_cast<intptr_t>(t->data);
      // The data word is compared as a number and is not followed as a pointer. Tiles holding 0 or
      // 3 are left out of the check.
      if (word == 0 || word == 3) continue;
      YRECT r;
      Ytile_rect(t, &r);
      // Fresh counters for each tile, added to the totals afterwards, so the sums do not depend on
      // whether the check sets or increments them.
      int u = 0, b = 0;
      violations += check_pin_design_rule(layer, &r, net, quiet, &u, &b, global_pins, limit);
      obstacles += b, unconnected += u;
    }
  }
  char text[64];
  // The answer is three numbers in the order violations, obstacles, unconnected, for example "2 1
  // 0". Three ints of at most 11 characters, two blanks and the end mark need 36 bytes. The buffer
  // is local, so Tcl is told to copy it.
  snprintf(text, sizeof text, "%d %d %d", violations, obstacles, unconnected);
  Tcl_SetResult(interp, text, TCL_VOLATILE);
  return TCL_OK;
}

// Each number has a buffer of its own because the four calls may run in any order before their
// results are joined; a shared buffer could be overwritten.
std::string rect_text(const YRECT &r) {
  char b[4][64];
  return std::string("(") + Yscale_out_string(b[0], r.x1, 0) + " " + Yscale_out_string(b[1], r.y1, 0) + ") (" +
         Yscale_out_string(b[2], r.x2, 0) + " " + Yscale_out_string(b[3], r.y2, 0) + ")";
}

// Commits a pin object: checks the shapes and adds them to the pin, links the pin into its net and
// instance, then frees the object and its command. Errors about the net or the options return
// before anything is changed, so the script can correct them and call end again. Geometry objects
// never get here, since pin_obj_cmd sends them to geometry_end; the pin is therefore not null.
int object_end(Tcl_Interp *interp, PINOBJ *o, const char *name, int argc, const char *argv[]) {
  YGPIN *pin = o->pin;
  int net = pin->net;
  if (!net) {
    Ymessage_print2(YMSG_ERROR, name, "Net was not specified.\n");
    return TCL_ERROR;
  }
  CommitOptions opt;
  for (int i = 2; i < argc; i++) {
    std::string_view w = argv[i];
    if (begins(w, "-prim")) opt.primary = 1;
    else if (begins(w, "-for")) opt.force = 1;
    else if (begins(w, "-nor")) opt.norestore = 1;
    else if (begins(w, "-noe")) opt.noequiv = 1;
    else if (begins(w, "-nogl")) opt.global_pins = 0;
    else if (begins(w, "-qui")) opt.quiet++;
    else if (begins(w, "-com")) opt.compact = 1;
    else if (w == "-limit" && !read_limit(argc, argv, &i, name, &opt.limit)) return TCL_ERROR;
  }
  note_pin_change();
  // Carried through the calls for all layers, so the port count runs on across them. The object
  // and obj_find_via have to stay paired, since the callback casts its first argument to PINOBJ.
  PINTILECTX ctx{0, 0, 0, opt.compact, 0, o, obj_find_via};
  RouterTech *t = router_tech();
  int tiles = 0;
  for (int layer = 1; layer <= o->store->layers; layer++) {
    // The store counts layers by the router's index, while the port calls take the layer's id;
    // pin_layer_word makes the opposite conversion.
    int id = t->layer_id[layer];
    // Started anew for each layer, because the compact branch below closes a port layer only when
    // this layer added rectangles.
    ctx.layer_rects = 0;
    for (YGEOM_OBJ *obj = Ygeometry_objects(o->store, layer, 1); obj; obj = Ygeometry_objects(o->store, layer, 0)) {
      int before = tiles;
      for (YRECT *r = Ygeometry_enum_rects(o->store, layer, obj, 1); r;
           r = Ygeometry_enum_rects(o->store, layer, obj, 0)) {
        // A copy, so that the calls that receive its address cannot alter the store's own
        // rectangle.
        YRECT rect = *r;
        // Only routing layers are checked; shapes on the layers above them, such as via cuts, are
        // added as drawn.
        if (layer <= t->nrouting) {
          int u = 0, b = 0;
          int v = check_pin_design_rule(layer, &rect, net, opt.quiet, &u, &b, opt.global_pins, opt.limit);
          // The messages here depend on -limit: it must be given and larger than this rectangle's
          // count. With -limit 5, a count of 3 is reported and a count of 5 is not. At the default
          // of -1 a refused rectangle is skipped without a message from this function.
          bool told = opt.limit >= 0 && v < opt.limit;
          if (v > 0 && !opt.force) {
            if (told)
              Ymessage_print2(YMSG_ERROR, name, "Pin @ %s cannot be created with design rule violations.\n\n",
                              rect_text(rect).c_str());
            // Only this rectangle is dropped and the loop goes on, so without -force a pin can be
            // made from a part of what was drawn.
            continue;
          }
          if (v > 0 && opt.quiet <= 1 && told)
            Ymessage_print2(YMSG_WARNING, name, "Pin @ %s added with a design rule violations due to -force.\n\n",
                            rect_text(rect).c_str());
        }
        pin_create_add_tile(pin, &rect, layer, net, &ctx);
        tiles++;
      }
      // One port for each drawn object that gave at least one tile; an object whose rectangles
      // were all refused adds none. In compact mode the ports are closed once per layer instead.
      if (tiles > before && !opt.compact) ctx.port_count = pin_port_add(pin, id, obj, ctx.port_count);
    }
    if (opt.compact && ctx.layer_rects > 0) {
      Ystructure_port_rect_end();
      Ystructure_port_layer(id);
    }
  }
  // With nothing added there is no pin to keep, so the pin goes along with the object. That is no
  // error: the answer is "0" and the object's command is gone.
  if (!tiles) {
    pin_object_free(interp, o, name, true);
    Tcl_AppendResult(interp, "0", nullptr);
    return TCL_OK;
  }
  RouterGpin *g = rpin(pin);
  // This flag is what "icpin created" lists and what its on and off form changes.
  g->rflags2 |= RPIN_CREATED;
  if (!opt.noequiv) determine_equivalent_tiles(pin);
  // The pin goes to the head of two separate lists, its net's through netnext and its instance's
  // through next; pin->inst must be set by now. This has to come before the global-net step, which
  // walks the net's list and must meet the new pin too.
  pin->netnext = netarrayG[net]->pins;
  netarrayG[net]->pins = pin;
  pin->next = pin->inst->pins;
  pin->inst->pins = pin;
  // On a global net all pins are tested again, not just the new one. The loop sets the supply flag
  // where supply_pin agrees and never clears it, and the net is prepared again after the flags are
  // in place.
  if (net_global(net)) {
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
      if (supply_pin(p)) rpin(p)->rflags1 |= RPIN_SUPPLY;
    preprocess_global_net(net);
  }
  int ports = ctx.port_count;
  // The pin now belongs to its net and instance, so only the object is freed. From here on o, and
  // the pointer to it in ctx, must not be used; what follows works with the pin, the net and the
  // saved port count.
  pin_object_free(interp, o, name, false);
  if (opt.primary) pin_mark_primary(pin);
  if (!opt.norestore) restore_net_pins(net, 6, nullptr);
  Tcl_AppendResult(interp, std::to_string(ports).c_str(), nullptr);
  return TCL_OK;
}

// (Printed here, not by the driver's help printers: the pin command links
// without the rest of the driver.)
void geometry_usage(const char *name) {
  Ymessage_print2(YMSG_ERROR, name, "Wrong # of args!\n");
  for (const char *line :
       {"%s net [<netName>] : returns/sets net name for pin\n", "%s rect {x1 y1 x2 y2}\n", "%s via <viaName> {x y}\n",
        "%s boundary {x1 y1 x2 y2 ...}\n", "%s path [-width <width>] {x1 y1 x2 y2 ...}\n", "%s layer <layer>\n",
        "%s free - deletes memory used before 'end' command is called\n",
        "%s empty - removes any geometries defined before 'end' command is called\n",
        "%s test [-verbose] - test for design rule violation before 'end' command\n",
        "%s end [-force] - end the creation of a geometry\n"})
    Ymessage_print2(YMSG_ERROR, nullptr, line, name);
  Ymessage_print2(YMSG_ERROR, nullptr, "%s",
                  "If the -force option is present, the geometry will be added regardless of whether it creates a "
                  "design rule error.");
}

// Paints the object's rectangles into the real planes as its net's routing:
// metal on the routing layers after the rule check (a refused rectangle is
// left out unless forced), vias and other shapes above them; the object
// goes and the answer is the count painted.
int geometry_end(Tcl_Interp *interp, PINOBJ *o, const char *name, int argc, const char *argv[]) {
  // A geometry object has no pin, so its own net field is read. With no net set the object is left
  // alive, and the script can set one and call end again.
  const int net = o->net;
  if (!net) {
    Ymessage_print2(YMSG_ERROR, name, "Net was not specified.\n");
    return TCL_ERROR;
  }
  int force = 0, quiet = 0, global_pins = 1, limit = -1;
  for (int i = 2; i < argc; i++) {
    std::string_view w = argv[i];
    if (begins(w, "-for")) force = 1;
    else if (begins(w, "-qui")) quiet++;
    else if (begins(w, "-nogl")) global_pins = 0;
    else if (w == "-limit" && !read_limit(argc, argv, &i, name, &limit)) return TCL_ERROR;
  }
  int painted = 0;
  for (int layer = 1; layer <= o->store->layers; layer++) {
    for (YGEOM_OBJ *obj = Ygeometry_objects(o->store, layer, 1); obj; obj = Ygeometry_objects(o->store, layer, 0)) {
      for (YRECT *r = Ygeometry_enum_rects(o->store, layer, obj, 1); r;
           r = Ygeometry_enum_rects(o->store, layer, obj, 0)) {
        YRECT rect = *r;
        int flags = TD_METAL;
        if (layer > router_tech()->nrouting) {
          // Above the routing layers there is no rule check. On layers whose type has bit 0x20,
          // the ordinal of the via whose cut touches the rectangle is added to the flag word; when
          // none is found, the word stays TD_VIA alone.
          flags = TD_VIA;
          if (router_tech()->layer_type[layer] & 0x20)
            if (const RouterVia *via = obj_find_via(o, &rect, layer)) flags |= via->ordinal;
        } else {
          int u = 0, b = 0;
          int v = check_pin_design_rule(layer, &rect, net, quiet, &u, &b, global_pins, limit);
          if (v > 0 && !force) {
            Ymessage_print2(YMSG_ERROR, name, "Pin @ %s cannot be created with design rule violations.\n\n",
                            rect_text(rect).c_str());
            continue;
          }
          if (v > 0)
            Ymessage_print2(YMSG_WARNING, name, "Pin @ %s added with a design rule violations due to -force.\n\n",
                            rect_text(rect).c_str());
        }
        // Each rectangle is painted as soon as it passes. A refusal later in the loop does not
        // take back what is already in the planes, and the count returned covers just the painted
        // ones.
        epstile_create(PLANE_REAL, layer, &rect, net, flags);
        painted++;
      }
    }
  }
  pin_object_free(interp, o, name, false);
  Tcl_SetObjResult(interp, Tcl_NewIntObj(painted));
  return TCL_OK;
}

// The handler behind both kinds of object. The order of the tests matters: the type, instance and
// end words of a geometry object are dealt with before the branches that follow the pin pointer,
// which is null for it. After end or free has succeeded the object is gone, so those branches
// return at once.
int pin_obj_cmd(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]) {
  auto *o = static_cast<PINOBJ *>(data);
  const char *name = argc >= 1 ? argv[0] : kRoutine;
  const bool geometry = !o->pin;
  if (argc < 2 || std::strcmp(argv[1], "-help") == 0) {
    geometry ? geometry_usage(name) : object_usage(name);
    return TCL_ERROR;
  }
  std::string_view w = argv[1];
  YGPIN *pin = o->pin;
  if (w == "class") {
    Tcl_SetResult(interp, const_cast<char *>(geometry ? "geometry" : "pin"), TCL_STATIC);
    return TCL_OK;
  }
  if (w == "net") {
    if (argc != 2 && argc != 3) {
      geometry ? geometry_usage(name) : object_usage(name);
      return TCL_ERROR;
    }
    if (argc == 3) {
      // The word is resolved before the assignment, so an unknown net leaves the object's former
      // net in place.
      int net = pin_net_word(interp, name, argv[2]);
      if (!net) return TCL_ERROR;
      object_net(o) = net;
    }
    // The answer is the net's index, not its name, and it is 0 while no net is set.
    Tcl_SetObjResult(interp, Tcl_NewIntObj(object_net(o)));
    return TCL_OK;
  }
  // Accepted without effect, so this word never reaches the branch below that writes through the
  // pin.
  if (geometry && w == "type") return TCL_OK;
  if (geometry && (begins(w, "inst") || w == "end")) {
    if (w == "end") return geometry_end(interp, o, name, argc, argv);
    Ymessage_print2(YMSG_ERROR, name, "Unknown options to %s\n", name);
    return TCL_ERROR;
  }
  if (w == "type") {
    if (argc != 3) {
      Ymessage_print2(YMSG_ERROR, name, "Missing argument to type option.\n");
      return TCL_ERROR;
    }
    int type = Ystructure_check_pin_type(argv[2]);
    if (!type) {
      Ymessage_print2(YMSG_ERROR, name, "Unknown pin type:%s\n", argv[2]);
      return TCL_ERROR;
    }
    pin->mpin->type = static_cast<unsigned short>(type);
    return TCL_OK;
  }
  if (begins(w, "inst")) {
    if (argc != 3) {
      Ymessage_print2(YMSG_ERROR, name, "Missing argument to instance option.\n");
      return TCL_ERROR;
    }
    YINST *inst = Ystructure_inst_find(argv[2]);
    if (!inst) {
      Ymessage_print2(YMSG_ERROR, name, "Could not find instanc:%s\n", argv[2]);
      return TCL_ERROR;
    }
    // Only the pointer changes here; the pin joins the instance's list in object_end, so the
    // instance can be replaced until then.
    pin->inst = inst;
    return TCL_OK;
  }
  if (begins(w, "lay")) {
    if (argc != 3) {
      Ymessage_print2(YMSG_ERROR, name, "Missing argument to layer option.\n");
      return TCL_ERROR;
    }
    int layer = pin_layer_word(name, argv[2]);
    if (!layer) return TCL_ERROR;
    // Kept as the router's index, from 1 to the number of routing layers. A word that fails leaves
    // the former layer current.
    o->layer = layer;
    return TCL_OK;
  }
  if (begins(w, "rect")) {
    if (!drawing_words(argc, 3, name, "rect", "rectangle") || !layer_set(o, name, "rectangle")) return TCL_ERROR;
    std::vector<double> p;
    if (!read_points(interp, name, argv[2], 4, &p)) return TCL_ERROR;
    Ygeometry_layer(o->store, o->layer);
    // The corners may be given in either order: {10 5 0 20} is stored as 0 5 10 20.
    Ygeometry_rect(o->store, std::fmin(p[0], p[2]), std::fmin(p[1], p[3]), std::fmax(p[0], p[2]),
                   std::fmax(p[1], p[3]));
    return TCL_OK;
  }
  if (w == "via") {
    if (!drawing_words(argc, 4, name, "via", "the via")) return TCL_ERROR;
    return draw_via(interp, o, name, argv[2], argv[3]);
  }
  if (begins(w, "boun")) {
    if (!drawing_words(argc, 3, name, "boundary", "boundary") || !layer_set(o, name, "boundary")) return TCL_ERROR;
    std::vector<double> p;
    if (!read_points(interp, name, argv[2], 0, &p)) return TCL_ERROR;
    Ygeometry_layer(o->store, o->layer);
    Ygeometry_new_obj(o->store, YGEOM_POLYGON);
    for (size_t i = 0; i + 1 < p.size(); i += 2) Ygeometry_add_pt(o->store, p[i], p[i + 1]);
    // A nonzero return means that the store did not accept the polygon, and the script gets an
    // error.
    if (Ygeometry_obj_end(o->store, 1)) {
      Ymessage_print2(YMSG_ERROR, name, "Invalid boundary.\n");
      return TCL_ERROR;
    }
    return TCL_OK;
  }
  if (w == "path") {
    // A path may carry options before its points, so extra words are allowed and only too few are
    // an error. drawing_words is called just for its messages, since argc cannot be 3 here.
    if (argc < 3) {
      drawing_words(argc, 3, name, "path", "path");
      return TCL_ERROR;
    }
    if (!layer_set(o, name, "path")) return TCL_ERROR;
    if (router_tech()->layer_id[o->layer] < 1) {
      Ymessage_print2(YMSG_ERROR, name, "Problem with layer definition.\n");
      return TCL_ERROR;
    }
    return draw_path(interp, o, name, argc, argv);
  }
  if (w == "empty") {
    // Passing the existing store starts it over instead of making a new one. The via records must
    // be cleared with it, or a cut drawn later could match a via that is no longer there. Net,
    // layer and instance are kept.
    Ygeometry_start(o->store, router_tech()->nlayers, 1);
    o->vias.clear();
    return TCL_OK;
  }
  if (w == "free") {
    pin_object_free(interp, o, name, true);
    return TCL_OK;
  }
  if (w == "test") return object_test(interp, o, name, argc, argv);
  if (w == "end") return object_end(interp, o, name, argc, argv);
  Ymessage_print2(YMSG_ERROR, name, "Unknown options to %s\n", name);
  return TCL_ERROR;
}

int create_object(Tcl_Interp *interp) {
  note_pin_change();
  char name[32];
  pin_create_name(name);
  PINOBJ *o = pin_object_new(name);
  if (!o) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not make the pseudo instance.\n");
    return TCL_ERROR;
  }
  // No delete procedure is registered, because pin_object_free deletes the command and then frees
  // the object itself; a procedure that freed it as well would free it twice. The name appended to
  // the result is how the script gets at the object.
  Tcl_CreateCommand(interp, name, pin_obj_cmd, o, nullptr);
  Tcl_AppendElement(interp, name);
  return TCL_OK;
}

}  // namespace

// Turns a layer word into the router's routing-layer index, or 0 after a message. The word is
// tried as a layer name first and then as a number, and a number means the layer's id, not the
// router's index.
int pin_layer_word(const char *name, const char *word) {
  int id = _Yreadpar_layer2id(word, 0);
  if (id == -1) id = Ystr_isa_integer(word) ? atoi(word) : -1;
  // A word that is neither a name nor a number has become -1 and fails here too. This check must
  // come before the lookup, since the id is used to index layer_index.
  if (id < 1 || id > Yreadpar_numlayers()) {
    Ymessage_print2(YMSG_ERROR, name, "Layer:%s out of bounds:%d\n", word, id);
    return 0;
  }
  int index = router_tech()->layer_index[id];
  if (index < 1 || index > router_tech()->nrouting) {
    Ymessage_print2(YMSG_ERROR, name, "Layer is not a routing layer:%d\n", id);
    return 0;
  }
  return index;
}

int pin_net_word(Tcl_Interp *interp, const char *name, const char *word) {
  int net = tcl_parse_net(interp, word);
  // Clears whatever the parser left in the result. The word may still turn out to be a plain
  // index, and callers build their own answer in the same result.
  Tcl_ResetResult(interp);
  if (!net && Ystr_isa_integer(word)) net = atoi(word);
  if (net == 0) {
    Ymessage_print2(YMSG_ERROR, name, "Could not find net:%s\n", word);
    return 0;
  }
  // Callers use the returned number to index netarrayG without a further check, so it has to lie
  // between 1 and numnetsG.
  if (net < 1 || net > numnetsG) {
    Ymessage_print2(YMSG_ERROR, name, "Net index is out of bounds:%d\n", net);
    return 0;
  }
  return net;
}

int create_geometry_object(Tcl_Interp *interp) {
  char name[32];
  snprintf(name, sizeof name, "icgeometry%d", ++pin_object_countG);
  // The null pin is what makes this a geometry object: the shared handler then paints routing at
  // the end instead of committing a pin.
  auto *o = new PINOBJ{nullptr, Ygeometry_start(nullptr, router_tech()->nlayers, 1), {}, 0, 0};
  Tcl_CreateCommand(interp, name, pin_obj_cmd, o, nullptr);
  Tcl_AppendElement(interp, name);
  return TCL_OK;
}

namespace {

// Commits a pin made of rectangles on their tiles' layers; the answer goes
// to the interpreter's result.
void commit_rects(int net, const std::vector<PinTile> &tiles, Tcl_Interp *interp) {
  // Goes through the same steps as a script would: a pin object is made, its rectangles are drawn,
  // and the handler is called with "end". That call frees the object, so o must not be used
  // afterwards. The net must be nonzero, because end stops before the freeing when none is set.
  char name[32];
  pin_create_name(name);
  PINOBJ *o = pin_object_new(name);
  if (!o) return;
  o->pin->net = net;
  for (const PinTile &t : tiles) {
    if (!t.data) continue;
    Ygeometry_layer(o->store, t.data->layer);
    Ygeometry_rect(o->store, t.rect.x1, t.rect.y1, t.rect.x2, t.rect.y2);
  }
  // "icnet" is one of the names pin_object_free spares, as no Tcl command was created for this
  // object. No -force is passed, so rectangles that break a design rule are left out.
  const char *words[] = {"icnet", "end", nullptr};
  pin_obj_cmd(o, interp, 2, words);
}

// ---------------------------------------------------------------- icpin

void pin_usage() {
  Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const char *line : {
           "icpin create",
           "icpin unconnected gather : build internal unconnected pin database.  Needed before find operations.",
           "icpin coverpins [on|off] : sets whether cover pins are enabled.",
           "icpin created <netName> : returns created pin of net.",
           "icpin created {instName pinName} {on | off} : set created attribute of a net.",
           "icpin delete {instName modelPinName [kth]} : deletes a model pin.  The kth index is optional as it "
           "specifies a method to delete the kth instance of a model pin with the given name.  If the kth index "
           "option is omitted, the index is assumed to be the first instance of the pin.",
           "icpin detect [-pintype <pintype>] [-row <row_index|row_instName>] [-net <netName>] [-inst <instname>] "
           "[-left | -right | -top | -bottom | -average | -all | -allcon] [-layer <layer>] : detect a pin at "
           "specified location.",
           "icpin net {instName modelPinName} : returns the netname",
           "icpin netindex {instName modelPinName} : returns the net index",
           "icpin proximity <layer> [-net <netName>] [-related <layer>] {-x <dist> | -y <dist> | -xy <xdist> "
           "<ydist>} : returns all pins which have pins within the specified distance.  If related layer is not "
           "specified, the search layer will be the pin layer.",
           "icpin proximity <layer> [-net <netName>] [-coveredby <layer>] [-x <dist> | -y <dist> | -xy <xdist> "
           "<ydist>}] : returns all pins which are covered by the related layer.  You may increase the search area "
           "in any or both directions.  You may specify distances in tracks or pitch using the t suffix, as in 10t "
           "== 10 tracks.",
           "icpin proximity -isolated [-net <netName>] {-x <dist> | -y <dist> | -xy <xdist> <ydist>} : returns all "
           "pins which are isolated, that is, the pin is covered by obstacles, keepouts, keepins or pins.  The "
           "search area may be increased in any or both directions and may be specified in tracks.",
           "icpin tiles {instName ModelPinName} [-all] : returns the tiles of a pin.  The optional -all switch "
           "returns non-routing layer tiles as well",
           "icpin global {instName modelPinName} [on|off] : set/reset global pin attribute",
           "icpin type {instName modelPinName [kth]} [{input | output | bidirectional | feed | power | ground | "
           "shield}] : set the global pins type",
           "icpin unconnected gather : builds a database of unconnected pins which can be searched with the icpin "
           "unconnected find command.",
           "icpin unconnected find [-area {x1 y1 [x2 y2]}] [-layer <layerName>] [-namefilter <regexp>] [-instance "
           "<instName>] [-pin_type {input | output | bidirectional | feed | power | ground | shield} : returns all "
           "unconnected in a given area, or by layer, or by pin or instance name.  Any combination of filters may "
           "be used.  An icpin unconnected gather operation must be called first.  A degenerate area of a single "
           "point may be specified.",
           "icpin unconnected free : free the memory associated with the unconnecte pin database."})
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", line);
}

// The count must equal one of the two numbers; it is not a range. With 3 and 6, counts of 4 and 5
// are refused. "icpin" and the subcommand are included in the count.
bool word_count(int argc, int low, int high, const char *sub) {
  if (argc == low || argc == high) return true;
  Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments to %s %s function.\n", kRoutine, sub);
  return false;
}

// The pseudo instance is compared by name first, if there is one, and other names are looked up in
// the netlist.
YINST *pin_instance(const char *name) {
  return pin_pseudoG && std::strcmp(name, pin_pseudoG->name) == 0 ? pin_pseudoG : Ystructure_inst_find(name);
}

// The pin pair {inst pin [k]}: its instance, model pin name and k.
struct PinPair {
  YINST *inst = nullptr;
  std::string pin;
  int k = 1;
};

// Splits {inst pin} or {inst pin k} and finds the instance; whether the pin exists is left to
// kth_pin. k counts from 1 and defaults to 1, so {u1 A} and {u1 A 1} mean the same, and {u1 A 0}
// is refused.
bool pin_pair(Tcl_Interp *interp, const char *text, PinPair *out) {
  int count = 0;
  const char **items = nullptr;
  if (Tcl_SplitList(interp, text, &count, &items) != TCL_OK) return false;
  bool ok = false;
  if (count != 2 && count != 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Incorrectly specified instance model pin pair.\n");
  } else if (!(out->inst = pin_instance(items[0]))) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find instance:%s\n", items[0]);
  } else if (count == 3 && (!Ystr_isa_integer(items[2]) || atoi(items[2]) < 1)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Invalidly specified model pin index:%s\n", items[2]);
  } else {
    // The name is copied because items is freed below; the instance pointer does not depend on
    // that memory.
    out->pin = items[1];
    out->k = count == 3 ? atoi(items[2]) : 1;
    ok = true;
  }
  Tcl_Free(reinterpret_cast<char *>(items));
  return ok;
}

// Counts only the pins whose model name matches, in the order of the instance's list. With the
// list A, B, A and k 2 it returns the third entry. object_end adds pins at the head, so a newly
// created pin comes before older ones of its name.
YGPIN *kth_pin(const PinPair &pair) {
  int count = 0;
  for (YGPIN *p = pair.inst->pins; p; p = p->next)
    if (p->mpin && pair.pin == p->mpin->name && ++count == pair.k) return p;
  return nullptr;
}

// The pin of a pin pair, or null after the message.
YGPIN *find_pin(Tcl_Interp *interp, const char *text) {
  PinPair pair;
  if (!pin_pair(interp, text, &pair)) return nullptr;
  YGPIN *pin = kth_pin(pair);
  if (!pin)
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find pin %s in instance:%s\n", pair.pin.c_str(), pair.inst->name);
  return pin;
}

int set_boolean(Tcl_Interp *interp, const char *word, int *value) {
  return Tcl_GetBoolean(interp, word, value);
}

int icpin_global(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (!word_count(argc, 3, 4, "global")) return TCL_ERROR;
  YGPIN *pin = find_pin(interp, argv[2]);
  if (!pin) return TCL_ERROR;
  RouterGpin *g = rpin(pin);
  if (argc == 4) {
    int on;
    // The word is converted before the flag is touched, so a bad one changes nothing and leaves
    // Tcl's message in the result.
    if (set_boolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
    g->rflags1 = static_cast<unsigned char>(on ? g->rflags1 | RPIN_SUPPLY : g->rflags1 & ~RPIN_SUPPLY);
  }
  Tcl_SetResult(interp, const_cast<char *>(g->rflags1 & RPIN_SUPPLY ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

int icpin_convert(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (!word_count(argc, 3, 6, "convert")) return TCL_ERROR;
  if (argc != 6) return TCL_OK;
  int id = _Yreadpar_layer2id(argv[2], 0);
  if (id == -1) id = Ystr_isa_integer(argv[2]) ? atoi(argv[2]) : -1;
  if (id < 1 || id > Yreadpar_numlayers()) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Layer:%s out of bounds:%d\n", argv[2], id);
    return TCL_ERROR;
  }
  std::vector<double> p;
  if (!read_points(interp, kRoutine, argv[3], 4, &p)) return TCL_ERROR;
  return pin_net_word(interp, kRoutine, argv[4]) ? TCL_OK : TCL_ERROR;
}

int icpin_created(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (!word_count(argc, 3, 4, "created")) return TCL_ERROR;
  // Three words ask for the created pins of a net, four set or clear the flag of one pin. In the
  // listing each element is an instance and a pin name joined by a blank, which can be given back
  // as a pin pair.
  if (argc == 3) {
    int net = pin_net_word(interp, kRoutine, argv[2]);
    if (!net) return TCL_ERROR;
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
      if (rpin(p)->rflags2 & RPIN_CREATED)
        Tcl_AppendElement(interp, (std::string(p->inst->name) + " " + p->mpin->name).c_str());
    return TCL_OK;
  }
  int count = 0;
  const char **items = nullptr;
  if (Tcl_SplitList(interp, argv[2], &count, &items) != TCL_OK) return TCL_ERROR;
  std::vector<std::string> words(items, items + count);
  Tcl_Free(reinterpret_cast<char *>(items));
  if (count != 2 && count != 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Incorrectly specified instance model pin pair.\n");
    return TCL_ERROR;
  }
  int k = 0;
  const char *port = nullptr;
  if (count == 3) {
    // The third word is either an index or a port name, and atoi decides: "2" selects the second
    // pin, "-1" is refused, and a word such as "VDD" gives 0 and is taken as the port's name, with
    // the index then 1.
    k = atoi(words[2].c_str());
    if (k < 0) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Invalidly specified model pin index:%s\n", words[2].c_str());
      return TCL_ERROR;
    }
    if (k == 0) port = words[2].c_str();
  }
  YGPIN *pin = pin_find_pin_port(words[0].c_str(), words[1].c_str(), port, k ? k : 1);
  if (!pin) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find pin %s in instance:%s\n", words[1].c_str(), words[0].c_str());
    return TCL_ERROR;
  }
  int on;
  if (set_boolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
  RouterGpin *g = rpin(pin);
  g->rflags2 = static_cast<unsigned char>(on ? g->rflags2 | RPIN_CREATED : g->rflags2 & ~RPIN_CREATED);
  return TCL_OK;
}

int icpin_net(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (!word_count(argc, 3, 4, "net")) return TCL_ERROR;
  YGPIN *pin = find_pin(interp, argv[2]);
  if (!pin) return TCL_ERROR;
  // Serves both net and netindex, told apart by the prefix "neti". For net, a pin whose index is
  // outside the net table gives an empty result and no error.
  if (begins(argv[1], "neti")) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(pin->net));
  } else if (pin->net >= 1 && pin->net <= numnetsG) {
    Tcl_AppendElement(interp, netarrayG[pin->net]->name);
  }
  return TCL_OK;
}

int icpin_type(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (!word_count(argc, 3, 4, "type")) return TCL_ERROR;
  YGPIN *pin = find_pin(interp, argv[2]);
  if (!pin) return TCL_ERROR;
  if (argc == 4) {
    std::string word = argv[3];
    // The word is put in upper case before the lookup. toupper needs the value of an unsigned
    // char, as a negative char is not a valid argument.
    for (char &c : word) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The type is stored in the model pin, so it changes for each pin that shares that model pin.
    // A word that is not a known type leaves it as it was, and the answer then shows the old type.
    if (int type = Ystructure_check_pin_type(word.c_str())) pin->mpin->type = static_cast<unsigned short>(type);
  }
  char buffer[64];
  Tcl_SetResult(interp, Ynetlist_mpin_type(pin->mpin, buffer), TCL_VOLATILE);
  return TCL_OK;
}

int icpin_coverpins(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 2 && argc != 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments to %s %s function.\n", kRoutine, "coverpins");
    return TCL_ERROR;
  }
  if (argc == 3) {
    int on;
    if (set_boolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    output_cover_pins(on);
  }
  // Reads the setting back with -1, which asks without changing it, so the answer is the state in
  // force after a change as well.
  Tcl_SetResult(interp, const_cast<char *>(output_cover_pins(-1) ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

int icpin_delete(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (!word_count(argc, 3, 3, "delete")) return TCL_ERROR;
  PinPair pair;
  if (!pin_pair(interp, argv[2], &pair)) return TCL_ERROR;
  // The pair is kept here instead of calling find_pin, because the fallback below needs the
  // instance whose list holds the pin. That fallback runs only when pin_delete removed nothing,
  // and it unlinks the pin by rewriting the pointer that leads to it, which also works for the
  // first pin of the list.
  if (YGPIN *pin = kth_pin(pair)) {
    int removed = pin_delete(pin, 0);
    if (!removed) {
      // Not on its net: taken off the instance all the same.
      for (YGPIN **at = &pair.inst->pins; *at; at = &(*at)->next)
        if (*at == pin) {
          *at = pin->next;
          removed = 1;
          break;
        }
    }
    Tcl_SetResult(interp, const_cast<char *>(removed ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find pin %s in instance:%s\n", pair.pin.c_str(), pair.inst->name);
  return TCL_ERROR;
}

int icpin_tiles(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (!word_count(argc, 3, 4, "tiles")) return TCL_ERROR;
  YGPIN *pin = find_pin(interp, argv[2]);
  if (!pin) return TCL_ERROR;
  RouterGpin *g = rpin(pin);
  // The tiles are counted from 1. ntiles ends the range listed by default and ntiles2 the longer
  // one; a fourth word selects the latter whatever it says.
  int last = argc == 4 ? g->ntiles2 : g->ntiles;
  for (int i = 1; i <= last; i++) {
    const PinTile &t = g->tiles[i];
    if (!t.data) continue;
    std::string text = std::string(router_layer_name(t.data->layer)) + " " +
                       user_lengths({t.rect.x1, t.rect.y1, t.rect.x2, t.rect.y2});
    Tcl_AppendElement(interp, text.c_str());
  }
  return TCL_OK;
}

}  // namespace

// Picks the subcommand by its first word, and the order counts. "created" is matched before the
// scan for "cre", which it would otherwise satisfy, and "tile" is tried only after that scan.
int pin_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || std::strcmp(argv[1], "-help") == 0) {
    pin_usage();
    return TCL_ERROR;
  }
  std::string_view w = argv[1];
  if (w == "global") return icpin_global(interp, argc, argv);
  if (w == "convert") return icpin_convert(interp, argc, argv);
  if (w == "created") return icpin_created(interp, argc, argv);
  if (begins(w, "net")) return icpin_net(interp, argc, argv);
  // The first letter, 'p' or 'u', tells pin_query which of the two queries to run; detect passes
  // 'd' further down.
  if (w == "proximity" || w == "unconnected") return pin_query(data, interp, argc, argv, w[0]);
  if (w == "type") return icpin_type(interp, argc, argv);
  if (begins(w, "cover")) return icpin_coverpins(interp, argc, argv);
  if (w == "delete") return icpin_delete(interp, argc, argv);
  // The detect and create keywords are looked for in every word; the last decides.
  int keyword = 0;
  // In "icpin detect create" the second match overrides the first, and an object is created.
  for (int i = 1; i < argc; i++) {
    if (begins(argv[i], "det")) keyword = 'd';
    else if (begins(argv[i], "cre")) keyword = 'c';
  }
  if (keyword == 'c') return create_object(interp);
  if (keyword == 'd') return pin_query(data, interp, argc, argv, 'd');
  if (begins(w, "tile")) return icpin_tiles(interp, argc, argv);
  Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown or unspecified option to icpin\n");
  return TCL_ERROR;
}

// ---------------------------------------------------------------- pins from prerouting

// The caller keeps the set of tiles.

void create_prerouting_pins(int net, YHASH *tiles, Tcl_Interp *interp) {
  // Copies each tile's rectangle but only the pointer to its data, so that data must stay valid
  // until commit_rects has read the layer from it.
  std::vector<PinTile> rects;
  for (void *d = Yhash_enumerate(tiles, 1); d; d = Yhash_enumerate(tiles, 0)) {
    auto *tile = static_cast<YTILE *>(d);
    PinTile t{};
    Ytile_rect(tile, &t.rect);
    t.data = static_cast<TILEDATA *>(tile->data);
    rects.push_back(t);
  }
  commit_rects(net, rects, interp);
}

int create_pins(int net, PinTile *tiles, int count, Tcl_Interp *interp) {
  // The caller's array is counted from 1: with count 3, entries 1 to 3 are copied and entry 0 is
  // not read.
  commit_rects(net, std::vector<PinTile>(tiles + 1, tiles + count + 1), interp);
  return 0;
}

// Makes one pin on the given net for each connected piece of wiring in the planes. A first pass
// traces all the pieces, a second commits them, so no pin is created while the planes are being
// enumerated.
int pins_from_prerouting(int net, YTILEPLANE **planes, Tcl_Interp *interp) {
  // The tiles that already belong to a piece, over all layers. A trace can reach other layers, and
  // without this set the scan of a later layer would start the same piece again and make a second
  // pin of it.
  YHASH *seen = Yhash_init_pointer(20);
  std::vector<YHASH *> pieces;
  YRECT all = {-kPlane, -kPlane, kPlane, kPlane};
  for (int layer = 1; layer <= router_tech()->nrouting; layer++) {
    YTILEPLANE *plane = planes[layer];
    if (!plane) continue;
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
      if (!t->data || Yhash_find(seen, t)) continue;
      // The trace follows the net recorded in the starting tile, which need not be the net the pin
      // is made for. A trace that returns nothing adds no piece and no pin.
      YHASH *piece = trace_net(planes, t, nullptr, nullptr, static_cast<TILEDATA *>(t->data)->net, 0, 0);
      if (!piece) continue;
      for (void *d = Yhash_enumerate(piece, 1); d; d = Yhash_enumerate(piece, 0)) Yhash_insert(seen, d, d);
      pieces.push_back(piece);
    }
  }
  // This set held only pointers to tiles, so freeing it leaves the pieces intact. Each piece is a
  // set of its own and is freed once its pin has been made.
  Yhash_free(seen);
  for (YHASH *piece : pieces) {
    create_prerouting_pins(net, piece, interp);
    Yhash_free(piece);
  }
  return 0;
}
