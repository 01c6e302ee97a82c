// PIF placements: one line per instance, its name, the lower-left corner of
// its placed box in thousands of user units, "AUTO", the orientation code
// and the model.  The reader takes the point the writer gives, so a file
// reads back to the positions it was written from in every orientation.
#include <cstring>
#include <string>
#include <vector>

#include "physical.h"
#include "svr_state.h"
#include "yblk.h"
#include "yfile.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystructure.h"
#include "ytrans.h"

namespace {

// Database orientation codes by PIF code.
const int kFromPif[8] = {0, 6, 3, 7, 2, 4, 1, 5};

// Width and height of the instance's box in its orientation.
void placed_size(YINST *inst, double *w, double *h) {
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  Ytranslatef2(&l, &b, &r, &t, inst->orient);
  *w = r - l, *h = t - b;
}

}  // namespace

int pif_orient_out(int orientation) {
  for (int code = 0; code < 8; ++code)
    if (kFromPif[code] == orientation) return code;
  return 0;
}

int pif_orient_in(int code) { return code >= 0 && code < 8 ? kFromPif[code] : 0; }

int write_pif(const char *path) {
  FILE *fp = Yfile_open(path, "w", YFILE_REPORT);
  if (!fp) return 1;
  double factor = 1.0 / Yscale_get() / 1000.0;
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || !strncmp(inst->name, "FHEXCEPT", 8)) continue;
    double w, h;
    placed_size(inst, &w, &h);
    fprintf(fp, "%s %.5f %.5f AUTO %d %s\n", inst->name, (inst->x - w / 2) * factor, (inst->y - h / 2) * factor,
            pif_orient_out(inst->orient), inst->model->name);
  }
  Yfile_close(fp);
  Ymessage_print2(YMSG_PLAIN, "write_placement", "%s written.\n", path);
  return 0;
}

int read_pif(const char *path) {
  FILE *fp = Yfile_open(path, "r", YFILE_REPORT);
  if (!fp) return 1;
  // The rows by height, so that finding an instance's row does not look at every row.
  YROWBANDS bands;
  Yrow_bands_make(&bands);
  std::string line;
  std::vector<std::string> w;  // the line's words, their room kept from line to line
  int number = 0;
  while (svr_read_line(fp, line)) {
    ++number;
    svr_words(line, w);
    if (w.size() < 6) continue;
    int found = 0;
    YINST *inst = Ystructure_inst_find(crossref_string(w[0].c_str(), &found));
    if (!inst || !inst->model) {
      Ymessage_print2(YMSG_ERROR, "read_pif", "could not find instance:%s on line:%d\n", w[0].c_str(), number);
      continue;
    }
    if (!Ystructure_model_find(crossref_string(w[5].c_str(), &found))) {
      Ymessage_print2(YMSG_ERROR, "read_pif", "model:%s not in model information on line:%d\n", w[5].c_str(),
                      number);
      continue;
    }
    char *end_x = nullptr, *end_y = nullptr, *end_o = nullptr;
    double x = strtod(w[1].c_str(), &end_x), y = strtod(w[2].c_str(), &end_y);
    long code = strtol(w[4].c_str(), &end_o, 10);
    if (*end_x || *end_y || *end_o) {
      Ymessage_print2(YMSG_ERROR, "read_pif", "bad number in line:%d of %s\n", number, path);
      continue;
    }
    inst->orient = static_cast<unsigned char>(pif_orient_in(int(code)));
    double bw, bh;
    placed_size(inst, &bw, &bh);
    inst->x = Yscale_in(x * 1000.0) + bw / 2;
    inst->y = Yscale_in(y * 1000.0) + bh / 2;
    ++Ystructure_inst_changesG;
    inst->row = Yrow_bands_find(&bands, int(inst->x), int(inst->y));
  }
  fclose(fp);
  Ymessage_print2(YMSG_PLAIN, "read_pif", "%s read.\n", path);
  return 0;
}
