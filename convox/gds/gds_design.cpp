// The design as a GDS2 stream: reference streams merged in, via
// structures, one structure per routing area, the placed instances, and the
// design's top structure that places them.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gds.h"
#include "gds_writer.h"
#include "rules.h"
#include "ydeck.h"
#include "yhash.h"
#include "ymessage.h"
#include "ysafefile.h"
#include "ystructure.h"
#include "ystructure_net.h"
#include "yrouting.h"

// Writes a whole design to one GDS stream: header, structures from reference streams, routing, via
// structures, a structure holding the placed instances, and last the top structure that refers to
// the others by name. CalmaWrite drives these steps over a single open file, and its flags choose
// which of them run. When the result is to be internalized, the stream goes to a temporary file
// that is read back into the library, with the global mode words changed for that read and then
// restored.
extern unsigned bmodeG;
extern unsigned umodeG;

namespace {

constexpr int kDummyModels = 0x1, kRouting = 0x4, kProperties = 0x8, kAvoidDesign = 0x20, kInclude = 0x40,
              kIgnore = 0x80, kInternalize = 0x100, kNetLabels = 0x200, kVerticalLabels = 0x400,
              kMustAssociate = 0x800, kFlattenVias = 0x2000, kCreateVias = 0x4000, kOnlyReferenced = 0x8000;

// Whether an instance is written: the listed ones with -include, all but
// the listed ones with -ignore, else all.
bool written(YINST *inst, int flags, YHASH *list) {
  // Null slots of the instance array are refused here, so the loops over it need no test of their
  // own.
  if (!inst) return false;
  // Include wins when both flags are set. A flag without its list has no effect, and the instance
  // is written.
  if ((flags & kInclude) && list) return Yhash_find(list, inst->name) != nullptr;
  if ((flags & kIgnore) && list) return Yhash_find(list, inst->name) == nullptr;
  return true;
}

void write_via_structure(const char *via, FILE *fp) {
  Calma_WriteDefStruct(via, nullptr, fp);
  double x1, y1, x2, y2;
  // The last argument is 1 to start the walk over the via's layers and 0 to go on; a null layer
  // name ends it.
  for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
    int id = Yreadpar_layer2id(layer);
    // A layer without a positive number has no place in the stream and is passed over.
    if (id <= 0) continue;
    // The rectangle writer takes both x values and then both y values, not corner by corner.
    calma_write_rect(id, IC2GDS(x1), IC2GDS(x2), IC2GDS(y1), IC2GDS(y2), nullptr, fp);
  }
  Calma_WriteEndStruct(fp);
}

}  // namespace

// Writes two things per instance: a placement of its model's structure, and a text with the
// instance name at the centre of its boundary. A boundary of 0 0 20 10 puts the name at (10,5),
// before conversion to database units.
void calma_write_inst(YINST *inst, FILE *fp) {
  double box[4];
  Ystructure_inst_boundary(inst, &box[0], &box[1], &box[2], &box[3]);
  YMODEL *model = inst->model;
  calma_write_placement(model->name, box, model->foreign_x, model->foreign_y, inst->orient,
                        (bmodeG & GDS_BMODE_CENTRE) != 0, fp);
  int layer = 0, datatype = 0, presentation = -1;
  double magnification = -1;
  gds_text_layer(&layer, &datatype, &presentation, &magnification, 0);
  calma_write_text(inst->name, layer, datatype, IC2GDS((box[0] + box[2]) / 2), IC2GDS((box[1] + box[3]) / 2),
                   presentation, magnification, 0, nullptr, fp);
}

// Answers 0 on success, 1 when a step here fails, or the status of closing the file. The order of
// the steps is the order of the structures in the stream.
int CalmaWrite(const char *design, const char *library, const char *file, int flags, YDECK *references,
               YDECK *dummy_models, const char *assemble_dir, YHASH *include_set, YHASH *no_defs, YHASH *net_labels,
               int label_limit, double user_units, double meters, YHASH *substitutions) {
  static const char *const kRoutine = "CalmaWrite";
  if (flags & kDummyModels) {
    (void)dummy_models;
    Ymessage_print2(YMSG_ERROR, kRoutine, "Dummy model structures cannot be written here.\n");
    return 1;
  }
  gds_library *lib = gds_init();
  // Internalized streams go to a private temporary file, removed on every
  // way out, a failed reference stream's included.
  std::string target = file;
  // The path stays empty unless the stream is internalized, and then the destructor removes
  // nothing, so the caller's own file is kept.
  struct RemovedOnReturn {
    std::string path;
    ~RemovedOnReturn() {
      if (!path.empty()) unlink(path.c_str());
    }
  } internal;
  if (flags & kInternalize) {
    target = internal.path = calma_temporary("gds_internal", false, kRoutine);
    if (target.empty()) return 1;
  }
  YSAFEFILE out;
  FILE *fp = Ysafe_open(out, target.c_str(), kRoutine);
  if (!fp) return 1;
  calma_names_reset();
  gds_extract_gds_layers_from_ic();
  bool header = false;
  // Units given by the caller are stored in the shared library, so they outlast this call, and
  // they make the header take its units from there. Without them two flag bits decide that.
  if (meters > 0 || user_units > 0) {
    lib->meters_per_dbunit = meters;
    lib->user_units_per_dbunit = user_units;
    lib->user_units = user_units > 0 ? user_units : 0.001;
    header = true;
  } else {
    header = (flags & (0x10000 | 0x20000)) != 0;
  }
  CalmaOutHeader(library, header ? lib : nullptr, fp);
  double out_user = calma_output_user_units(header ? lib : nullptr);
  // Without a given size the database unit is taken as user units times a micron: 0.001 gives 1e-9
  // metres.
  double out_meters = meters > 0 ? meters : out_user * 1e-6;

  CalmaMerge merge;
  if (references && !merge.begin(flags, design)) return 1;
  if (calma_copy_references(references, assemble_dir, fp, merge, out_user, out_meters, kRoutine)) return 1;
  if (merge.remove_conflicts) {
    // Holds the names of models in use, as structures are matched by model name. It stays null
    // when the design itself is not written, and then the reference test below lets no structure
    // through.
    YHASH *referenced = nullptr;
    if ((flags & kOnlyReferenced) && !(flags & kAvoidDesign)) {
      referenced = Yhash_init(64);
      if ((flags & kInclude) && include_set) {
        // The keys of the include set are instance names. The walk stops at the first null data
        // word, so entries need non-null data.
        for (void *k = nullptr, *d = Yhash_enumeratek(include_set, &k, 1); d; d = Yhash_enumeratek(include_set, &k, 0)) {
          YINST *inst = Ystructure_inst_find(static_cast<const char *>(k));
          if (!inst) Ymessage_print2(YMSG_ERROR, "build_ref_hash", "Couldn't find requested instance:%s\n",
                                     static_cast<const char *>(k));
          else Yhash_insert(referenced, inst->model->name, inst->model);
        }
      } else {
        for (int i = 1; instarrayG && i <= numinstsG; ++i)
          if (written(instarrayG[i], flags, include_set))
            Yhash_insert(referenced, instarrayG[i]->model->name, instarrayG[i]->model);
      }
    }
    for (const std::string &name : merge.order) {
      // The design's own structure is written further down; taking it from a reference stream as
      // well would define the name twice.
      if (design && name == design) continue;
      if (no_defs && Yhash_find(no_defs, name.c_str())) continue;
      if ((flags & kOnlyReferenced) && (!referenced || !Yhash_find(referenced, name.c_str()))) continue;
      merge.append(fp, name);
    }
    if (referenced) Yhash_free(referenced);
  }

  // Routing, via structures, placement and the top.
  int areas = 0;
  // Filled by the routing writer with the vias it used; null tells it that no via structures are
  // wanted.
  YHASH *vias = (flags & kCreateVias) ? Yhash_init(4) : nullptr;
  std::vector<std::string> via_order;
  if ((flags & kRouting) && !(flags & kAvoidDesign)) {
    // The routing writer has its own bit values, so flags cannot be handed on as they are: 0x200
    // means net labels here, but there it is the bit set for kMustAssociate.
    int route_flags = 0x8;
    if (flags & kNetLabels) route_flags |= 0x100;
    if (flags & kProperties) route_flags |= 0x10;
    if (flags & kVerticalLabels) route_flags |= 0x400;
    if (flags & kMustAssociate) route_flags |= 0x200;
    if (flags & kFlattenVias) route_flags |= 0x2000;
    output_gds_routes(fp, design, route_flags, net_labels, label_limit, vias);
    for (RoutingArea *a = YroutingG; a; a = a->next) ++areas;
  }
  if (vias) {
    // The names are copied out first, so no enumeration is open while the structures are written.
    for (void *k = nullptr, *d = Yhash_enumeratek(vias, &k, 1); d; d = Yhash_enumeratek(vias, &k, 0))
      via_order.emplace_back(static_cast<const char *>(k));
    for (const std::string &via : via_order) write_via_structure(via.c_str(), fp);
    Yhash_free(vias);
  }
  bool placed = false;
  if (!(flags & kAvoidDesign) && instarrayG && numinstsG > 0) {
    // From here on design must not be null, unless kAvoidDesign is set.
    std::string name = std::string(design) + "_placed";
    Calma_WriteDefStruct(name.c_str(), nullptr, fp);
    if ((flags & kInclude) && include_set) {
      // A requested instance that does not exist is reported and skipped; the write goes on and
      // can still succeed.
      for (void *k = nullptr, *d = Yhash_enumeratek(include_set, &k, 1); d; d = Yhash_enumeratek(include_set, &k, 0)) {
        YINST *inst = Ystructure_inst_find(static_cast<const char *>(k));
        if (!inst) Ymessage_print2(YMSG_ERROR, kRoutine, "Couldn't find requested instance:%s\n",
                                   static_cast<const char *>(k));
        else calma_write_inst(inst, fp);
      }
    } else {
      for (int i = 1; i <= numinstsG; ++i)
        if (written(instarrayG[i], flags, include_set)) calma_write_inst(instarrayG[i], fp);
    }
    Calma_WriteEndStruct(fp);
    // Set even if the filter let no instance through, since the structure then exists, though
    // empty.
    placed = true;
  }
  if (!(flags & kAvoidDesign)) {
    Calma_WriteDefStruct(design, nullptr, fp);
    if (placed) Calma_WriteRefStruct((std::string(design) + "_placed").c_str(), fp, 0, 0, 0, 0, nullptr);
    if (flags & kRouting) {
      for (int i = 0; i < areas; ++i) {
        // These names must match the structures made by the routing writer. Three areas of a
        // design "top" give top_routed, top_routed2 and top_routed3.
        std::string name = std::string(design) + (i == 0 ? "_routed" : "_routed" + std::to_string(i + 1));
        Calma_WriteRefStruct(name.c_str(), fp, 0, 0, 0, 0, nullptr);
      }
    }
    Calma_WriteEndStruct(fp);
  }
  (void)substitutions;
  if (CalmaWriteEnd(fp)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not write %s: %s\n", target.c_str(), strerror(errno));
    return 1;
  }
  int status = Ysafe_close(out, kRoutine);
  if (status || !(flags & kInternalize)) return status;
  // Just the bits changed for the read are saved, so whatever else it does to the mode words is
  // kept.
  unsigned replace_before = umodeG & GDS_UMODE_REPLACE;
  unsigned bmode_before = bmodeG & (GDS_BMODE_CONVERT | GDS_BMODE_CONVERT_ONLY);
  umodeG |= GDS_UMODE_REPLACE;
  bmodeG &= ~(GDS_BMODE_CONVERT | GDS_BMODE_CONVERT_ONLY);
  status = gds_read_ascii(target.c_str(), nullptr, 1);
  // The bit is cleared before the saved one is put back; adding the saved bit alone would leave it
  // on when it had been off.
  umodeG = (umodeG & ~GDS_UMODE_REPLACE) | replace_before;
  bmodeG |= bmode_before;
  return status ? 1 : 0;
}
