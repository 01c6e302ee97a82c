// The placement file <design>.pl1: one line per placed instance with its
// model, version, outline, orientation and row (pads: their side).  The
// translator, the placer's driver and the router read and write it.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pads.h"
#include "rules.h"
#include "structure.h"
#include "yarray.h"
#include "yfile.h"
#include "ymessage.h"
#include "yplacement.h"
#include "ysafefile.h"
#include "ytrans.h"

namespace {

constexpr double kTolerance = 0.00001;

// The instance's outline: the model's box turned about the origin, centred
// on the instance.
void outline(YINST *inst, double *l, double *b, double *r, double *t) {
  // Only the size of the turned box is used: the absolute differences allow for corners that swap
  // sides in the turn, and the centre comes from the instance. A 10 by 4 box after a quarter turn
  // is 4 wide and 10 high, so at (100, 50) it spans 98..102 by 45..55.
  Ystructure_model_bound(inst->model, l, b, r, t);
  Ytranslatef2(l, b, r, t, static_cast<YORIENT>(inst->orient));
  double w = std::fabs(*r - *l), h = std::fabs(*t - *b);
  *l = inst->x - w / 2;
  *r = inst->x + w / 2;
  *b = inst->y - h / 2;
  *t = inst->y + h / 2;
}

// The group and virtual bits are stripped first, because row_word compares the rest as a number
// and a set flag would push a row cell past the limit.
int base_type(const YMODEL *model) { return model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

// The last word: the row of a row cell, minus the side of a pad, else 0.
int row_word(YINST *inst) {
  int type = base_type(inst->model);
  if (type <= 64) return inst->row;
  if (!(type & YMODEL_PAD)) return 0;
  YPAD *pad = Ystructure_io(inst->name);
  if (!pad) {
    Ymessage_print2(YMSG_ERROR, "write_placement", "Couldn't find %s in pad tree.\n", inst->name);
    Ymessage_print(YMSG_ERROR, nullptr, "\tData will be in error.\n\n");
    return 0;
  }
  // Indexed by the pad's side, whose order differs from the file's numbering: side 2 (top) is
  // written as -4 and side 3 (right) as -2. Slot 0 is never read, since the range check has
  // already returned.
  static const int kSideWord[] = {0, -1, -4, -2, -3};  // left, top, right, bottom
  if (pad->side < 1 || pad->side > 4) {
    Ymessage_print2(YMSG_ERROR, "write_placement", "Unknown padside for inst:%s\n", inst->name);
    return 0;
  }
  return kSideWord[pad->side];
}

bool close(double a, double b) { return std::fabs(a - b) < kTolerance; }
// Three-way result in which values closer than the tolerance tie, so that the comparators below
// can fall through to their next key.
int order(double a, double b) { return close(a, b) ? 0 : (a < b ? -1 : 1); }

int orientation_group(const YINST *inst) { return inst->orient >= 4 ? 1 : 0; }

// The sort passes pointers to array elements that are themselves instance pointers, hence the
// double indirection. Orientations 0 to 3 come first, ordered by lower edge and then left edge;
// from 4 on the two keys change places.
int compare_position(const void *pa, const void *pb) {
  YINST *a = *static_cast<YINST *const *>(pa), *b = *static_cast<YINST *const *>(pb);
  if (int g = orientation_group(a) - orientation_group(b)) return g;
  double al, ab, ar, at, bl, bb, br, bt;
  outline(a, &al, &ab, &ar, &at);
  outline(b, &bl, &bb, &br, &bt);
  if (orientation_group(a) == 0) return order(ab, bb) ? order(ab, bb) : order(al, bl);
  return order(al, bl) ? order(al, bl) : order(ab, bb);
}

// Same split by orientation, then the row number, then the centre along the row: x for
// orientations 0 to 3, y for the others.
int compare_rows(const void *pa, const void *pb) {
  YINST *a = *static_cast<YINST *const *>(pa), *b = *static_cast<YINST *const *>(pb);
  if (int g = orientation_group(a) - orientation_group(b)) return g;
  if (a->row != b->row) return a->row < b->row ? -1 : 1;
  return orientation_group(a) == 0 ? order(a->x, b->x) : order(a->y, b->y);
}

void write_line(FILE *fp, YINST *inst, YHASH *substitutes) {
  if (strncmp(inst->name, "FHEXCEPT", 8) == 0) return;
  const char *model = inst->model->name;
  // A substitute changes the printed name alone; the outline below is still computed from the
  // instance's own model.
  if (substitutes)
    if (auto *other = static_cast<const char *>(Yhash_find(substitutes, const_cast<char *>(model)))) model = other;
  double l, b, r, t;
  outline(inst, &l, &b, &r, &t);
  // A missing version name prints as nothing between two blanks, so read_placement, which splits
  // on runs of blanks, sees an eight-word line.
  fprintf(fp, "%s %s %s ", inst->name, model, inst->model->version_name ? inst->model->version_name : "");
  Yscale_out_fp(fp, l, 0);
  Yscale_out_fp(fp, b, 2);
  Yscale_out_fp(fp, r, 2);
  Yscale_out_fp(fp, t, 2);
  fprintf(fp, " %d %d\n", inst->orient, row_word(inst));
}

}  // namespace

int read_placement(const char *path, int add_missing, Tcl_Interp *interp) {
  FILE *in = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!in) return 1;
  // The bounds start inside out, so the first accepted line sets all four.
  double left = INT_MAX, right = INT_MIN, bottom = INT_MAX, top = INT_MIN;
  int line_number = 0, used = 0, created = 0;
  std::string line;
  while (Yfile_read_line(in, line)) {
    line_number++;
    std::vector<std::string> words;
    for (size_t at = line.find_first_not_of(" \t\r\n"); at != std::string::npos;) {
      size_t end = line.find_first_of(" \t\r\n", at);
      words.push_back(line.substr(at, end - at));
      at = end == std::string::npos ? end : line.find_first_not_of(" \t\r\n", end);
    }
    if (words.empty()) continue;
    size_t n = words.size();
    // Seven words are name, four coordinates, orientation and row; eight add the model, nine the
    // model and version. The trailing six are therefore addressed from the end: with nine words
    // the coordinates are words 3 to 6, with seven words 1 to 4.
    if (n < 7 || n > 9) {
      Ymessage_print2(YMSG_ERROR, "read_placement", "Syntax error on line:%d\n", line_number);
      continue;
    }
    YINST *inst = Ystructure_inst_find(words[0].c_str());
    YMODEL *model = nullptr;
    if (n >= 8) {
      // An unknown model drops the line even if the instance exists. A known one is used just to
      // create a missing instance; an existing instance keeps the model it has.
      model = Ystructure_model_find(words[1].c_str());
      if (!model) {
        if (strncmp(words[1].c_str(), "FHEXCEPT", 8) != 0)
          Ymessage_print2(YMSG_ERROR, "read_placement", "model:%s not in model information\n", words[1].c_str());
        continue;
      }
    }
    if (!inst) {
      if (!model || !add_missing) continue;  // a seven-word line cannot make an instance
      Ystructure_inst_init(words[0].c_str(), words[1].c_str(), 1);
      Ystructure_inst_end();
      inst = Ystructure_inst_find(words[0].c_str());
      if (!inst) {
        Ymessage_print2(YMSG_ERROR, "read_placement", "could not add instance:%s\n", words[0].c_str());
        continue;
      }
      // Remembered so that Ystructure_instance_end runs once after the loop rather than after each
      // new instance.
      created = 1;
    }
    if (n == 9) Ystructure_version_cons(words[0].c_str(), words[2].c_str());
    double v[4];
    for (int k = 0; k < 4; k++) v[k] = Yscale_in(atof(words[n - 6 + k].c_str()));
    left = std::min(left, v[0]);
    bottom = std::min(bottom, v[1]);
    right = std::max(right, v[2]);
    top = std::max(top, v[3]);
    // Instances are stored by centre, which is what outline expects when the file is written
    // again; the box size in the line is not kept.
    inst->x = zorvex_rint((v[0] + v[2]) / 2);
    inst->y = zorvex_rint((v[1] + v[3]) / 2);
    inst->orient = static_cast<unsigned char>(atoi(words[n - 2].c_str()));
    ++Ystructure_inst_changesG;
    // For a pad this stores the negative side word as the row. The side in the pad tree is not
    // touched here, and row_word takes the side from that tree.
    inst->row = static_cast<short>(atoi(words[n - 1].c_str()));
    used++;
    if (interp) Tcl_AppendElement(interp, words[0].c_str());
  }
  fclose(in);
  if (used) {
    // Each edge 0.99 away from zero, then truncated.
    auto widen = [](double v) { return std::trunc(v > 0 ? v + 0.99 : v - 0.99); };
    // The core array runs left, right, bottom, top, unlike the file's order. Whole values stay as
    // they are (100 gives 100.99, then 100), while 100.5 becomes 101 and -100.5 becomes -101.
    SAcoreG[0] = widen(left);
    SAcoreG[1] = widen(right);
    SAcoreG[2] = widen(bottom);
    SAcoreG[3] = widen(top);
    SApad_modeG |= 0x1;
  } else {
    // No usable line: the core is left as it was.
    Ymessage_print2(YMSG_WARNING, "read_placement", "No instance placed from %s.\n", path);
  }
  if (created) Ystructure_instance_end();
  Ymessage_print2(YMSG_PLAIN, "read_placement", "%s read.\n", path);
  return 0;
}

int write_placement(const char *path, const char **names, int sort, YHASH *substitutes) {
  if (!names && (sort < 0 || sort > 2)) {
    Ymessage_print(YMSG_ERROR, "write_placement", "Invalid sort method.\n");
    return 1;
  }
  YSAFEFILE file;
  FILE *fp = Ysafe_open(file, path, "icwrite_placement");
  if (!fp) return 1;
  if (names) {
    // An unknown name is reported and skipped without changing the return value; the sort argument
    // has no effect on a named list.
    for (const char **name = names; *name; name++) {
      YINST *inst = Ystructure_inst_find(*name);
      if (!inst) {
        Ymessage_print2(YMSG_ERROR, "icwrite_placement", "Couldn;t find instance:%s\n", *name);
        continue;
      }
      write_line(fp, inst, substitutes);
    }
  } else {
    // The instance array counts from 1. Sorting works on this copy, so the design's own order is
    // left alone.
    std::vector<YINST *> insts(instarrayG ? instarrayG + 1 : nullptr, instarrayG ? instarrayG + 1 + numinstsG : nullptr);
    if (sort && !insts.empty())
      Yquicksort(insts.data(), static_cast<long>(insts.size()), sizeof(YINST *), sort == 1 ? compare_position : compare_rows);
    for (YINST *inst : insts) write_line(fp, inst, substitutes);
  }
  if (Ysafe_close(file, "icwrite_placement")) return 1;
  Ymessage_print2(YMSG_PLAIN, "icwrite_placement", "%s written.\n\n", path);
  return 0;
}

