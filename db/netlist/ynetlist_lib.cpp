// The library writer: models, their versions, pins, ports and port groups
// in the library-file form that the library reader takes back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "native.h"
#include "rules.h"
#include "yarray.h"
#include "ybuster.h"
#include "ydeck.h"
#include "ygraph.h"
#include "ymessage.h"
#include "ynetlist.h"

namespace {

// A reference, so the current settings are seen at each use. Its antenna, foreign and model_filter
// hooks may be null and are tested before they are called.
YNETLIST_SETTINGS &W = Ynetlist_settingsG;

// A keyword as written (context-free or not).
using K = YNETLIST_KEYWORD;

// The group and virtual bits are stripped so that the rest compares directly with a single model
// type; Ynetlist_write_model writes those two bits as words of their own.
int base_type(const YMODEL *m) { return m->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

// The factor the builders multiply capacitances by.
double cap_factor() { return Yscale_norm_capG != 0 ? Yscale_capG / Yscale_norm_capG : 1.0; }
// The resistance counterpart of cap_factor: port_attributes divides by it to undo the scaling. A
// zero norm gives 1.0, which leaves the values as they are and avoids a division by zero.
double resistance_factor() { return Yscale_norm_resG != 0 ? Yscale_resG / Yscale_norm_resG : 1.0; }

// Everything the version body needs besides the version itself.
struct Body {
  FILE *s;
  YMODEL *v;
  // YNETLIST_LIB bits: what is written and in which form, such as hard or soft, plain keepouts or
  // no delays.
  int select;
  // YNETLIST_LIBWR bits: which versions, bindings and IO parts are written and whether soft ports
  // are checked.
  int write;
  double dx = 0, dy = 0;  // added to every coordinate after the boundary
  bool hard() const { return select & YNETLIST_LIB_HARD; }
};

// Returning a string copies the text out of the local buffer, so one fprintf can take several
// lengths without one overwriting another.
std::string length(double x) {
  char b[64];
  return Yscale_out_string(b, x, 0);
}

// The shift of the body is applied here and nowhere else. Callers pass model coordinates as
// stored; adding dx or dy before the call would shift twice.
void point(const Body &b, double x, double y) {
  fprintf(b.s, "(%s %s)", length(x + b.dx).c_str(), length(y + b.dy).c_str());
}

// Four points of an axis-parallel rectangle with points 1 and 3 opposite:
// the two corners are enough.
bool is_rectangle(const double *x, const double *y, int n) {
  // The arrays count from 1 and the comparison is exact. The two alternatives cover a first side
  // that is vertical or horizontal: (0 0) (0 5) (8 5) (8 0) passes the first one, and the callers
  // then write just points 1 and 3, (0 0) and (8 5).
  if (n != 4) return false;
  return (x[1] == x[2] && y[2] == y[3] && x[3] == x[4] && y[4] == y[1]) ||
         (y[1] == y[2] && x[2] == x[3] && y[3] == y[4] && x[4] == x[1]);
}

// Boundary form: " (x y)" per point, a line end after every fourth.
void outline(const Body &b, const double *x, const double *y, int n) {
  if (is_rectangle(x, y, n)) {
    fputs(" ", b.s);
    point(b, x[1], y[1]);
    fputs(" ", b.s);
    point(b, x[3], y[3]);
    return;
  }
  for (int i = 1; i <= n; i++) {
    fputs(" ", b.s);
    point(b, x[i], y[i]);
    // No line end follows the last point, because the caller goes on with the layer or its own
    // line end. Eight points break once, after the fourth; nine break after the fourth and the
    // eighth.
    if (i % 4 == 0 && i < n) fputs("\n", b.s);
  }
}

// The number stands in for the name when numbers are asked for, when the id is below 1, or when
// the rules give no name or an empty one, so a LAYER word is always followed by something.
std::string layer_name(int id, bool numeric) {
  const char *name = numeric || id < 1 ? nullptr : Yreadpar_id2layer(id);
  return name && *name ? name : std::to_string(id);
}

// ---------------------------------------------------------------- head of the version

void sites(const Body &b) {
  // Inserting at the front turns the list round, so the groups come out oldest first.
  std::vector<const YMSITE *> groups;  // the list is newest first
  for (const YMSITE *g = b.v->msites; g; g = g->next) groups.insert(groups.begin(), g);
  for (size_t gi = 0; gi < groups.size(); gi++) {
    const YMSITE *g = groups[gi];
    for (int j = 1; j <= g->count; j++) {
      // A star joins the names within a group and a plus opens each later group. Groups {A, B} and
      // {C} give A, then * B, then + C; the first line has neither sign.
      fputs(j > 1 ? "   * " : gi ? "   + " : "   ", b.s);
      if (!g->positive[j]) fputs("! ", b.s);
      fprintf(b.s, "%s %s\n", K("SITE").text, g->names[j]);
    }
    // The restriction belongs to the group just written, so it must follow the group's names. Each
    // set bit becomes its number: orient 0x5 is written as 0 2.
    if (g->restricted) {
      fprintf(b.s, "    RESTRICT %s", K("ORIENT").text);
      for (int o = 0; o < 8; o++)
        if (g->orient & (1 << o)) fprintf(b.s, " %d", o);
      fputs("\n", b.s);
    }
  }
}

void classes(const Body &b) {
  // No class set means no CLASS line at all; a set without members up to the limit is likewise
  // left out below, so the word never stands without a number.
  if (!b.v->legal) return;
  std::string list;
  int limit = Ystructure_max_class(0);
  // The limit itself is a valid class, hence the inclusive end.
  for (int n = 0; n <= limit; n++)
    if (Ystructure_classset_has(b.v->legal, n)) list += " " + std::to_string(n);
  if (!list.empty()) fprintf(b.s, "    %s%s\n", K("CLASS").text, list.c_str());
}

void keepouts(const Body &b) {
  bool plain = b.select & YNETLIST_LIB_PLAIN_KEEPOUTS;
  // Kept newest first: written in reading order.
  for (const YKEEPOUT *k : Ylist_oldest_first<const YKEEPOUT>(b.v->keepouts)) {
    bool polygon = k->flags & YKEEPOUT_POLYGON;
    // The leading zero fills index 0, since the point arrays of this program count from 1 and both
    // Yvertices_reorder and outline are given arrays of that form.
    std::vector<double> x{0}, y{0};
    if (polygon && k->poly) {
      x.insert(x.end(), k->poly->x + 1, k->poly->x + 1 + k->poly->count);
      y.insert(y.end(), k->poly->y + 1, k->poly->y + 1 + k->poly->count);
      // The reordering works on the copies, so the model keeps its points as they were and the
      // message can list them in stored order. A nonzero answer drops this keepout and the loop
      // goes on with the next.
      if (Yvertices_reorder(x.data(), y.data(), k->poly->count)) {
        std::string layer = layer_name(k->layer, plain);
        std::string text = "Problem with keepout on layer:" + layer + " in model:" + b.v->name + "\nPoints:\n";
        for (int i = 1; i <= k->poly->count; i++)
          text += "  (" + length(k->poly->x[i]) + " " + length(k->poly->y[i]) + ")\n";
        text += layer + " in model:" + b.v->name + "\n";
        Ymessage_print2(YMSG_ERROR, "icwrite_version", "%s", text.c_str());
        continue;
      }
    }
    // The plain form names the layer by number before the boundary; the other forms put the layer
    // after it, further down. SQUAREFLUSH is tested before WIRE, so a keepout with both flags is
    // written as square flush.
    if (plain)
      fprintf(b.s, "    %s %s %d\n     %s", K("KEEPOUT").text, K("LAYER").text, k->layer, K("BOUNDARY").text);
    else if (k->flags & YKEEPOUT_SQUAREFLUSH)
      fprintf(b.s, "    %s %s %s", K("WIRE").text, K("SQUAREFLUSH").text, K("BOUNDARY").text);
    else if (k->flags & YKEEPOUT_WIRE)
      fprintf(b.s, "    %s %s", K("WIRE").text, K("BOUNDARY").text);
    else
      fprintf(b.s, "    %s %s", K("KEEPOUT").text, K("BOUNDARY").text);
    if (polygon) {
      // The size less one is the number of points, without the filler at index 0.
      outline(b, x.data(), y.data(), static_cast<int>(x.size()) - 1);
    } else if (k->rect) {
      fputs(" ", b.s);
      point(b, k->rect->x1, k->rect->y1);
      fputs(" ", b.s);
      point(b, k->rect->x2, k->rect->y2);
    }
    // A polygon may have run over several lines, so its layer starts a new one; a rectangle keeps
    // it on the same line.
    if (!plain) fprintf(b.s, "%s %s %s", polygon ? "\n    " : "", K("LAYER").text, layer_name(k->layer, false).c_str());
    fputs("\n", b.s);
  }
}

// ---------------------------------------------------------------- ports

// The half sides of the square a one-point port on the layer becomes: the
// via half size of its routing layer, stretched along the layer's direction
// to the minimum area.  False when the layer is no routing layer.
bool via_square(int layer, double *w, double *h) {
  // Both the technology and its layer table are needed, and the id is checked against num_layers
  // before it is used as an index.
  if (!techG || layer < 1 || layer > techG->num_layers || !techG->index_of_layer) return false;
  int index = techG->index_of_layer[layer];
  if (index < 1) return false;
  // An index past the routing layers borrows the via size, and below also the area and direction,
  // of routing layer 1.
  if (index > techG->num_routing) index = 1;
  *w = *h = ICtechno_max_via_w2(index, 0);
  if (*w <= 0) return false;
  if (techG->min_area && techG->min_area[index] != 0) {
    double side = techG->min_area[index] / *w;
    // Rounds up to a multiple of two grid steps: with a grid of 1, a side of 7 becomes 8. The test
    // on the grid keeps a zero or tiny one out of the division.
    if (techG->mgrid >= 1e-5) side = std::ceil(side / (2 * techG->mgrid)) * 2 * techG->mgrid;
    (techG->direction[index] == 2 ? *h : *w) = side;
  }
  return true;
}

// The count is passed by the caller rather than read from the port, because port() may cut it down
// for the hard form.
void port_geometry(const Body &b, const YPORT *p, int count) {
  // If via_square fails, the point is written as it is by the code below.
  if (count == 1 && (b.select & YNETLIST_LIB_VIA_PORTS)) {
    double w, h;
    if (via_square(p->layer, &w, &h)) {
      // Two bare corners are no contour the reader takes: a BOUNDARY is.
      fprintf(b.s, "\n      %s ", K("BOUNDARY").text);
      point(b, p->x[1] - w, p->y[1] - h);
      fputs(" ", b.s);
      point(b, p->x[1] + w, p->y[1] + h);
      return;
    }
  }
  // A single point stands bare after the port name; several points need the keyword.
  if (count > 1) fprintf(b.s, "\n      %s ", K("BOUNDARY").text);
  if (count == 0) {
    // A port without points still gets a location. It is a literal, so the shift of the body is
    // not applied to it.
    fputs("(0 0)\n", b.s);
  } else if (is_rectangle(p->x, p->y, count)) {
    point(b, p->x[1], p->y[1]);
    fputs(" ", b.s);
    point(b, p->x[3], p->y[3]);
  } else {
    for (int i = 1; i <= count; i++) {
      point(b, p->x[i], p->y[i]);
      fputs(" ", b.s);
      if (i % 4 == 0 && i < count) fputs("\n      ", b.s);
    }
  }
}

// These shapes each carry a layer of their own, so they are written after the port's main geometry
// and its LAYER have been completed. Kind 1 holds a list of rectangles, written one to a line;
// other kinds are taken as one outline, skipped when it has no points.
void secondary_geometry(const Body &b, const YPORT *p) {
  bool numeric = b.select & YNETLIST_LIB_PLAIN_KEEPOUTS;
  for (const YPGEOM *g = p->pgeom; g; g = g->next) {
    std::string layer = layer_name(g->layer, numeric);
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; i++) {
        fprintf(b.s, "      %s ", K("RECT").text);
        point(b, g->rect[i].x1, g->rect[i].y1);
        fputs(" ", b.s);
        point(b, g->rect[i].x2, g->rect[i].y2);
        fprintf(b.s, " %s %s\n", K("LAYER").text, layer.c_str());
      }
    } else if (g->count > 0) {
      fprintf(b.s, "      %s", K("BOUNDARY").text);
      outline(b, g->x, g->y, g->count);
      fprintf(b.s, " %s %s\n", K("LAYER").text, layer.c_str());
    }
  }
}

void port_attributes(const Body &b, YPORT *p, bool soft) {
  bool started = false;
  // The indent is written with the first attribute, and the closing line end depends on the same
  // flag, so a port without attributes leaves no blank line.
  auto item = [&](const std::string &text) {
    if (!started) fputs("      ", b.s);
    started = true;
    fputs(text.c_str(), b.s);
  };
  char n1[64], n2[64];
  if (p->flags & YPORT_UNEQUIV) item(K("UNEQUIV").text);
  if (p->flags & YPORT_OPTIONAL) item(std::string(" ") + K("OPTIONAL").text);
  if (p->flags & YPORT_INSULATOR) item(std::string(" ") + K("INSULATOR").text);
  if (p->flags & YPORT_GENERATE) item(std::string(" ") + K("_ICGENERATE_").text);
  // The hook is called twice: with a null stream it only answers whether it has something to
  // write, then it writes to the real one. The empty item in between opens the line, which the
  // hook knows nothing about.
  if (W.antenna && W.antenna(nullptr, p)) {
    item("");
    W.antenna(b.s, p);
  }
  if (p->gate_area != 0) item(std::string(" ") + K("GATE_AREA").text + " " + Yscale_out_area(n1, p->gate_area, 0));
  if (p->diff_area != 0)
    item(std::string(" ") + K("DIFFUSION_AREA").text + " " + Yscale_out_area(n1, p->diff_area, 0));
  if (p->res_hl != 0 || p->res_lh != 0) {
    snprintf(n1, sizeof n1, "%4.2e", p->res_hl / resistance_factor());
    snprintf(n2, sizeof n2, "%4.2e", p->res_lh / resistance_factor());
    // The two values are compared as printed, not as stored: 1.001 and 1.002 both print as
    // 1.00e+00 and are written as one RESISTANCE. The HIGHLOW and LOWHIGH pair appears just when
    // the reader could tell them apart.
    if (strcmp(n1, n2))
      item(std::string(" ") + K("RESISTANCE").text + " HIGHLOW " + n1 + " " + K("RESISTANCE").text + " LOWHIGH " + n2);
    else
      item(std::string(" ") + K("RESISTANCE").text + " " + n1);
  }
  if (p->cap > 0) {
    snprintf(n1, sizeof n1, "%4.2e", p->cap / cap_factor());
    item(std::string(" ") + K("CAPACITANCE").text + " " + n1);
  }
  if (p->current != 0) {
    snprintf(n1, sizeof n1, "%4.2e", p->current);
    item(std::string(" ") + K("CURRENT").text + " " + n1);
  }
  // The restrictions of a soft pin are written just for the soft form; port() passes false for the
  // hard one.
  if (soft && p->softpin) {
    const YSOFTPIN *sp = p->softpin;
    // Element 0 holds the number of sides and the sides follow from index 1.
    if (sp->sides && sp->sides[0] > 0) {
      std::string text = std::string(" ") + K("RESTRICT").text + " " + K("SIDE").text;
      for (int i = 1; i <= sp->sides[0]; i++) text += " " + std::to_string(sp->sides[i]);
      item(text);
    }
    if (sp->space_given) {
      snprintf(n1, sizeof n1, "%4.2e", sp->low);
      snprintf(n2, sizeof n2, "%4.2e", sp->high);
      item(std::string(" ") + K("SIDESPACE").text + " " + n1 + " " + n2);
    }
    if (sp->addequiv & 0xf) item(std::string(" ") + K("ADDEQUIV").text);
  }
  if (started) fputs("\n", b.s);
}

// With write bit 0x10: a soft-cell port none of whose points lies inside
// the boundary (one unit of slack) is reported.
void check_soft_port(const Body &b, const YMPIN *pin, const YPORT *p) {
  if (!(b.write & YNETLIST_LIBWR_CHECK_SOFT) || base_type(b.v) != YMODEL_SOFTCELL || !b.v->boundary) return;
  double l, bo, r, t;
  Ystructure_model_bound(b.v, &l, &bo, &r, &t);
  // One point within the widened bounds is enough to pass. Coordinates are compared as stored,
  // without the shift. A port with no points is reported too; the report does not stop the port
  // from being written.
  for (int i = 1; i <= p->numpts; i++)
    if (p->x[i] >= l - 1 && p->x[i] <= r + 1 && p->y[i] >= bo - 1 && p->y[i] <= t + 1) return;
  Ymessage_print2(YMSG_ERROR, "icwrite_version", "Model %s version %s has pin:%s port:%s out of boundary.\n",
                  b.v->name, b.v->version_name ? b.v->version_name : "", pin->name, p->name ? p->name : "");
}

// Three cases: soft data in the soft form follows the port kind, soft data in the hard form is
// always written as PORT, and a port without soft data takes its word from its flags.
void port(const Body &b, const YMPIN *pin, YPORT *p) {
  const YSOFTPIN *sp = p->softpin;
  int count = p->numpts;
  bool geometry = true;
  if (sp && !b.hard()) {
    if (sp->kind == YPORTKIND_SOFT) {
      fprintf(b.s, "     %s %s ", K("SOFTPORT").text, p->name);
      // A SOFTPORT has no fixed place, so both the main and the secondary geometry are left out;
      // the layer and the attributes are still written.
      geometry = false;
    } else if (sp->kind == YPORTKIND_PORT) {
      fprintf(b.s, "     %s %s ", K("PORT").text, p->name);
    } else {
      return;  // group heads are written as port groups
    }
  } else if (sp) {
    fprintf(b.s, "     %s %s ", K("PORT").text, p->name);
    // In the hard form a port of another kind than PORT keeps at most its first point: four points
    // become one, and none stays none. With YNETLIST_LIB_VIA_PORTS that one point can then grow
    // into a square.
    if (sp->kind != YPORTKIND_PORT) count = std::min(count, 1);
  } else {
    // The order decides when several apply: conductor comes before keepout, and keepout before
    // cover.
    const char *kind = p->conductor ? "CONDUCTOR" : (p->flags & YPORT_KEEPOUT) ? "KEEPOUT" : p->cover ? "COVERPORT" : "PORT";
    fprintf(b.s, "     %s %s ", K(kind).text, p->name);
  }
  if (geometry) port_geometry(b, p, count);
  check_soft_port(b, pin, p);
  fprintf(b.s, " %s %s\n", K("LAYER").text, layer_name(p->layer, b.select & YNETLIST_LIB_PLAIN_KEEPOUTS).c_str());
  if (geometry) secondary_geometry(b, p);
  port_attributes(b, p, sp && !b.hard());
}

bool pin_written(const Body &b, const YMPIN *pin) {
  // Shared by pins and by the delay loop of write_version, so that no delays are written for a pin
  // that was left out. A change to the choice of pins belongs here.
  if (pin->flags & YMPIN_PLACEHOLDER) return false;
  return !((b.select & YNETLIST_LIB_NO_FEED_PINS) && (pin->type & 0xf) == YPIN_FEED);
}

void pins(const Body &b) {
  int type = base_type(b.v);
  bool soft = !b.hard() && (type == YMODEL_SOFTCELL || type == YMODEL_COREMACRO);
  char word[32], attributes[64];
  for (YMPIN *pin = b.v->pins; pin; pin = pin->next) {
    if (!pin_written(b, pin)) continue;
    fprintf(b.s, "    %s %s ", K(soft ? "SOFTPIN" : "PIN").text, pin->name);
    fputs(Ynetlist_mpin_type(pin, word), b.s);
    if (Ynetlist_mpin_attributes(pin, attributes)) fprintf(b.s, " %s", attributes);
    // The pin's capacitance is the mean over its ports, those with zero included: ports of 2, 4
    // and 0 give 2 before the scale is undone. A zero sum writes nothing.
    double sum = 0;
    int ports = 0;
    for (const YPORT *p = pin->ports; p; p = p->next, ports++) sum += p->cap;
    if (ports && sum != 0) fprintf(b.s, " %s %4.2e", K("CAPACITANCE").text, sum / ports / cap_factor());
    fputs("\n", b.s);
    // A pin without ports is still written with one soft port, named after the pin and on layer 0,
    // and a warning is given. The port loop below then has nothing to do.
    if (!pin->ports) {
      Ymessage_print2(YMSG_WARNING, "write_version", "Pin:%s of model:%s does not have port information.\n",
                      pin->name, b.v->name);
      Ymessage_print2(YMSG_WARNING, nullptr, "Converted to SOFTPORT.\n");
      fprintf(b.s, "     %s %s\n %s %d\n", K("SOFTPORT").text, pin->name, K("LAYER").text, 0);
    }
    for (YPORT *p = pin->ports; p; p = p->next) port(b, pin, p);
    if (pin->function) fprintf(b.s, "     %s %s\n", K("FUNCTION").text, pin->function);
  }
}

void io_pins(const Body &b) {
  char word[32];
  for (YMNET *m = b.v->mnets; m; m = m->next_mnet) {
    if (!(m->flags & YMPIN_IO) || (m->type & 0xf) == 11) continue;
    // A net that shares its name with a pin is left to pins(), which would otherwise write the
    // name a second time.
    bool is_pin = false;
    for (const YMPIN *p = b.v->pins; p && !is_pin; p = p->next) is_pin = !strcmp(p->name, m->name);
    if (is_pin) continue;
    fprintf(b.s, "    %s %s", K("IOPIN").text, m->name);
    fprintf(b.s, " %s\n", Ynetlist_mpin_type(reinterpret_cast<YMPIN *>(m), word));
  }
}

// Groups count from 1. A group lacking its record, soft data or member list is reported and left
// out before its head line is written; a bad member costs just its own line. Called for the soft
// form alone, where port() passes over the group heads.
void port_groups(const Body &b) {
  const char *routine = "icwrite_version";
  for (int i = 1; i <= b.v->numportgroups; i++) {
    const YPORT *g = b.v->portgroups ? b.v->portgroups[i] : nullptr;
    if (!g) {
      Ymessage_print2(YMSG_ERROR, routine, "Port group data is missing for model:%s\n", b.v->name);
      continue;
    }
    const YSOFTPIN *sp = g->softpin;
    const char *name = g->name ? g->name : "";
    if (!sp) {
      Ymessage_print2(YMSG_ERROR, routine, "Soft port group data is missing for portgroup:%s\n", name);
      continue;
    }
    if (!sp->members) {
      Ymessage_print2(YMSG_ERROR, routine, "Soft port children data is missing for portgroup:%s\n", name);
      continue;
    }
    fprintf(b.s, "    %s %s %s\n", K("PORTGROUP").text, name, K(sp->permute ? "PERMUTE" : "NOPERMUTE").text);
    for (int k = 1; k <= sp->nummembers; k++) {
      const YPORT *member = sp->members[k];
      if (!member) {
        Ymessage_print2(YMSG_ERROR, routine, "Soft port child data is missing for portgroup:%s kid:%d\n", name, k);
        continue;
      }
      if (!member->softpin) {
        Ymessage_print2(YMSG_ERROR, routine, "Soft port child pin data is missing for portgroup:%s kid:%d\n", name,
                        k);
        continue;
      }
      fprintf(b.s, "     %s %s\n", member->name, K(member->softpin->fixed ? "FIXED" : "NONFIXED").text);
    }
    if (sp->sides && sp->sides[0] > 0) {
      fprintf(b.s, "\t %s %s", K("RESTRICT").text, K("SIDE").text);
      for (int s = 1; s <= sp->sides[0]; s++) fprintf(b.s, " %d", sp->sides[s]);
      fputs("\n", b.s);
    }
    if (sp->space_given) fprintf(b.s, "\t %s %4.2e %4.2e\n", K("SIDESPACE").text, sp->low, sp->high);
    if (sp->addequiv & 0xf) fprintf(b.s, "\t %s\n", K("ADDEQUIV").text);
  }
}

// The reader takes a model-instance binding as (net pin), and the bindings
// before the fixed placement: after a location a "(" could open either.
void model_instances(const Body &b) {
  // The records carry no mark for a model instance: with write bit 0x80
  // no instance counts as marked.
  if (b.write & YNETLIST_LIBWR_MARKED_MINSTS) return;
  // An unresolved instance has just the name of its model, a resolved one takes the name from the
  // model itself; with neither name the instance is skipped.
  for (YMINST *mi = b.v->minsts; mi; mi = mi->next) {
    const char *model = mi->unresolved ? mi->model_name : mi->model ? mi->model->name : nullptr;
    if (!model) continue;
    fprintf(b.s, "    %s %s %s\n", K("INSTANCE").text, mi->name, model);
    int column = 6;
    bool any = false;
    // Without the bindings bit the loop starts from null and writes nothing, while the instance
    // line and its fixed placement are still written.
    for (const YMBIND *bind = (b.write & YNETLIST_LIBWR_BINDINGS) ? mi->bindings : nullptr; bind;
         bind = bind->next) {
      const char *pin = bind->mpin ? bind->mpin->name : bind->pin_name;
      if (!bind->mnet || !pin) continue;
      if (!any) {
        fputs("      ", b.s);
      } else if (column > 80) {
        fputs("\n      ", b.s);
        column = 6;
      } else {
        fputs(" ", b.s);
        column++;
      }
      // fprintf answers the characters written, which keeps the column up to date. The break comes
      // before the next binding once the column has passed 80, so a line may run over by the
      // length of one binding.
      column += fprintf(b.s, "(%s %s)", bind->mnet->name, pin);
      any = true;
    }
    if (any) fputs("\n", b.s);
    if (mi->fixcons) Ynetlist_write_model_fixed(b.s, mi);
  }
}

void write_version(FILE *stream, YMODEL *v, int select, int write) {
  Body b{stream, v, select, write};
  if (v->boundary && v->boundary->count > 0 && !(select & YNETLIST_LIB_KEEP_ORIGIN)) {
    const YBOUN *p = v->boundary;
    // Moves the lower left corner of the boundary to the origin: x from -10 to 30 gives dx 10 and
    // is written as 0 to 40. This must be set before the first geometry is written, so that
    // boundary, keepouts and ports move together. The points start at index 1, hence the + 1.
    b.dx = -*std::min_element(p->x + 1, p->x + 1 + p->count);
    b.dy = -*std::min_element(p->y + 1, p->y + 1 + p->count);
  }
  fprintf(stream, "  %s %s\n", K("VERSION").text, v->version_name ? v->version_name : "");
  if ((v->height & 3) == 1)
    fprintf(stream, "   %s\n", K("HALF_HEIGHT").text);
  else if (v->height & 0x10)
    fprintf(stream, "   %s\n", K("DOUBLE_HEIGHT").text);
  sites(b);
  classes(b);
  if (W.foreign) W.foreign(stream, v);
  if (v->align & YMODEL_PARTITION)
    fprintf(stream, "    %s %s\n", K("ROUTING_PARTITION").text, length(v->partition).c_str());
  static const char *const align[] = {nullptr, "ALIGN_CENTER", "ALIGN_BOTTOM", "ALIGN_TOP", "ALIGN_OFFSET",
                                      "ALIGN_SUPPLY_PINS"};
  // The low four bits hold the alignment code; the partition and synthesised marks are other bits
  // of the same word. A code outside 1 to 5 writes nothing, which also keeps the table index in
  // range.
  int code = v->align & 0xf;
  if (code >= 1 && code <= 5) fprintf(stream, "    %s\n", K(align[code]).text);
  if (v->boundary) {
    fprintf(stream, "    %s", K("BOUNDARY").text);
    outline(b, v->boundary->x, v->boundary->y, v->boundary->count);
    fputs("\n", stream);
  }
  if (v->shared) {
    fprintf(stream, "    %s", K("SHAREDBOUNDARY").text);
    outline(b, v->shared->x, v->shared->y, v->shared->count);
    fputs("\n", stream);
  }
  if (v->aspect && !b.hard())
    fprintf(stream, "    %s %4.2e %4.2e\n", K("ASPECT").text, static_cast<float>(v->aspect->r1),
            static_cast<float>(v->aspect->r2));
  keepouts(b);
  std::string orients;
  bool all = true;
  for (int o = 0; o < 8; o++) {
    if (v->orient[o])
      orients += " " + std::to_string(o);
    else
      all = false;
  }
  // No line is written when all eight orientations are allowed, nor when none is. With just 0 and
  // 4 set, the line ends in 0 4.
  if (!all && !orients.empty()) fprintf(stream, "    %s%s\n", K("ORIENT").text, orients.c_str());
  // The bit that leaves out the IO pins also leaves out the model instances near the end of the
  // version.
  if (!(write & YNETLIST_LIBWR_NO_IO)) io_pins(b);
  pins(b);
  if (!b.hard()) port_groups(b);
  if (!(select & YNETLIST_LIB_NO_DELAYS))
    for (YMPIN *pin = v->pins; pin; pin = pin->next)
      if (pin_written(b, pin)) Ynetlist_write_delays(stream, pin, select);
  if (!(write & YNETLIST_LIBWR_NO_IO)) model_instances(b);
  fprintf(stream, "  %s\n", K("ENDVERSION").text);
}

// Looks up the first version, which stands for the whole model in the used tree. Without a tree no
// model counts as used.
bool is_used(YMODEL *first) { return ICused_model_treeG && Yrbtree_search(ICused_model_treeG, first); }

// The library selection of a model.
bool accepted(YMODEL *m, int select) {
  // These two names are refused before the filter is asked, so a filter cannot bring them back.
  if (!strcmp(m->name, "FH_SOURCE") || !strcmp(m->name, "FH_LOAD")) return false;
  // An installed filter replaces the selection bits altogether.
  if (W.model_filter) return W.model_filter(m, W.model_filter_data) != 0;
  int bit = Ynetlist_select_bit(m->type);
  // A model type without a selection bit cannot be turned off by the selection and is accepted.
  if (!bit) return true;
  if (!(select & bit)) return false;
  return !(base_type(m) == YMODEL_PORT && (!strcmp(m->name, "IC_SOURCE") || !strcmp(m->name, "IC_LOAD")));
}

// Argument 1 starts the enumeration and 0 continues it. Collecting the models first means the
// callers do their work after the enumeration has ended. A null tree gives an empty list.
std::vector<YMODEL *> tree_models(YRBTREE *tree) {
  std::vector<YMODEL *> models;
  if (tree)
    for (void *p = Yrbtree_enumerate(tree, 1); p; p = Yrbtree_enumerate(tree, 0)) models.push_back(static_cast<YMODEL *>(p));
  return models;
}

// Contained models before their containers.
std::vector<YMODEL *> containment_order(const std::vector<YMODEL *> &models) {
  // Models are the nodes, and an edge runs from a contained model to its container. The sequence
  // is what comes off the deck that the depth-first search returns.
  YGRAPH *graph = Ygraph_init(nullptr, nullptr, nullptr, 1);
  for (YMODEL *m : models) Ygraph_nodeInsert(graph, m);
  for (YMODEL *container : models)
    for (int v = 0; v < container->numversions; v++)
      for (YMINST *mi = Ynetlist_version(container, v)->minsts; mi; mi = mi->next) {
        if (mi->unresolved || !mi->model) continue;
        // The nodes are the models of the list, so an instance of any version is brought back to
        // the first version before it is looked up.
        YMODEL *inner = Ynetlist_version(mi->model, 0);
        // A model placed in itself gets no edge, and neither does one outside the list, which was
        // not selected for writing.
        if (inner != container && Ygraph_nodeFind(graph, inner)) Ygraph_edgeInsert(graph, nullptr, 1.0, inner, container);
      }
  YDECK *order = Ygraph_dfs(graph, nullptr);
  std::vector<YMODEL *> sequence;
  for (void *n; (n = Ydeck_pop(order));) sequence.push_back(static_cast<YMODEL *>(static_cast<YGRAPHNODE *>(n)->data));
  Ydeck_free(order);
  Ygraph_free(graph, nullptr, nullptr);
  return sequence;
}

void write_templates(FILE *stream, int select) {
  YHASH *store = Ystructure_lu_table();
  YHASH *used = nullptr;
  if (select & YNETLIST_LIB_USED_TEMPLATES) {
    // Each call takes the table gathered so far and returns it with the templates of one more
    // model. With no used models it stays null and no template is written.
    for (YMODEL *m : tree_models(ICused_model_treeG)) used = Ynetlist_used_lu_templates(m, used);
    store = used;
  }
  std::vector<YLUTEMPLATE *> list;
  if (store)
    for (void *t = Yhash_enumerate(store, 1); t; t = Yhash_enumerate(store, 0)) list.push_back(static_cast<YLUTEMPLATE *>(t));
  // Just the table gathered here is freed, not the one from Ystructure_lu_table. The list already
  // holds the template pointers, so the table is no longer needed.
  if (used) Yhash_free(used);
  // The order of a hash table is arbitrary; sorting by name makes the output repeatable.
  std::sort(list.begin(), list.end(),
            [](const YLUTEMPLATE *a, const YLUTEMPLATE *b) { return Ynetlist_compare_lu_by_name(a, b) < 0; });
  for (YLUTEMPLATE *t : list) Ynetlist_write_lu_template(stream, t);
}

}  // namespace

// Without any of the version bits every version is written: a model entry
// needs one.  A model none of whose versions is chosen is left out whole.
void Ynetlist_write_model(FILE *stream, YMODEL *model, int select, int write, int version) {
  if (!model) return;
  // Any version may be passed in; name, type and flags of the model line are taken from the first
  // one.
  YMODEL *first = Ynetlist_version(model, 0);
  std::vector<YMODEL *> versions;
  bool any_bit = write & (YNETLIST_LIBWR_ALL_VERSIONS | YNETLIST_LIBWR_USED_VERSIONS | YNETLIST_LIBWR_ONE_VERSION);
  for (int i = 0; i < first->numversions; i++) {
    // The used test asks about the model and not the single version, so a used model gets all its
    // versions. With the one-version bit alone, version 1 of a model with three picks just the
    // second, as the index starts at 0.
    bool chosen = !any_bit || (write & YNETLIST_LIBWR_ALL_VERSIONS) ||
                  ((write & YNETLIST_LIBWR_USED_VERSIONS) && is_used(first)) ||
                  ((write & YNETLIST_LIBWR_ONE_VERSION) && i == version);
    if (chosen) versions.push_back(Ynetlist_version(first, i));
  }
  if (versions.empty()) return;
  // Here the choice between the two spellings is made for each word in place, while the version
  // body gets its words through K.
  bool cf = Yreadpar_context_free(-1);
  char type[32];
  // A soft cell keeps its type with its soft pins and port groups; only the
  // hard form, which writes none of them, makes it a hard cell.
  Ynetlist_model_type(first, type, select & YNETLIST_LIB_HARD);
  fprintf(stream, " %s %s", cf ? "CFMODEL" : "MODEL", first->name);
  fprintf(stream, cf ? " CFTYPE CF%s" : " TYPE %s", type);
  if (first->type & YMODEL_GROUP) fputs(cf ? " CFGROUP" : " GROUP", stream);
  if (first->type & YMODEL_VIRTUAL) fputs(cf ? " CFVIRTUAL" : " VIRTUAL", stream);
  if (first->align & YMODEL_SYNTHESISED)
    fprintf(stream, " %s\n", K("_ICSYNTH_").text);
  else
    fputs("\n", stream);
  for (YMODEL *v : versions) write_version(stream, v, select, write);
  fprintf(stream, " %s\n\n", cf ? "CFENDMODEL" : "ENDMODEL");
}

void Ynetlist_lib(FILE *stream, const char *library, int select, int write) {
  bool used_only = select & YNETLIST_LIB_USED_ONLY;
  // Returns before the banner, so nothing at all is written when used models are asked for and
  // there is no tree of them.
  if (used_only && !ICused_model_treeG) return;
  Ynetlist_banner(stream);
  bool frame = library && !(select & YNETLIST_LIB_NO_LIBRARY);
  // The frame is opened and closed on the same flag, so LIBRARY and ENDLIBRARY come as a pair.
  if (frame) fprintf(stream, "%s\n\n", K("LIBRARY").text);
  if (library && (select & YNETLIST_LIB_INCLUDE)) fprintf(stream, "%%INCLUDE %s.iclib\n", library);
  // The required models must join the used tree before the templates and the model list are drawn
  // from it; later they would be missing from both.
  if (used_only && ICmodel_requiredG) {
    void *key = nullptr;
    // Names marked not required carry a negative word.
    for (void *d = Yhash_enumeratek(ICmodel_requiredG, &key, 1); d; d = Yhash_enumeratek(ICmodel_requiredG, &key, 0))
      if (reinterpret_cast<intptr_t>(d) > 0) Ynetlist_add_used_model(Ystructure_model_find(static_cast<const char *>(key)));
  }
  if (!(select & YNETLIST_LIB_NO_TEMPLATES)) write_templates(stream, select);
  std::vector<YMODEL *> models;
  bool nested = false;
  for (YMODEL *m : tree_models(used_only ? ICused_model_treeG : model_treeG)) {
    if (!accepted(m, select)) continue;
    models.push_back(m);
    // One model instance in any version of an accepted model is enough to need ordering, so the
    // search stops at the first found.
    for (int v = 0; v < m->numversions && !nested; v++) nested = Ynetlist_version(m, v)->minsts != nullptr;
  }
  // Without nesting the order of the tree is kept and no graph is built.
  if (nested) models = containment_order(models);
  // The version argument 0 matters just when the one-version bit is set: the first version is then
  // written.
  for (YMODEL *m : models) Ynetlist_write_model(stream, m, select, write, 0);
  if (frame) fprintf(stream, "%s\n", K("ENDLIBRARY").text);
}
