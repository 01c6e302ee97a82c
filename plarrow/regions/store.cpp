// The region store: the records of the current pass, the row additions,
// and the building blocks every build step shares.
#include <cstdlib>
#include <cstring>

#include "groute.h"
#include "regions.h"
#include "structure.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrow.h"
#include "yscale.h"
#include "ytechno.h"

// Holds the globals of the current region pass and the small operations that the build steps
// share. Row records live in prowsG and finished regions in regionsG, both counted from 1. During
// a build, add_region makes a tag, keeps it in the build and paints it into one or both planes,
// while tile_tag, tile_box and side_tiles read the planes back. free_regions tears the pass down,
// graphs before the plane.
REGIONBUILD *ic_region_infoG;
std::vector<PROW> prowsG;
RREGION **regionsG;
int num_regsG;
YTILEPLANE *region_planeG;
int pinports_validG;

PROW &prow(int row) {
  // Grows on demand to numRowsG + 1 records, so the row must lie in 0..numRowsG. Growth moves the
  // records, and references taken earlier become invalid.
  if (prowsG.size() <= static_cast<size_t>(numRowsG)) prowsG.resize(numRowsG + 1);
  return prowsG[row];
}

void init_row_far_ends() {
  prowsG.assign(numRowsG + 1, PROW{});
  for (int i = 1; i <= numRowsG; i++) {
    YBLOCK *row = barrayG[i];
    prowsG[i].far_end = row_vertical(row) ? row->top : row->right;
  }
}

bool row_vertical(const YBLOCK *row) { return row->orient & YBLK_VERTICAL; }
bool row_fixed(const YBLOCK *row) { return row->flags & YBLK_LENGTH_FIXED; }

void row_integer_box(YBLOCK *row) {
  PROW &p = prow(row->row);
  if (Yscale_get() <= 1) {
    p.left = static_cast<int>(row->left);
    p.bottom = static_cast<int>(row->bottom);
    p.right = static_cast<int>(row->right);
    p.top = static_cast<int>(row->top);
    return;
  }
  // Rounded inward: a low side up, a high side down.
  p.left = static_cast<int>(row->left > 0 ? row->left + 0.99 : row->left);
  p.bottom = static_cast<int>(row->bottom > 0 ? row->bottom + 0.99 : row->bottom);
  p.right = static_cast<int>(row->right > 0 ? row->right : row->right - 0.99);
  p.top = static_cast<int>(row->top > 0 ? row->top : row->top - 0.99);
}

int region_layers() { return techG ? techG->num_routing : 0; }

// Gives 0 without a technology, and then no tile counts as a sliver.
double largest_pitch() {
  double p = 0;
  for (int l = 1; techG && l <= techG->num_routing; l++)
    if (techG->pitch[l] > p) p = techG->pitch[l];
  return p;
}

int compare_words(void *a, void *b) {
  // Compared rather than subtracted, since a difference of two words may not fit an int.
  auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x == y ? 0 : x < y ? -1 : 1;
}

RDESC *tile_tag(YTILEPLANE *plane, YTILE *tile) {
  // The four border tiles count as untagged whatever their data, so callers need no test of their
  // own for the plane's edge.
  if (!tile || tile == plane->left || tile == plane->right || tile == plane->bottom || tile == plane->top)
    return nullptr;
  return static_cast<RDESC *>(tile->data);
}

YRECT tile_box(YTILE *tile) {
  YRECT r;
  Ytile_rect(tile, &r);
  return r;
}

YRECT swap_xy(const YRECT &r) { return YRECT{r.y1, r.x1, r.y2, r.x2}; }

std::vector<YTILE *> side_tiles(YTILEPLANE *plane, YTILE *tile, TileSide side) {
  std::vector<YTILE *> out;
  find_side_tile(plane, tile, side, [&out](YTILE *t) {
    out.push_back(t);
    return false;
  });
  return out;
}

void region_fatal(const char *routine) {
  Ymessage_print(YMSG_ERROR, routine, "This one is FATAL.\n");
  Yprogram_exit(1);
}

int add_region(REGIONBUILD *build, const YRECT &rect, int type, void *object, bool both_planes) {
  build->tags.push_back(std::make_unique<RDESC>(RDESC{type, object}));
  // The build owns the tag and the tiles hold a bare pointer to it. Each tag has its own
  // allocation, so the pointer stays good when the vector grows.
  RDESC *tag = build->tags.back().get();
  YRECT r = rect;
  // A failure here returns before the transposed plane is touched.
  if (int status = Ytile_add(build->plane, &r, tag)) return status;
  if (!both_planes || !build->transposed) return 0;
  YRECT t = swap_xy(rect);
  return Ytile_add(build->transposed, &t, tag);
}

void add_channel(REGIONBUILD *build, const YRECT &rect, int type) {
  if (add_region(build, rect, type, nullptr, type != REGION_IO)) region_fatal("add_channel");
}

bool region_overlaps(YTILEPLANE *plane, const YRECT &rect) {
  YRECT area = rect;
  for (YTILE *t = _Ytile_enumerate(plane, &area, nullptr); t; t = _Ytile_enumerate(plane, &area, t))
    if (tile_tag(plane, t)) return true;
  return false;
}

int core_region(int index) {
  if (index <= 0 || index > num_regsG) return 0;
  int type = regionsG[index]->type;
  return type == REGION_HCHANNEL || type == REGION_ROW || type == REGION_VCHANNEL;
}

int pad_ring_strip(const RREGION *region) {
  const auto *inst = static_cast<const YINST *>(region->object);
  // The type is tested before inst is read, because other region types keep different objects
  // behind the same pointer.
  return region->type == REGION_PAD && inst && inst->name && !std::strncmp(inst->name, "ICPAD", 5);
}

void free_region(RREGION *region) {
  if (!region) return;
  auto *inst = static_cast<YINST *>(region->object);
  // Only these instances belong to their region; the objects of other regions are left alone.
  if (pad_ring_strip(region)) {
    std::free(inst->name);
    delete inst;
  }
  free_routing_areas(region->areas);
  delete region;
}

void free_regions() {
  free_rgraph();
  ICcompact_free(compactionG);  // its fixed graphs hold the plane's tiles
  compactionG = nullptr;
  for (int i = 1; regionsG && i <= num_regsG; i++) free_region(regionsG[i]);
  delete[] regionsG;
  regionsG = nullptr;
  num_regsG = 0;
  if (region_planeG) Ytile_free(region_planeG);
  region_planeG = nullptr;
}
