// The DSN writer: the design as a header naming its section files (the
// placement, the library of images, the network, the rule and via files),
// and the routing store as a wiring file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dsn_state.h"
#include "physical.h"
#include "rules.h"
#include "structure.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yscale.h"

namespace {

constexpr unsigned kRules = 0x1, kLibrary = 0x4, kPlacement = 0x10, kNetwork = 0x20, kForeign = 0x80,
                   kUsed = 0x100, kLogical = 0x200;
constexpr int kUsedMark = 0x40;  // of a model's flag byte

// A file of the writer, closed when it goes out of scope.
struct Out {
  FILE *fp;
  explicit Out(const std::string &path) : fp(fopen(path.c_str(), "w")) {
    if (!fp) Ymessage_print2(YMSG_ERROR, "write_cct", "Couldn't open:%s\n", path.c_str());
    else setvbuf(fp, nullptr, _IOFBF, 1 << 20);  // a board's files run to tens of megabytes
  }
  ~Out() {
    if (fp) fclose(fp);
  }
  Out(const Out &) = delete;
  Out &operator=(const Out &) = delete;
};

// The design's I/O pins, as the DEF writer tells them: written to the DSN
// files they would come back as components of one-pin images.
bool is_io_pin(const YINST *inst) {
  return !strncmp(inst->model->name, "ICPORT", 6) ||
         ((bmodeG & BMODE_SUBCHIP) && (inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) == YMODEL_PAD);
}

// Texts for one statement's values: a ring of buffers, so that the values
// of one fprintf do not overwrite each other (the writer prints hundreds of
// thousands of them; no string is allocated for any).
char *ring_buffer() {
  static char ring[16][64];
  static int next = 0;
  return ring[next++ & 15];
}

const char *num(double v) { return Yscale_out_string(ring_buffer(), v, 0); }

// A name as the reader reads it back: quoted when it holds a blank, a
// bracket or a quote.
bool needs_quotes(const char *text) { return strpbrk(text, " \t()\"'"); }

const char *name(const char *text) {
  if (!text) return "\"\"";
  if (*text && !needs_quotes(text)) return text;
  static std::string quoted[4];
  static int next = 0;
  std::string &q = quoted[next++ & 3];
  q = "\"";
  for (const char *c = text; *c; ++c)
    if (*c != '"') q += *c;
  q += "\"";
  return q.c_str();
}

int resolution_of(int r) { return r >= 1 ? r : 100; }

std::string design_name() { return cktNameG ? cktNameG : "design"; }

const char *layer_name(int id) {
  const char *n = Yreadpar_id2layer(id > 0 ? id : 1);
  return n ? n : "signal";
}

void write_points(FILE *fp, const double *x, const double *y, int n, double ox, double oy) {
  for (int i = 1; i <= n; ++i) fprintf(fp, " %s %s", num(x[i] + ox), num(y[i] + oy));
}

// The header names its section files by "$/" when they lie in the current
// directory, else by their bare names, which the reader finds beside it.
void write_header(FILE *fp, int r, unsigned bits, double die[4], const char *ref) {
  double p = 0;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (Yreadpar_id2type(id) & YLAYER_ROUTING) p = std::max(p, Yreadpar_pitch(Yreadpar_id2layer(id)));
  std::string d = design_name();
  fprintf(fp, "(IC %s\n (resolution um %d)\n (structure\n   (unit um)\n", name(d.c_str()), resolution_of(r));
  fprintf(fp, "   (boundary (rect signal %s %s %s %s))\n", num(die[0] - p), num(die[1] - p),
          num(die[2] + p), num(die[3] + p));
  fprintf(fp, "   (file %sumo.rul)\n )\n", ref);
  // The via file's padstacks are read as a library of their own, before
  // any image, so that a placement written before the images still waits
  // for them.
  if (bits & kRules) fprintf(fp, " (library (file %sumo.via))\n", ref);
  if (bits & kPlacement) fprintf(fp, " (file %s%s.plc)\n", ref, d.c_str());
  if (bits & kLibrary) fprintf(fp, " (file %s%s.img)\n", ref, d.c_str());
  if (bits & kNetwork) fprintf(fp, " (file %s%s.net)\n", ref, d.c_str());
  fprintf(fp, ")\n");
}

// The place is the image's origin: the foreign frame's with -foreign, else
// the instance's centre, where the model's centred image has its origin
// (the foreign frame's point always would read an image written without
// -foreign back shifted by half its size).
void write_placement(FILE *fp, int r, bool in_frame) {
  // The places are written in microns: the unit says so after the resolution.
  fprintf(fp, " (placement\n  (resolution um %d)\n  (unit um)\n", resolution_of(r));
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG ? instarrayG[i] : nullptr;
    if (!inst || !inst->model || is_io_pin(inst)) continue;
    inst->model->align |= kUsedMark;
    double x = 0, y = 0, rotation = 0;
    int mirror = in_frame ? ic2cct(inst, &x, &y, &rotation) : ic2cct_centre(inst, &x, &y, &rotation);
    fprintf(fp, "  (component %s\n   (place %s %s %s front %d", name(inst->model->name),
            name(inst->name), num(x), num(y), (int)rotation);
    static const char *const kMirror[] = {"", " (mirror x)", " (mirror y)", " (mirror xy)"};
    fprintf(fp, "%s)\n  )\n", kMirror[mirror & 3]);
  }
  fprintf(fp, " )\n");
}

void write_rect(FILE *fp, const char *word, const char *layer, double x1, double y1, double x2, double y2,
                double ox, double oy) {
  fprintf(fp, "(%s %s %s %s %s %s)", word, layer, num(x1 + ox), num(y1 + oy), num(x2 + ox),
          num(y2 + oy));
}

// One shape of a port or object: a rectangle of 4 points, a square of the
// layer's width for 1 to 3, else a polygon.
void write_shape(FILE *fp, const char *layer, const double *x, const double *y, int n, double ox, double oy) {
  if (n == 4) {
    write_rect(fp, "rect", layer, x[1], y[1], x[3], y[3], ox, oy);
  } else if (n >= 1 && n <= 3) {
    double w = Yreadpar_width(layer) / 2;
    write_rect(fp, "rect", layer, x[1] - w, y[1] - w, x[1] + w, y[1] + w, ox, oy);
  } else {
    fprintf(fp, "(polygon %s 0.0", layer);
    write_points(fp, x, y, n, ox, oy);
    fprintf(fp, ")");
  }
}

void write_keepout(FILE *fp, const YKEEPOUT *k, double ox, double oy) {
  const char *layer = layer_name(k->layer);
  if (!(k->flags & YKEEPOUT_POLYGON)) {
    fprintf(fp, "   (keepout ");
    write_rect(fp, "rect", layer, k->rect->x1, k->rect->y1, k->rect->x2, k->rect->y2, ox, oy);
    fprintf(fp, ")\n");
    return;
  }
  const YBOUN *p = k->poly;
  if (p->count == 3 || p->count == 0) return;
  fprintf(fp, "   (keepout ");
  if (p->count > 4) {
    fprintf(fp, "(polygon %s 0.0", layer);
    for (int i = 1; i <= p->count; ++i)
      fprintf(fp, " %s %s%s", num(p->x[i] + ox), num(p->y[i] + oy), i % 4 ? "" : "\n");
    fprintf(fp, ")");
  } else if (p->count == 4) {
    write_rect(fp, "rect", layer, p->x[1], p->y[1], p->x[3], p->y[3], ox, oy);
  } else if (p->count == 2) {
    write_rect(fp, "rect", layer, p->x[1], p->y[1], p->x[2], p->y[2], ox, oy);
  } else {
    double w = Yreadpar_width(layer) / 2;
    write_rect(fp, "rect", layer, p->x[1] - w, p->y[1] - w, p->x[1] + w, p->y[1] + w, ox, oy);
  }
  fprintf(fp, ")\n");
}

// A port's spin in port mode: a pin of one port is its spin, named after
// the pin; the ports of a pin of several are spins of their own names.
// The network names the spin of each pin's chosen port (else its first),
// so that a design read back binds its nets.
const char *spin_name(const YMPIN *pin, const YPORT *port) {
  if (!port || !port->name || !pin->ports || !pin->ports->next) return pin->name;
  return port->name;
}

void write_image(FILE *fp, YMODEL *m, unsigned bits) {
  fprintf(fp, "  (image %s\n   (unit um)%s\n", name(m->name), (m->align & YMODEL_SYNTHESISED) ? " (new_image)" : "");
  double ox = 0, oy = 0;
  if (bits & kForeign) {
    if (bits & BMODE_FOREIGN_CENTRE)
      ox = m->foreign_x, oy = m->foreign_y;
    else
      ox = m->extent[0] / 2.0 + m->foreign_x, oy = m->extent[1] / 2.0 + m->foreign_y;
  }
  if (const YBOUN *b = m->boundary) {
    if (b->count == 4) {
      double x1 = b->x[1], y1 = b->y[1], x2 = x1, y2 = y1;
      for (int i = 2; i <= 4; ++i)
        x1 = std::min(x1, b->x[i]), y1 = std::min(y1, b->y[i]), x2 = std::max(x2, b->x[i]), y2 = std::max(y2, b->y[i]);
      fprintf(fp, "   (outline ");
      write_rect(fp, "rect", "signal", x1, y1, x2, y2, ox, oy);
    } else {
      fprintf(fp, "   (outline (polygon signal 0.0");
      write_points(fp, b->x, b->y, b->count, ox, oy);
      fprintf(fp, ")");
    }
    fprintf(fp, ")\n");
  }
  for (YMPIN *pin = m->pins; pin; pin = pin->next) {
    if (!(bits & kLogical)) {
      for (YPORT *p = pin->ports; p; p = p->next) {
        fprintf(fp, "   (spin %s (shapes ", name(spin_name(pin, p)));
        write_shape(fp, layer_name(p->layer), p->x, p->y, p->numpts, ox, oy);
        fprintf(fp, "))\n");
      }
      continue;
    }
    // Logical pins: a spin named after the pin per port, joined as identical.
    int spins = 0;
    for (YPORT *p = pin->ports; p; p = p->next, ++spins) {
      fprintf(fp, "   (spin %s (shapes ", name(pin->name));
      write_shape(fp, layer_name(p->layer), p->x, p->y, p->numpts, ox, oy);
      fprintf(fp, "))\n");
    }
    if (spins > 1) fprintf(fp, "   (identical_pin %s (type strong))\n", name(pin->name));
  }
  for (const YKEEPOUT *k = m->keepouts; k; k = k->next) write_keepout(fp, k, ox, oy);
  fprintf(fp, "  )\n");
}

void write_library(FILE *fp, int r, unsigned bits, YHASH *models) {
  fprintf(fp, "(library\n");
  if (r <= 0)
    fprintf(fp, " (unit um)\n");
  else
    fprintf(fp, " (resolution um %d)\n (unit um)\n", r);
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0))) {
    if (m->type == YMODEL_GROUP || ((bits & kUsed) && !(m->align & kUsedMark))) continue;
    if (models && !Yhash_find(models, m->name)) continue;
    write_image(fp, m, bits);
  }
  fprintf(fp, ")\n");
}

// Logical spins carry the pin's name: the net names the pin then, not its
// chosen port, which no logical spin has; in port mode it names the spin of
// the chosen port.  A reference with a blank, a bracket or a quote in its
// names is quoted whole.  The design's I/O pins are no components and their
// pins no net pins.
void write_network(FILE *fp, bool logical) {
  fprintf(fp, "(network\n");
  std::string reference;
  for (int n = 1; n <= numnetsG; ++n) {
    YNET *net = netarrayG ? netarrayG[n] : nullptr;
    if (!net) continue;
    int pins = 0;
    for (YGPIN *g = net->pins; g; g = g->netnext) pins += g->inst && !is_io_pin(g->inst);
    if (pins < 2) continue;
    fprintf(fp, " (net %s (pins \n", name(net->name));
    for (YGPIN *g = net->pins; g; g = g->netnext) {
      if (!g->inst || is_io_pin(g->inst)) continue;
      const char *pin = !g->mpin  ? ""
                        : logical ? g->mpin->name
                                  : spin_name(g->mpin, g->port ? g->port : g->mpin->ports);
      // A line per pin of every net: no format to parse for it.
      putc('\t', fp);
      if (needs_quotes(g->inst->name) || needs_quotes(pin)) {
        reference.assign(g->inst->name).append("-").append(pin);
        fputs(name(reference.c_str()), fp);
      } else {
        fputs(g->inst->name, fp);
        putc('-', fp);
        fputs(pin, fp);
      }
      putc('\n', fp);
    }
    fputs(" ))\n", fp);
  }
  fprintf(fp, ")\n");
}

// A layer's width and same-layer clearance as a rule, each left out when
// the technology has none for it (the store answers a negative value then);
// empty when it has neither.
std::string layer_rule(const char *layer) {
  double width = _Yreadpar_width(layer, 0), clear = _Yreadpar_spacing(layer, layer, 0);
  std::string rule;
  if (width > 0) rule += std::string("(width ") + num(width) + ")";
  if (clear > 0) rule += std::string(rule.empty() ? "(clear " : " (clear ") + num(clear) + ")";
  return rule.empty() ? rule : "(rule " + rule + ")";
}

void write_rules(const std::string &dir) {
  Out rul(dir + "umo.rul"), via(dir + "umo.via");
  if (!rul.fp || !via.fp) return;
  fprintf(rul.fp, "# umo.rul\n");
  if (int vias = Yreadpar_numvias()) {
    fprintf(rul.fp, "(via");
    for (int v = 1; v <= vias; ++v)
      if (const char *n = Yreadpar_viaId2name(v)) fprintf(rul.fp, " %s", name(n));
    fprintf(rul.fp, ")\n");
  }
  int routing = 0;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id) {
    const char *l = Yreadpar_id2layer(id);
    // Cut layers are named too, so that the via file's cut shapes read back.
    if ((Yreadpar_id2type(id) & (YLAYER_ROUTING | YLAYER_CUT)) == YLAYER_CUT)
      fprintf(rul.fp, "(layer %s (type signal) (function cut))\n", name(l));
    if (!(Yreadpar_id2type(id) & YLAYER_ROUTING)) continue;
    std::string rule = layer_rule(l);
    if (++routing == 1 && !rule.empty()) fprintf(rul.fp, "%s\n", rule.c_str());
    const char *direction = routing >= 3 ? "orthogonal" : Yreadpar_layer_direction(l) == 1 ? "horizontal" : "vertical";
    fprintf(rul.fp, "(layer %s (type signal) (direction %s)\n%s%s)\n", name(l), direction,
            rule.empty() ? "" : " ", rule.empty() ? "" : (rule + "\n").c_str());
  }
  for (int v = 1; v <= Yreadpar_numvias(); ++v) {
    const char *n = Yreadpar_viaId2name(v);
    if (!n) continue;
    fprintf(via.fp, "(padstack %s\n", name(n));
    double x1, y1, x2, y2;
    for (const char *l = Yreadpar_via_geometry(n, &x1, &y1, &x2, &y2, 1); l;
         l = Yreadpar_via_geometry(n, &x1, &y1, &x2, &y2, 0))
      if (strcmp(l, n)) {
        fprintf(via.fp, "   (shape ");
        write_rect(via.fp, "rect", l, x1, y1, x2, y2, 0, 0);
        fprintf(via.fp, ")\n");
      }
    fprintf(via.fp, ")\n\n");
  }
}

// A wiring coordinate: v in 1/R microns, rounded to the nearest.
long wiring_coordinate(double value, int r) { return std::lround(value * resolution_of(r) / Yscale_get()); }

// A wire's metal as the wiring file holds it, at (ox, oy): a path, whose
// aperture reaches half its width beyond each point, with an end of another
// extension moved along its segment to where its metal ends; or, where a
// path cannot hold it (an inner point of another extension, an end too
// short to move), a rectangle per segment, each reaching its points'
// extensions.
void write_wire(FILE *fp, const RoutingObject *o, double ox, double oy, int r) {
  const RoutingWire &w = o->wire;
  const int n = w.count;
  const char *layer = name(layer_name(w.layer));
  const double half = (w.width > 0 ? w.width : Yreadpar_width(layer_name(w.layer))) / 2;
  auto c = [r](double v) { return wiring_coordinate(v, r); };
  auto ext = [o](int i) { return Yrouting_wire_point_ext(o, i); };
  std::vector<double> x(w.x + 1, w.x + n + 1), y(w.y + 1, w.y + n + 1);
  bool path = true;
  for (int i = 2; i < n; ++i) path = path && std::fabs(ext(i) - half) < 1e-6;
  // Moves end a (0-based) away from its neighbour b by its extension less
  // the aperture's; false when the segment is too short for it.
  auto move_end = [&](int a, int b, int point) {
    const double shift = ext(point) - half;
    if (std::fabs(shift) < 1e-6) return true;
    const double dx = x[a] - x[b], dy = y[a] - y[b], length = std::fabs(dx) + std::fabs(dy);
    if ((dx != 0 && dy != 0) || length == 0 || length + shift < 0) return false;
    x[a] += shift * dx / length, y[a] += shift * dy / length;
    return true;
  };
  if (n >= 2) path = path && move_end(0, 1, 1) && move_end(n - 1, n - 2, n);
  if (path || n < 2) {
    fprintf(fp, " (wire (path %s %ld", layer, w.width > 0 ? c(w.width) : 0L);
    for (int i = 0; i < n; ++i) fprintf(fp, " %ld %ld", c(x[i] + ox), c(y[i] + oy));
    fprintf(fp, "))\n");
    return;
  }
  // Along a segment each point reaches its extension, across it half the width.
  auto span = [](double a, double ea, double b, double eb, double *lo, double *hi) {
    if (a <= b) *lo = a - ea, *hi = b + eb;
    else *lo = b - eb, *hi = a + ea;
  };
  for (int i = 2; i <= n; ++i) {
    const double x1 = w.x[i - 1], y1 = w.y[i - 1], x2 = w.x[i], y2 = w.y[i];
    const double e1 = ext(i - 1), e2 = ext(i);
    double bx1, by1, bx2, by2;
    if (y1 == y2) {
      span(x1, e1, x2, e2, &bx1, &bx2);
      by1 = y1 - half, by2 = y1 + half;
    } else if (x1 == x2) {
      span(y1, e1, y2, e2, &by1, &by2);
      bx1 = x1 - half, bx2 = x1 + half;
    } else {
      const double e = std::max({e1, e2, half});
      bx1 = std::min(x1, x2) - e, by1 = std::min(y1, y2) - e, bx2 = std::max(x1, x2) + e, by2 = std::max(y1, y2) + e;
    }
    fprintf(fp, " (wire (rect %s %ld %ld %ld %ld))\n", layer, c(bx1 + ox), c(by1 + oy), c(bx2 + ox), c(by2 + oy));
  }
}

}  // namespace

int write_cct(const char *path, int sections, YHASH *models, int resolution) {
  unsigned bits = bmodeG;
  double die[4];
  determine_die_area(&die[0], &die[1], &die[2], &die[3]);
  if (die[0] > die[2] || die[1] > die[3]) {
    Ymessage_print2(YMSG_ERROR, "write_cct", "No die area: the design has no die, no placed instance and no row.\n");
    return 1;
  }
  // The section files go beside the header, not in the current directory,
  // whatever directory the path names.
  std::string dir = path, d = design_name();
  dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/') + 1);
  {
    Out header(path);
    if (header.fp) write_header(header.fp, resolution, bits, die, dir.empty() ? "$/" : "");
  }
  if (bits & kUsed)
    for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
         m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
      m->align &= ~kUsedMark;
  if (bits & kPlacement) {
    Out f(dir + d + ".plc");
    if (f.fp) write_placement(f.fp, resolution, (bits & kForeign) != 0);
  }
  if (bits & kLibrary) {
    Out f(sections == 1 ? std::string(path) : dir + d + ".img");
    if (f.fp) write_library(f.fp, resolution, bits, models);
  }
  if (bits & kNetwork) {
    Out f(dir + d + ".net");
    if (f.fp) write_network(f.fp, (bits & kLogical) != 0);
  }
  if (bits & kRules) write_rules(dir);
  Ymessage_print2(YMSG_PLAIN, "write_cct", "%s written.\n", path);
  return 0;
}

// Every net's wires, vias and via arrays, each at its area's origin.
int write_cct_wiring(const char *path, int resolution) {
  Out f(path);
  if (!f.fp) return 1;
  fprintf(f.fp, "(wiring\n  (resolution um %d)\n", resolution_of(resolution));
  auto c = [resolution](double v) { return wiring_coordinate(v, resolution); };
  for (int n = 1; n <= numnetsG; ++n) {
    YNET *net = netarrayG ? netarrayG[n] : nullptr;
    fprintf(f.fp, "# Net %s\n", net ? name(net->name) : "");
    for (RoutingArea *a = YroutingG; a; a = a->next) {
      if (n > a->num_nets) continue;
      double ox = a->origin_x, oy = a->origin_y;
      for (RoutingGroup *g = a->nets[n]; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) {
          int shape = o->flags & 0x3f;
          if ((shape & 3) == YROUTING_WIRE) {
            write_wire(f.fp, o, ox, oy, resolution);
          } else if (shape == YROUTING_RECT) {
            const RoutingWire &w = o->wire;
            fprintf(f.fp, " (wire (rect %s %ld %ld %ld %ld))\n", name(layer_name(w.layer)), c(w.x[1] + ox),
                    c(w.y[1] + oy), c(w.x[2] + ox), c(w.y[2] + oy));
          } else if (shape == YROUTING_VIA || shape == YROUTING_VIA_ARRAY) {
            const RoutingVia &v = o->via;
            int l1, l2;
            if (!_Yreadpar_vianame2layers(v.name, &l1, &l2, 0)) continue;
            // Vias sit at the origin like the wires they join; an array
            // says its rows and columns as the reader takes them back.
            fprintf(f.fp, "   (via %s", name(v.name));
            if (shape == YROUTING_VIA_ARRAY) fprintf(f.fp, " (va_config %d %d)", v.rows, v.columns);
            fprintf(f.fp, " %ld %ld", c(v.x + ox), c(v.y + oy));
            double rotation = 0;
            int mirror = zorvex_to_cct_orient(v.orient, &rotation);
            static const char *const kMirror[] = {"", " (mirror x)", " (mirror y)", " (mirror xy)"};
            fprintf(f.fp, "%s", kMirror[mirror & 3]);
            if (std::fabs(rotation) >= 0.00001) fprintf(f.fp, " (rotate %.0f)", rotation);
            fprintf(f.fp, ")\n");
          } else {
            Ymessage_print2(YMSG_ERROR, "cct_write_net", "Unknown object type:%d\n", shape);
          }
        }
    }
  }
  fprintf(f.fp, ")\n");
  return 0;
}
