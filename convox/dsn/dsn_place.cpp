// DSN placement: components placed from their image origin, rotation and
// mirror, and the conversions both ways between that and an instance's
// centre and orientation code.
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

#include "dsn_state.h"
#include "physical.h"
#include "structure.h"
#include "ymessage.h"

namespace {

cct_reader &R() { return *cct_readerG; }

// The placed size and the foreign offset of the instance's model.
struct Frame {
  // Width and height are those of the unturned model. Codes 4 to 7 swap them where they are used,
  // not here.
  double w, h, fx, fy;
};

// An instance without a model gets an all-zero frame, so its centre falls on the DSN point itself.
Frame frame_of(const YINST *inst) {
  const YMODEL *v = inst->model;
  Frame f{0, 0, 0, 0};
  if (!v) return f;
  f.w = v->extent[0], f.h = v->extent[1];
  f.fx = v->foreign_x, f.fy = v->foreign_y;
  if ((bmodeG & BMODE_FOREIGN_CENTRE) && v->boundary && v->boundary->count > 0)
    f.fx += v->boundary->x[1], f.fy += v->boundary->y[1];
  return f;
}

// Orientation, constraint and centre of an instance whose x and y hold the
// DSN point.
void orient_instance(YINST *inst, double rotation, int mirror, bool fix) {
  // Goes from the DSN point to the corner of the placed box, then to the centre. With w 10, h 4,
  // no foreign offset and the point (100, 50), code 0 gives corner (100, 50) and centre (105, 52);
  // code 6 gives corner (96, 50) and centre (98, 55).
  if (!inst) return;
  int code = cct_orient_to_zorvex(rotation, mirror);
  inst->orient = (unsigned char)code;
  Frame f = frame_of(inst);
  // X and Y keep the DSN point, because inst->x and inst->y are overwritten with the centre below.
  double X = inst->x, Y = inst->y, x = X, y = Y;
  switch (code) {
    case 0: x = X + f.fx, y = Y + f.fy; break;
    case 1: x = X + f.fx, y = Y - f.h - f.fy; break;
    case 2: x = X - f.w - f.fx, y = Y + f.fy; break;
    case 3: x = X - f.w - f.fx, y = Y - f.h - f.fy; break;
    case 4: x = X - f.h - f.fy, y = Y - f.w - f.fx; break;
    case 5: x = X + f.fy, y = Y + f.fx; break;
    case 6: x = X - f.h - f.fy, y = Y + f.fx; break;
    case 7: x = X + f.fy, y = Y - f.w - f.fx; break;
  }
  // The fix takes the corner, so it is written before the half sizes are added.
  if (fix) {
    Ystructure_fix_init(inst);
    Ystructure_fix_type(2);
    Ystructure_fix_loc(x, nullptr, y, nullptr);
    Ystructure_fix_relative("L", "B");
    Ystructure_fix_orient(code);
    Ystructure_fix_end();
  }
  bool turned = code >= 4;
  inst->x = x + (turned ? f.h : f.w) / 2;
  inst->y = y + (turned ? f.w : f.h) / 2;
  ++Ystructure_inst_changesG;
}

// A session only moves instances that already exist and skips unknown names without a message; any
// other read gets its instance from def_component_instance.
void apply_place(const cct_place &p) {
  cct_reader &r = R();
  if (!r.rest) return;
  YINST *inst = nullptr;
  bool created = false;
  if (r.session) {
    inst = Ystructure_inst_find(p.name.c_str());
    if (!inst) return;
    Ystructure_sigbind_setup(inst, inst->model);
  } else {
    bool existed = false;
    inst = def_component_instance(r.placed, p.name.c_str(), p.image.c_str(), false, &existed);
    if (!inst) return;
    created = true;
  }
  if (p.has_point) {
    inst->x = p.x, inst->y = p.y;
    // CCT_READ_NOT_PLACED drops only the fix record; the centre and orientation are still set.
    orient_instance(inst, p.rotation, p.mirror, !(r.read_flags & CCT_READ_NOT_PLACED));
  } else {
    // Without a point only x is marked; y and the orientation are left as they were.
    inst->x = DEF_UNPLACED_X;
  }
  if (created) Ystructure_inst_end();
}

}  // namespace

// ---------------------------------------------------------------- the section

// A placement before any image waits until the next library has been read.
void cct_placement_start() {
  R().copying = !R().session && !(cct_controlG->flags & CCT_IMAGE_READ);
}

void cct_placement_end() {
  if (R().copying) cct_controlG->flags |= CCT_PLACEMENT_WAITING;
  R().copying = 0;
}

// The image name stays in force for every placement up to the next component.
void cct_component(const char *name) { R().image = name; }

void cct_placement(const char *name) {
  cct_reader &r = R();
  Ystructure_add_pt = nullptr;
  r.adder = CCT_ADD_NONE;
  r.place = cct_place{};
  r.place.image = r.image;
  r.place.name = name;
  // Rotation and mirror live in the reader, so they are cleared here or the previous component's
  // values would carry over.
  r.rotation = 0;
  r.mirror = 0;
}

// A repeated point overwrites the one before, so the last one counts.
void cct_place_inst(double x, double y) {
  R().place.x = x, R().place.y = y;
  R().place.has_point = true;
}

void cct_rotation(int degrees) { R().rotation = degrees; }

void cct_mirror(int code) { R().mirror = code; }

void cct_place_end() {
  cct_reader &r = R();
  // Copied only now, since the rotation and mirror may come after the point.
  r.place.rotation = r.rotation;
  r.place.mirror = r.mirror;
  if (r.copying)
    r.waiting.push_back(std::move(r.place));
  else
    apply_place(r.place);
  r.place = cct_place{};
}

void cct_library_end() {
  cct_process_padstacks(1);
  if (!(cct_controlG->flags & CCT_PLACEMENT_WAITING)) return;
  cct_controlG->flags &= ~CCT_PLACEMENT_WAITING;
  std::vector<cct_place> waiting;
  // The list is emptied before it is applied, so a later library cannot place the same components
  // again.
  waiting.swap(R().waiting);
  def_components_reserve(R().placed, waiting.size());
  for (const cct_place &p : waiting) apply_place(p);
}

// Searches the table that apply_place passes to def_component_instance; cct_net_bind looks up its
// pin references here.
YINST *cct_placed_instance(const char *name) { return def_component_find(R().placed, name); }

// ---------------------------------------------------------------- conversions

int cct_orient_to_zorvex(double rotation, int mirror) {
  if (mirror < 0 || mirror > 3) mirror = 0;
  // Rows 0, 90, 180, 270 degrees; columns no mirror, x, y, xy.  The mirror
  // acts before the turn: at 180 degrees mirror x is FN and mirror y FS.
  static const int kCodes[4][4] = {{0, 1, 2, 3}, {6, 5, 4, 7}, {3, 2, 1, 0}, {7, 4, 5, 6}};
  // Only these four exact values match: 360, -90 or 45 is reported and yields code 0.
  int row = rotation == 0 ? 0 : rotation == 90 ? 1 : rotation == 180 ? 2 : rotation == 270 ? 3 : -1;
  if (row < 0) {
    // Converting a double beyond the range of int is undefined, so huge values are clamped for the
    // message.
    int degrees = std::fabs(rotation) < 1e9 ? (int)rotation : rotation < 0 ? INT_MIN : INT_MAX;
    Ymessage_print2(YMSG_ERROR, "cct_orient_to_zorvex", "Unsupported rotation:%d\n", degrees);
    return 0;
  }
  return kCodes[row][mirror];
}

// Several DSN forms share one code, so the original pair may not come back: 180 unmirrored is code
// 3, which returns as 0 with mirror xy.
int zorvex_to_cct_orient(int orientation, double *rotation) {
  static const int kRotation[8] = {0, 0, 0, 0, 90, 90, 90, 270};
  static const int kMirror[8] = {0, 1, 2, 3, 2, 1, 0, 0};
  if (orientation < 0 || orientation > 7) {
    *rotation = 0;
    return 0;
  }
  *rotation = kRotation[orientation];
  return kMirror[orientation];
}

void cct2ic(YINST *inst, double x, double y, double rotation, int mirror) {
  if (!inst) return;
  if (cct_readerG) cct_readerG->rotation = rotation, cct_readerG->mirror = mirror;
  Ystructure_sigbind_setup(inst, inst->model);
  inst->x = x, inst->y = y;
  ++Ystructure_inst_changesG;
  // No fix is recorded on this path, only the centre and orientation.
  orient_instance(inst, rotation, mirror, false);
}

namespace {
// Undoes orient_instance: centre (98, 55) with code 6, w 10, h 4 and no offset gives back (100,
// 50) at 90 degrees. Returns the mirror code; inst must not be null.
int to_cct(YINST *inst, double *x, double *y, double *rotation, bool in_frame) {
  Frame f = in_frame ? frame_of(inst) : Frame{0, 0, 0, 0};
  double ix = inst->x, iy = inst->y, w2 = f.w / 2, h2 = f.h / 2;
  struct Row {
    double x, y;
    int rotation, mirror;
  };
  Row row;
  switch (inst->orient) {
    case 0: row = {ix - f.fx - w2, iy - f.fy - h2, 0, 0}; break;
    case 1: row = {ix - f.fx - w2, iy + f.fy + h2, 0, 1}; break;
    case 2: row = {ix + f.fx + w2, iy - f.fy - h2, 0, 2}; break;
    case 3: row = {ix + f.fx + w2, iy + f.fy + h2, 0, 3}; break;
    case 4: row = {ix + f.fy + h2, iy + f.fx + w2, 90, 2}; break;
    case 5: row = {ix - f.fy - h2, iy - f.fx - w2, 90, 1}; break;
    case 6: row = {ix + f.fy + h2, iy - f.fx - w2, 90, 0}; break;
    case 7: row = {ix - f.fy - h2, iy + f.fx + w2, 90, 3}; break;
    default:
      Ymessage_print2(YMSG_ERROR, "ic2cct", "Unknown orientation.\n");
      row = {ix, iy, 0, 0};
  }
  *x = row.x, *y = row.y, *rotation = row.rotation;
  return row.mirror;
}
}  // namespace

int ic2cct(YINST *inst, double *x, double *y, double *rotation) { return to_cct(inst, x, y, rotation, true); }
// With a zero frame x and y are the centre unchanged, and only the orientation is converted.
int ic2cct_centre(YINST *inst, double *x, double *y, double *rotation) { return to_cct(inst, x, y, rotation, false); }
