// The sizer's inputs and outputs: shapes loaded from the GDS library, the
// routing store or one model into the input layers; an execution (load,
// evaluate, write, empty); results written as a GDS structure, into a
// geometry store, or as a new model whose keepouts are the sized layers.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "gds.h"
#include "sizer.h"
#include "ybuster.h"
#include "ygeometry.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yrules.h"
#include "ystructure.h"
#include "ytile.h"
#include "ytilemap.h"
#include "ytrans.h"

namespace {

constexpr int kBoxBelowKeepoutPolygon = 19;  // more points: rectangles
YRECT everywhereS = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

// Corners may come in either order: (10,0)-(4,6) is stored as (4,0)-(10,6). Callers rely on this,
// since turning a via's box can swap its corners. The plane is created with the first shape, as a
// layer may have none yet.
void add_rect(sizer_layer *layer, YRECT r) {
  if (!layer->plane) layer->plane = sizer_new_plane();
  if (r.x1 > r.x2) std::swap(r.x1, r.x2);
  if (r.y1 > r.y2) std::swap(r.y1, r.y2);
  Ytile_add(layer->plane, &r, reinterpret_cast<void *>(1));
}

// Adds many shapes to the layer in one build, with those it holds.
void add_rects(sizer_layer *layer, std::vector<YRECT> &rects) {
  if (!layer->plane) layer->plane = sizer_new_plane();
  YRECT r;
  // The solid tiles already held are appended to the caller's vector, so the single build below
  // covers old and new shapes together.
  for (YTILE *t = _Ytile_enumerate(layer->plane, &everywhereS, nullptr); t;
       t = _Ytile_enumerate(layer->plane, &everywhereS, t))
    if (t->data) Ytile_rect(t, &r), rects.push_back(r);
  Ytile_build(layer->plane, rects.data(), static_cast<long>(rects.size()), nullptr, 0, reinterpret_cast<void *>(1));
}

// Shapes go only into a first-version layer without an expression. A rule layer's plane is its
// result: a shape put there would make sizer_evaluate_layer take the layer as already evaluated
// and skip its rule. Reads sizer_stateG, which the loaders check beforehand.
sizer_layer *input_of(const char *name) {
  int id = name ? sizer_layer2id(name) : -1;
  if (id < 1) return nullptr;
  sizer_layer *layer = sizer_stateG->layers[id];
  return layer->version == 0 && !layer->expression ? layer : nullptr;
}

// The result to read of a layer: mapped in tile-map mode (the caller unmaps).
void *readable(sizer_layer *layer, bool *mapped) {
  *mapped = false;
  if (!sizer_tilemap_mode()) return layer->plane;
  // The handle is returned whether or not the mapping call succeeds, but *mapped turns true only
  // when it returns 0, so the caller undoes just the mapping made here.
  if (!layer->map) return nullptr;
  *mapped = !Ytilemap_map(layer->map, "r", 0);
  return layer->map;
}

// The callable's address travels as the data pointer, and a captureless lambda casts it back to
// its own type. This fits any lambda to the plain function pointer of sizer_each_solid, and f need
// only live for the call.
template <class F>
void each_result_rect(sizer_layer *layer, F &&f) {
  using G = std::remove_reference_t<F>;
  sizer_each_solid(layer, [](const YRECT &r, void *data) { (*static_cast<G *>(data))(r); }, &f);
}

// The "sizer" folder of the current directory; a link or a file there is
// refused, so maps are written only into a real folder.
bool sizer_folder() {
  // lstat does not follow links, so a link to a real directory also fails the S_ISDIR test and is
  // refused.
  struct stat st;
  if (lstat("sizer", &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    Ymessage_print2(YMSG_ERROR, "sizer_exec", "sizer exists and is not a directory.\n");
    return false;
  }
  if (mkdir("sizer", 0755) == 0 || errno == EEXIST) return true;
  Ymessage_print2(YMSG_ERROR, "sizer_exec", "Could not create directory sizer.\n");
  return false;
}

// A polygon cut into boxes, each grown by its layer's bloat, into the layer;
// false when the cutter refuses it.
bool bust_points(const double *x, const double *y, int count, int layer, const double *bloat, const char *context) {
  // The cutter holds the outline between calls, so the order is fixed: init, points, reorder,
  // verify, then Ybuster until it returns null. The point arrays are 1-based: x[1] to x[count].
  Ybuster_init();
  for (int i = 1; i <= count; ++i) Ybuster_addpt(x[i], y[i]);
  Ybuster_reorder();
  if (!Ybuster_verify(context)) return false;
  // The bloat table is indexed by technology layer number; a null table or a layer of 0 or less
  // means no growth.
  double g = bloat && layer > 0 ? bloat[layer] : 0;
  while (YBUSTBOX *box = Ybuster()) {
    YRECT r = {box->pt[1].x, box->pt[1].y, box->pt[3].x, box->pt[3].y};
    // Flat boxes must go before the growth: with a bloat of 5, a line at x = 10 would otherwise
    // become a solid strip from 5 to 15.
    if (r.x1 == r.x2 || r.y1 == r.y2) continue;
    r = {r.x1 - g, r.y1 - g, r.x2 + g, r.y2 + g};
    sizer_rtile_create(layer, &r);
  }
  return true;
}

// With a bloat of 3 for the layer, (0,0)-(10,4) is loaded as (-3,-3)-(13,7).
void grown_rect(int layer, YRECT r, const double *bloat) {
  double g = bloat && layer > 0 ? bloat[layer] : 0;
  r = {r.x1 - g, r.y1 - g, r.x2 + g, r.y2 + g};
  sizer_rtile_create(layer, &r);
}

// Loads the port's own outline and then its list of geometries. An outline the cutter refuses ends
// the port there, so the geometries after it are not loaded, while boxes already added stay. One
// to three points in the port's own outline are only reported.
void port_load(YMPIN *pin, YPORT *port, const double *bloat) {
  char context[600];
  snprintf(context, sizeof context, " (pin:%s port:%s) ", pin->name ? pin->name : "",
           port->name ? port->name : "");
  if (port->numpts >= 4) {
    if (!bust_points(port->x, port->y, port->numpts, port->layer, bloat, context)) return;
  } else if (port->numpts > 0) {
    Ymessage_print2(YMSG_ERROR, "convert_port", "Contact Halcyra for this feature\n");
  }
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    // Rectangles of kind 1 are counted from 0, whereas the points of the other kinds are counted
    // from 1 as bust_points expects. A geometry of three points or fewer is passed over without a
    // message.
    if (g->kind == 1) {
      for (int i = 0; i < g->count; ++i) grown_rect(g->layer, g->rect[i], bloat);
    } else if (g->count > 3 && !bust_points(g->x, g->y, g->count, g->layer, bloat, context)) {
      return;
    }
  }
}

// The polygon flag decides alone: a flagged keepout without a polygon loads nothing, even if it
// has a rectangle.
void keepout_load(YKEEPOUT *k, const double *bloat) {
  if (k->flags & YKEEPOUT_POLYGON) {
    char context[80];
    snprintf(context, sizeof context, " (keepout on layer:%d) ", k->layer);
    if (k->poly) bust_points(k->poly->x, k->poly->y, k->poly->count, k->layer, bloat, context);
  } else if (k->rect) {
    grown_rect(k->layer, *k->rect, bloat);
  }
}

sizer_layer *newest(const char *name) { return sizer_find_layer(name); }

// The merged areas of the working layer become keepouts on the technology
// layer: a small outline without holes one polygon, else its rectangles.
void keepouts_from(YGEOMETRY *work, int layer) {
  for (YGEOM_OBJ *a = Ygeometry_enum_area(work, 1, &everywhereS, 1); a; a = Ygeometry_enum_area(work, 1, &everywhereS, 0)) {
    // The shoelace sum gives twice the signed area of the outline, and j wraps the last point back
    // to the first. If the rectangles cover less than the outline encloses, there is a hole: a 10
    // by 10 ring around a 4 by 4 hole gives 200 / 2 = 100 against 84. The absolute value makes the
    // direction of the outline irrelevant.
    double outline = 0, covered = 0;
    for (int i = 1; i <= a->n; ++i) {
      int j = i % a->n + 1;
      outline += a->x[i] * a->y[j] - a->x[j] * a->y[i];
    }
    for (int r = 0; r < a->nrects; ++r)
      covered += (a->rects[r].x2 - a->rects[r].x1) * (a->rects[r].y2 - a->rects[r].y1);
    // The tolerance grows with the area and is at least 1e-6, so rounding in large coordinates
    // does not pass for a hole.
    bool holes = fabs(fabs(outline) / 2 - covered) > 1e-6 * std::max(1.0, covered);
    // One polygon from the outer points would fill the hole, so such an area is written as one
    // keepout per rectangle.
    if (a->n > kBoxBelowKeepoutPolygon || holes) {
      for (int r = 0; r < a->nrects; ++r) {
        Ystructure_keepout_init(0);
        Ystructure_keepout_add(a->rects[r].x1, a->rects[r].y1);
        Ystructure_keepout_add(a->rects[r].x2, a->rects[r].y2);
        Ystructure_keepout_end(layer);
      }
    } else {
      Ystructure_keepout_init(1);
      for (int i = 1; i <= a->n; ++i) Ystructure_keepout_add(a->x[i], a->y[i]);
      Ystructure_keepout_end(layer);
    }
  }
}

// Adds to layer 1 of work the shapes of the definition's DUETO layer, grown by its spacing. The
// store must already hold the output layers, and the sizer's results must not have been emptied.
void induced_keepouts(const sizer_keepout_def *def, YGEOMETRY *store, YGEOMETRY *work) {
  sizer_state *s = sizer_stateG;
  auto add = [&](const YRECT &r) {
    YRECT g = {r.x1 - def->spacing, r.y1 - def->spacing, r.x2 + def->spacing, r.y2 + def->spacing};
    // A negative spacing shrinks, and what vanishes is dropped: -6 on a side from 0 to 10 gives 6
    // to 4.
    if (g.x1 < g.x2 && g.y1 < g.y2) {
      Ygeometry_layer(work, 1);
      Ygeometry_rect2(work, &g);
    }
  };
  for (int i = 0; i < s->output_count; ++i) {
    const sizer_output_entry *e = s->outputs[i];
    if (strcmp(e->name, def->dueto)) continue;
    for (YGEOM_OBJ *a = Ygeometry_enum_area(store, e->number, &everywhereS, 1); a;
         a = Ygeometry_enum_area(store, e->number, &everywhereS, 0))
      for (int r = 0; r < a->nrects; ++r) add(a->rects[r]);
    // Entries of equal name share one store number, so the first match has delivered all their
    // shapes; going on would add them again.
    return;
  }
  // A DUETO layer that is not itself an output has no areas in the store, so its evaluated result
  // is read directly.
  sizer_layer *dueto = newest(def->dueto);
  if (!dueto) {
    Ymessage_print2(YMSG_ERROR, "sizer_induced_keepouts", "Could not find layer:%s to infer keepout.\n", def->dueto);
    return;
  }
  each_result_rect(dueto, add);
}

// Builds the keepouts of each output entry on the technology layer of the same name. Runs between
// Ystructure_version_init and Ystructure_version_end, after sizer_output has filled the store
// under the entries' numbers.
void find_keepouts(YGEOMETRY *store, int options) {
  sizer_state *s = sizer_stateG;
  for (int i = 0; i < s->output_count; ++i) {
    const sizer_output_entry *e = s->outputs[i];
    int id = _Yreadpar_layer2id(e->name, 0);
    if (id <= 0) {
      Ymessage_print2(YMSG_ERROR, "sizer_find_keepouts", "Can't output a non-zorvex layer into a model:%s\n",
                      e->name);
      continue;
    }
    int type = Yreadpar_id2type(id);
    // A layer whose type has neither of these bits gets no keepouts; only one with bit 64 can have
    // its spacing added.
    if (!(type & (32 | 64))) continue;
    double spacing = (options & SIZER_ADD_SPACING) && (type & 64) ? Yreadpar_spacing(e->name, e->name) : 0;
    if (spacing < 0) spacing = 0;
    YGEOMETRY *work = nullptr;
    // The working store is made on first need and has a single layer, so the entry's own areas and
    // the induced ones merge before they are cut into keepouts.
    auto working = [&] { return work ? work : (work = Ygeometry_start(nullptr, 1, 0)); };
    if (!(options & SIZER_INDUCED_ONLY)) {
      for (YGEOM_OBJ *a = Ygeometry_enum_area(store, e->number, &everywhereS, 1); a;
           a = Ygeometry_enum_area(store, e->number, &everywhereS, 0)) {
        // The spacing is added on every side, so near shapes can join: at 4, spans 0 to 10 and 16
        // to 26 become -4 to 14 and 12 to 30, which overlap.
        for (int r = 0; r < a->nrects; ++r) {
          YGEOMETRY *w = working();
          Ygeometry_layer(w, 1);
          Ygeometry_rect(w, a->rects[r].x1 - spacing, a->rects[r].y1 - spacing, a->rects[r].x2 + spacing,
                         a->rects[r].y2 + spacing);
        }
      }
    }
    for (int k = 0; k < s->keepout_count; ++k)
      if (!strcmp(s->keepout_defs[k]->on, e->name)) induced_keepouts(s->keepout_defs[k], store, working());
    if (work) {
      keepouts_from(work, id);
      Ygeometry_free(work);
    }
  }
}

}  // namespace

// A layer without a result is passed over silently. The rectangle handed to visit is reused for
// the next tile, so a visitor that keeps it must copy it.
void sizer_each_solid(sizer_layer *layer, void (*visit)(const YRECT &r, void *data), void *data) {
  bool mapped = false;
  void *source = readable(layer, &mapped);
  if (!source) return;
  YRECT r;
  int solid = 0;
  for (void *t = sizer_enumerate(source, nullptr, nullptr, &r, &solid); t;
       t = sizer_enumerate(source, nullptr, t, &r, &solid))
    if (solid) visit(r, data);
  if (mapped) Ytilemap_unmap(layer->map);
}

// The model and routing loaders both end here. The technology number is turned into a name and the
// name into an input layer; a number without a name is reported, while a layer the rules do not
// take as input is dropped silently.
void sizer_rtile_create(int layer, YRECT *rect) {
  const char *name = Yreadpar_id2layer(layer);
  if (!name) {
    Ymessage_print2(YMSG_ERROR, "sizer_rtile_create", "can't find layer:%d\n", layer);
    return;
  }
  if (sizer_layer *input = input_of(name)) add_rect(input, *rect);
}

// Returns 0 on success. The library's skip marks are first set on all entries and cleared only for
// those that feed an input layer; the shapes are then gathered in a store whose layer numbers are
// the library's entry indexes.
int sizer_load_gds(const char *name, int depth, int all_layers) {
  sizer_state *s = sizer_stateG;
  if (!s) {
    Ymessage_print2(YMSG_ERROR, "sizer_load_gds", "Rules have not be read.\n");
    return 1;
  }
  gds_library *lib = gds_init();
  auto named_inputs = [&](auto &&f) {
    for (int i = 1; i <= s->layer_count; ++i) {
      sizer_layer *layer = s->layers[i];
      int l = 0, d = 0;
      if (!layer->name || layer->version || layer->expression) continue;
      // Quiet lookup: a technology layer's GDS number, or the pair itself.
      int id = _Yreadpar_layer2id(layer->name, 0);
      const char *gds2 = id > 0 ? Yreadpar_idlayer_gds2(id) : nullptr;
      // The technology layer's GDS pair comes first; failing that, the sizer layer's own name is
      // read as a pair, such as 12:0.
      if (!(gds2 && parse_layer_datatype(gds2, &l, &d)) && !parse_layer_datatype(layer->name, &l, &d)) continue;
      if (gds_layer_entry *e = gds_find_layertype(l, d)) f(layer, e);
    }
  };
  int entries = gds_num_layers();
  for (int i = 1; i <= entries; ++i) gds_index2gds(i)->skip_mark = 1;
  // Entries that no input layer claims get a new layer named by their pair, such as 7:0. The
  // second named_inputs pass then finds these layers by parsing that name, so they load like the
  // others.
  if (all_layers) {
    named_inputs([](sizer_layer *, gds_layer_entry *e) { e->skip_mark = 0; });
    for (int i = 1; i <= entries; ++i) {
      gds_layer_entry *e = gds_index2gds(i);
      if (!e->skip_mark) continue;
      char pair[48];
      snprintf(pair, sizeof pair, "%ld:%ld", static_cast<long>(e->layer), static_cast<long>(e->datatype));
      sizer_layer_def(pair);
    }
    for (int i = 1; i <= entries; ++i) gds_index2gds(i)->skip_mark = 1;
  }
  // Maps an entry index to a sizer layer id; 0 can stand for none because ids begin at 1.
  std::vector<int> to_sizer(entries + 1, 0);
  named_inputs([&](sizer_layer *layer, gds_layer_entry *e) {
    to_sizer[e->index] = layer->id;
    e->skip_mark = 0;
  });
  YGEOMETRY *store = Ygeometry_start(nullptr, std::max(entries, s->layer_count), 0);
  Ygeometry_pathstyle(store, 0);
  // The depth limit belongs to the shared library, so it is put back straight after the traversal,
  // before the status is looked at.
  int saved_depth = lib->depth_limit;
  lib->depth_limit = depth;
  int status = gds_traverse_generic(name, gds_tile, store);
  lib->depth_limit = saved_depth;
  if (status) {
    Ymessage_print2(YMSG_ERROR, "sizer_load_gds", "Failed to load gds2 cell:%s\n", name ? name : "");
  } else {
    for (int i = 1; i <= entries; ++i) {
      if (!to_sizer[i]) continue;
      sizer_layer *layer = s->layers[to_sizer[i]];
      std::vector<YRECT> rects;
      for (YGEOM_OBJ *o = Ygeometry_objects(store, i, 1); o; o = Ygeometry_objects(store, i, 0))
        for (int r = 0; r < o->nrects; ++r) rects.push_back(o->rects[r]);
      add_rects(layer, rects);
    }
  }
  Ygeometry_free(store);
  for (int i = 1; i <= entries; ++i) gds_index2gds(i)->skip_mark = 0;
  return status;
}

void sizer_routing_load() {
  if (!YroutingG) return;
  if (!sizer_stateG) {
    Ymessage_print2(YMSG_ERROR, "sizer_routing_load", "Rules have not be read.\n");
    return;
  }
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    double ox = area->origin_x, oy = area->origin_y;
    for (int net = 1; net <= numnetsG && net <= area->num_nets; ++net) {
      for (RoutingGroup *g = area->nets ? area->nets[net] : nullptr; g; g = g->next) {
        for (RoutingObject *o = g->objects; o; o = o->next) {
          // The low six bits hold the object's type. The wire test looks at the lowest two alone,
          // so it accepts 2 and 6 alike, and 6 also extends the ends of each segment.
          int code = o->flags & 0x3f;
          if ((code & 3) == 2) {
            const RoutingWire &w = o->wire;
            // A stored width of -1 stands for the layer's own width from the technology.
            double width = w.width == -1 ? Yreadpar_width(Yreadpar_id2layer(w.layer)) : w.width;
            double h = width / 2;
            // Points are 1-based and each pair of neighbours gives one rectangle. With width 4,
            // (0,0) to (10,0) becomes (0,-2)-(10,2), or (-2,-2)-(12,2) with extended ends.
            for (int i = 1; i < w.count; ++i) {
              YRECT r = {std::min(w.x[i], w.x[i + 1]) + ox, std::min(w.y[i], w.y[i + 1]) + oy,
                         std::max(w.x[i], w.x[i + 1]) + ox, std::max(w.y[i], w.y[i + 1]) + oy};
              bool ext = code == 6;
              if (fabs(w.x[i] - w.x[i + 1]) < 0.00001) {
                r.x1 -= h, r.x2 += h;
                if (ext) r.y1 -= h, r.y2 += h;
              } else if (fabs(w.y[i] - w.y[i + 1]) < 0.00001) {
                r.y1 -= h, r.y2 += h;
                if (ext) r.x1 -= h, r.x2 += h;
              }
              sizer_rtile_create(w.layer, &r);
            }
          } else if (code == YROUTING_VIA) {
            double x1, y1, x2, y2;
            for (const char *layer = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 1); layer;
                 layer = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 0)) {
              // The via's box is turned about the via's own origin first; adding the position
              // before this would turn the position as well.
              Ytranslatef2(&x1, &y1, &x2, &y2, static_cast<YORIENT>(o->via.orient));
              YRECT r = {x1 + o->via.x + ox, y1 + o->via.y + oy, x2 + o->via.x + ox, y2 + o->via.y + oy};
              sizer_rtile_create(Yreadpar_layer2id(layer), &r);
            }
          } else if (code == YROUTING_RECT) {
            // A rectangle object uses the wire's arrays, with its opposite corners as points 1 and
            // 2.
            YRECT r = {o->wire.x[1] + ox, o->wire.y[1] + oy, o->wire.x[2] + ox, o->wire.y[2] + oy};
            sizer_rtile_create(o->wire.layer, &r);
          } else if (code == YROUTING_VIA_ARRAY) {
            Yrouting_decompose_via_array(
                o, ox, oy,
                [](const double rect[4], int layer, void *) {
                  YRECT r = {rect[0], rect[1], rect[2], rect[3]};
                  sizer_rtile_create(layer, &r);
                },
                nullptr);
          } else {
            Ymessage_print2(YMSG_ERROR, "sizer_routing_load", "Unknown object type:%d\n", code);
          }
        }
      }
    }
  }
}

void sizer_model_load(YMODEL *model, int flags, const double *bloat) {
  if (!model) return;
  if (!sizer_stateG) {
    Ymessage_print2(YMSG_ERROR, "sizer_model_load", "Rules have not be read.\n");
    return;
  }
  // Flag 1 loads the pins, 2 the keepouts; 8 then writes the layers' map files, and 0x10 with it
  // frees each plane once written.
  if (flags & 1)
    for (YMPIN *pin = model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) port_load(pin, port, bloat);
  if (flags & 2)
    for (YKEEPOUT *k = model->keepouts; k; k = k->next) keepout_load(k, bloat);
  if (flags & 8)
    for (int i = 1; i <= sizer_stateG->layer_count; ++i)
      sizer_write_layer_map(sizer_stateG->layers[i], (flags & 0x10) != 0);
}

// In mode 1 the target is the name of a GDS structure; otherwise it is the YGEOMETRY to fill.
void sizer_output(void *target, int mode) {
  sizer_state *s = sizer_stateG;
  if (!s) return;
  gds_structure *structure = nullptr;
  YGEOMETRY *store = nullptr;
  if (mode == 1) {
    const char *name = static_cast<const char *>(target);
    // A structure of the same name is removed first, so the output replaces it.
    if (gds_structure *old = gds_find_struct(name)) gds_free_struct(old);
    structure = gds_struct(gds_clone(name));
  } else {
    store = static_cast<YGEOMETRY *>(target);
  }
  for (int i = 0; i < s->output_count; ++i) {
    const sizer_output_entry *e = s->outputs[i];
    sizer_layer *layer = newest(e->name);
    if (!layer) {
      Ymessage_print2(YMSG_ERROR, "sizer_output", "Could not find layer:%s to output.\n", e->name);
      continue;
    }
    int l = 0, d = 0;
    if (e->kind == 1 && e->text) parse_layer_datatype(e->text, &l, &d);
    int store_layer = e->number;
    // Entries of kind 1 go to the store under the library's index of their pair, which may lie
    // beyond the layers the store was started with, so it is enlarged first. Entries of kind 2 use
    // the number given by sizer_exec.
    if (store && e->kind == 1) {
      store_layer = gds_layertype(l, d)->index;
      if (store_layer > store->layers) Ygeometry_realloc(store, store_layer);
    }
    each_result_rect(layer, [&](const YRECT &r) {
      if (store) {
        Ygeometry_layer(store, store_layer);
        Ygeometry_new_obj(store, YGEOM_RECT);
        Ygeometry_rect(store, r.x1, r.y1, r.x2, r.y2);
        return;
      }
      gdS->current_structure = structure;
      gds_boundary();
      gds_layertype(l, d);
      // A GDS boundary repeats its first point at the end, hence five points for four corners.
      gds_pt_count(5);
      gds_pt(r.x1, r.y1);
      gds_pt(r.x1, r.y2);
      gds_pt(r.x2, r.y2);
      gds_pt(r.x2, r.y1);
      gds_pt(r.x1, r.y1);
      gds_end_obj();
    });
  }
  if (structure) gds_end_struct();
}

void sizer_exec(const char *name, const char *output, int load, int output_kind, int options) {
  sizer_state *s = sizer_stateG;
  if (!s) {
    Ymessage_print2(YMSG_WARNING, "sizer_exec", "Sizer initialization was not performed.\n");
    return;
  }
  // The folder is needed in either mode, because sizer_evaluate writes a map file for every layer
  // that holds a plane.
  if (!sizer_folder()) return;
  // A model takes precedence over the GDS library when both bits are set; the routing can be added
  // to either.
  if (load & SIZER_LOAD_MODEL) {
    YMODEL *model = name ? Ystructure_model_find(name) : nullptr;
    if (!model) {
      Ymessage_print2(YMSG_ERROR, "sizer_exec", "Could not find model:%s\n", name ? name : "");
      return;
    }
    // 11 is 1 + 2 + 8: pins, keepouts and map files, with the planes kept in memory.
    sizer_model_load(model, 11, nullptr);
  } else if (load & SIZER_LOAD_GDS) {
    sizer_load_gds(name, -1, (options & SIZER_ALL_GDS_LAYERS) != 0);
  }
  if (load & SIZER_LOAD_ROUTING) sizer_routing_load();
  sizer_evaluate();
  const char *target = output ? output : s->cell_out;
  if (output_kind == SIZER_OUT_GDS && target) {
    std::string copy = target;
    sizer_output(const_cast<char *>(copy.c_str()), 1);
  } else if (output_kind == SIZER_OUT_MODEL && target) {
    std::string model = target;
    Ystructure_add_model(model.c_str(), 2, 1);
    Ystructure_version_init("1");
    // The outputs are sorted by name, so comparing with the previous entry is enough to give equal
    // names one number: A, A, B get 1, 1, 2. Their shapes then share a store layer. Kind 2 makes
    // sizer_output use this number instead of the text.
    int number = 0;
    for (int i = 0; i < s->output_count; ++i) {
      sizer_output_entry *e = s->outputs[i];
      if (!i || strcmp(e->name, s->outputs[i - 1]->name)) ++number;
      e->number = number;
      e->kind = 2;
    }
    YGEOMETRY *store = Ygeometry_start(nullptr, std::max(number, 1), 0);
    Ygeometry_pathstyle(store, 0);
    // The store must be filled before find_keepouts, which looks the areas up by these numbers.
    sizer_output(store, 0);
    find_keepouts(store, options);
    Ystructure_version_end();
    Ystructure_end_model();
    Ygeometry_free(store);
  }
  // An execution that loaded something leaves the layers empty for the next one. With no load
  // bits, inputs and results stay in place.
  if (load) sizer_empty();
}
