// The check of the placement read for rows through macros and macros on
// macros: small row conflicts are repaired in place, the rest goes to the
// outside macro compactor through a tile file and comes back as positions.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "sapad.h"
#include "structure.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrow.h"
#include "yscale.h"
#include "ysystem.h"

namespace {

// These two names are the whole exchange with the compactor. write_tiles fills the first, and
// external_compaction deletes the second before the run and reads it afterwards. Both are
// relative, so they are opened in the current directory.
constexpr const char *kTileFile = "groute.mvio";
constexpr const char *kResultFile = "groute.mcpt";


// The order is left, right, bottom, top, unlike the l, b, r, t order of Ystructure_inst_boundary
// and warn_box. The brace initialisers below depend on it.
struct BOX {
  int l, r, b, t;
};
BOX row_box(const YBLOCK *b) {
  return {static_cast<int>(b->left), static_cast<int>(b->right), static_cast<int>(b->bottom), static_cast<int>(b->top)};
}

// The result is copied out of the local buffer, so one print call can hold several of these
// strings at once.
std::string user(double v) {
  char b[64];
  return Yscale_out_string(b, v, 0);
}

void warn_box(const char *name, double l, double b, double r, double t) {
  Ymessage_print2(YMSG_WARNING, nullptr, "%s:(%s,%s) (%s,%s)\n", name, user(l).c_str(), user(b).c_str(),
                  user(r).c_str(), user(t).c_str());
}
void warn_inst_box(YINST *inst) {
  double l, b, r, t;
  Ystructure_inst_boundary(inst, &l, &b, &r, &t);
  warn_box(inst->name, l, b, r, t);
}

// The macro a row runs through (not one on an exception of a row), or 0.
int row_macro(int row) {
  // The last argument of overlap_macro is 0 because this box belongs to a row; overlap_state
  // passes the index of the macro whose tile it tests.
  const BOX box = row_box(barrayG[row]);
  const int m = overlap_macro(box.l, box.r, box.b, box.t, 0);
  // check_for_except looks at the exceptions of all rows, so a macro lying on an exception of one
  // row is excused for every row.
  return m && !check_for_except(instarrayG[m]) ? m : 0;
}

// 0: none, 1: a row runs through a macro, 2: two macros overlap.
int overlap_state() {
  // The row scan stops at its first conflict, since one is enough for state 1. The macro scan runs
  // regardless and can raise the state to 2.
  int state = 0;
  for (int i = 1; i <= numRowsG; i++) {
    const int m = row_macro(i);
    if (!m) continue;
    const YBLOCK *b = barrayG[i];
    Ymessage_print2(YMSG_WARNING, "compact", "Row %d overlaps macro:%s.\nCompaction is necessary\n", i,
                    instarrayG[m]->name);
    warn_box(("row " + std::to_string(i)).c_str(), b->left, b->bottom, b->right, b->top);
    warn_inst_box(instarrayG[m]);
    state = 1;
    break;
  }
  int reports = 0;
  for (int i = numstdG + 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!is_macro(inst)) continue;
    // Tiles are tested instead of the bounding box, so the empty notch of an L-shaped macro does
    // not count as an overlap.
    for (const YRECT &r : instance_rects(inst)) {
      const int other = overlap_macro(static_cast<int>(r.x1), static_cast<int>(r.x2), static_cast<int>(r.y1),
                                      static_cast<int>(r.y2), i);
      if (!other) continue;
      Ymessage_print2(YMSG_WARNING, "compact", "Macro %s overlaps macro %s.\nCompaction is necessary\n",
                      inst->name, instarrayG[other]->name);
      warn_box(inst->name, static_cast<int>(r.x1), static_cast<int>(r.y1), static_cast<int>(r.x2),
               static_cast<int>(r.y2));
      warn_inst_box(instarrayG[other]);
      // This replaces a 1 from the row scan. Overlapping macros therefore outrank row conflicts,
      // and compact skips simple_repair for them.
      state = 2;
      if (++reports >= 100) break;
    }
  }
  return state;
}

// Rows through macros push the macros past the rows' right ends.
void simple_repair() {
  const int step = std::max(vertical_track_pitchG, 4);
  bool moved = true;
  // A push clears the macro only from the row at hand, and it may still cross a longer row visited
  // earlier, so sweeps repeat until nothing moves. The limit of 100 guarantees an end.
  for (int sweep = 0; sweep < 100 && moved; sweep++) {
    moved = false;
    for (int i = 1; i <= numRowsG; i++) {
      const int m = row_macro(i);
      if (!m) continue;
      YINST *inst = instarrayG[m];
      double l, b, r, t;
      Ystructure_inst_boundary(inst, &l, &b, &r, &t);
      // The macro's left edge lands one step beyond the row's right end. With the row ending at
      // 1000, the macro starting at 900 and a step of 10, dx is 110 and the new left edge is 1010.
      // Moves go only to the right and ignore other macros, which is why compact checks again
      // afterwards.
      const int dx = static_cast<int>(barrayG[i]->right - l + step);
      if (dx > 0) inst->x += dx, moved = true;
    }
  }
}

// The centre of the box around all rows. write_tiles subtracts it from the row tiles, and
// read_compaction_result gets it back together with the macro count.
struct CORE {
  int cx, cy;
  int macros;  // the macro cells written
};

// The rows as one core cell and every macro as a cell of its turned tiles.
CORE write_tiles() {
  // Reversed limits let the first row set all four edges. This needs at least one row, which
  // compact ensures by returning early when numRowsG is 0.
  int l = INT_MAX, b = INT_MAX, r = INT_MIN, t = INT_MIN;
  for (int i = 1; i <= numRowsG; i++) {
    const BOX box = row_box(barrayG[i]);
    l = std::min(l, box.l), b = std::min(b, box.b), r = std::max(r, box.r), t = std::max(t, box.t);
  }
  // Each macro with its tiles, busted once for the count and the cells.
  std::vector<std::pair<int, std::vector<YRECT>>> macros;
  // The header states the number of tiles before any is written, so they are counted first: one
  // for each row plus the tiles of each macro.
  size_t tiles = static_cast<size_t>(numRowsG);
  for (int i = numstdG + 1; i <= numinstsG; i++)
    if (is_macro(instarrayG[i])) {
      macros.emplace_back(i, instance_rects(instarrayG[i]));
      tiles += macros.back().second.size();
    }
  const CORE core{(l + r) / 2, (b + t) / 2, static_cast<int>(macros.size())};
  FILE *fp = fopen(kTileFile, "w");
  if (!fp) {
    Ymessage_syserr(1, "compact", "could not open file %s for writing.\n", kTileFile);
  }
  fprintf(fp, "numtiles:%zu numcells:%zu\n", tiles, macros.size() + 1);
  // The core cell takes the number after the last instance, so it cannot collide with a macro,
  // whose cell number is its index in instarrayG.
  fprintf(fp, "cell %ld x:%d y:%d offset:%.0f %.0f\n", static_cast<long>(numinstsG) + 1, core.cx, core.cy,
          static_cast<double>(l), static_cast<double>(b));
  for (int i = 1; i <= numRowsG; i++) {
    const BOX box = row_box(barrayG[i]);
    // Row tiles are relative to the core's centre: a row from 0 to 1000 with cx 500 is written as
    // l:-500 r:500.
    fprintf(fp, "l:%d r:%d b:%d t:%d\n", box.l - core.cx, box.r - core.cx, box.b - core.cy, box.t - core.cy);
  }
  for (const auto &[m, rects] : macros) {
    YINST *inst = instarrayG[m];
    double bl, bb, br, bt;
    Ystructure_inst_boundary(inst, &bl, &bb, &br, &bt);
    fprintf(fp, "cell %d x:%g y:%g offset:%.0f %.0f\n", m, inst->x, inst->y, bl - inst->x, bb - inst->y);
    for (const YRECT &rc : rects)
      fprintf(fp, "l:%.0f r:%.0f b:%.0f t:%.0f\n", rc.x1 - inst->x, rc.x2 - inst->x, rc.y1 - inst->y, rc.y2 - inst->y);
  }
  // Buffered output may reach the disk only at the close, so a full disk can first show up here.
  if (fclose(fp) != 0) {
    Ymessage_syserr(1, "compact", "could not write file %s.\n", kTileFile);
  }
  return core;
}

// The install root, which names the launcher: an existing folder given by
// an absolute path, so no word of the environment can pick another program.
std::string checked_icdir() {
  const char *icdir = getenv("ICDIR");
  struct stat st;
  if (!icdir || icdir[0] != '/' || stat(icdir, &st) != 0 || !S_ISDIR(st.st_mode)) {
    Ymessage_print2(YMSG_ERROR, "compact", "ICDIR must name an existing folder by an absolute path: %s\n",
                    icdir ? icdir : "(not set)");
    // An empty string stands for failure; external_compaction then skips the run and takes its
    // abort path.
    return {};
  }
  return icdir;
}

// Runs the launcher with its words as they are (no shell); answers the
// child's exit status, or -1 when it could not run or ended by a signal.
int run_compactor(const std::string &icdir, double right, double top) {
  char geometry[6][32];
  snprintf(geometry[0], sizeof geometry[0], "%.0f", right);
  snprintf(geometry[1], sizeof geometry[1], "%.0f", top);
  snprintf(geometry[2], sizeof geometry[2], "%d", 0);
  snprintf(geometry[3], sizeof geometry[3], "%d", 0);
  snprintf(geometry[4], sizeof geometry[4], "%d", track_pitchG);
  snprintf(geometry[5], sizeof geometry[5], "%d", track_pitchG);
  const std::string launcher = icdir + "/bin/kelvor";
  std::vector<std::string> words{launcher, "icdir", icdir, "brolmek", "-xn", "groute"};
  for (const char *g : geometry) words.push_back(g);
  std::string shown;
  for (const std::string &w : words) shown += (shown.empty() ? "" : " ") + w;
  Ymessage_print2(YMSG_PLAIN, nullptr, "%s\n", shown.c_str());
  std::vector<char *> argv;
  // argv points into the strings held by words, so words must neither change nor go away until the
  // launch is done.
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int pid = _Yexec(argv.data(), 0);
  if (pid < 0) return -1;
  int raw = 0;
  pid_t got;
  // A signal caught by this process can interrupt the wait while the child still runs, so EINTR
  // means wait again.
  do got = waitpid(pid, &raw, 0);
  while (got < 0 && errno == EINTR);
  // A child that exits with 3 answers 3; one killed by a signal has no exit status and answers -1.
  return got == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void external_compaction() {
  // Right and top edges that are both 0 are taken as a pad ring not yet set, and the bounds from
  // find_core fill it. The entries are left, right, bottom, top.
  if (SApadringG[1] == 0 && SApadringG[3] == 0) {
    int l, b, r, t;
    find_core(&l, &b, &r, &t, 1);
    SApadringG[0] = l, SApadringG[1] = r, SApadringG[2] = b, SApadringG[3] = t;
  }
  const CORE core = write_tiles();
  // An old result must not pass for this run's.
  unlink(kResultFile);
  const std::string icdir = checked_icdir();
  const int status = icdir.empty() ? -1 : run_compactor(icdir, SApadringG[1], SApadringG[3]);
  bool ok = status == 0;
  // A bad ICDIR has already been reported by checked_icdir, so this message is only for a launcher
  // that ran badly or did not start.
  if (!icdir.empty() && status != 0)
    Ymessage_print2(YMSG_ERROR, "compact", "The macro compactor failed (exit status %d).\n", status);
  if (ok) {
    Ymessage_print(YMSG_PLAIN, nullptr, "Reading results of compaction...\n");
    std::ifstream in(kResultFile);
    if (!in) Ymessage_syserr(1, "compact", "could not open file %s for reading.\n", kResultFile);
    std::vector<MACRO_MOVE> moves;
    double dx = 0, dy = 0;
    ok = read_compaction_result(in, core.cx, core.cy, core.macros, &moves, &dx, &dy);
    if (ok) {
      // The new positions go in first, then the common shift is taken off every macro, including
      // those without a move of their own.
      for (const MACRO_MOVE &m : moves) instarrayG[m.inst]->x = m.x, instarrayG[m.inst]->y = m.y;
      if (dx != 0 || dy != 0)
        for (int i = numstdG + 1; i <= numinstsG; i++)
          if (is_macro(instarrayG[i])) instarrayG[i]->x -= dx, instarrayG[i]->y -= dy;
    }
  }
  if (!ok) {
    Ymessage_print(YMSG_ERROR, "compact", "Problem with compaction. Must abort\n");
    Yprogram_exit(1);
  }
}

}  // namespace

int check_for_except(YINST *inst) {
  // The instance's tiles, busted from its boundary once, at the first exception.
  std::optional<std::vector<YRECT>> rects;
  // The answer is 1 as soon as one tile overlaps one exception in both x and y. An exception
  // stores only its extent along the row; the row's own edges supply the other direction, and
  // orient bit 0x04 tells which is which.
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *row = barrayG[i];
    for (const YBLKEXCEPT *e = row->except; e; e = e->next) {
      BOX ex;
      if (row->orient & 0x04)
        ex = {static_cast<int>(row->left), static_cast<int>(row->right), static_cast<int>(e->low),
              static_cast<int>(e->high)};
      else
        ex = {static_cast<int>(e->low), static_cast<int>(e->high), static_cast<int>(row->bottom),
              static_cast<int>(row->top)};
      if (!rects) rects = instance_rects(inst);
      for (const YRECT &r : *rects)
        if (YprojectX(static_cast<int>(r.x1), static_cast<int>(r.x2), ex.l, ex.r) > 0 &&
            YprojectY(static_cast<int>(r.y1), static_cast<int>(r.y2), ex.b, ex.t) > 0)
          return 1;
    }
  }
  return 0;
}

// Answers 0 when there is nothing to do or no conflict is found, otherwise the state overlap_state
// reported. After external_compaction that is still the state from before the repair, so a nonzero
// answer does not mean the conflict remains.
int compact(int again) {
  if (nummacrosG == 0 || numRowsG == 0) return 0;
  double left, right;
  ICregion_align_rows(&left, &right);
  const int state = overlap_state();
  if (state == 0) return 0;
  if (!(rmodeG & 0x40000)) {
    Ymessage_print(YMSG_WARNING, "compact", "Compaction necessary and omitted by user.\n");
    Ymessage_print(YMSG_WARNING, nullptr, "Problems may result.\n");
    return state;
  }
  if (rmodeG & 0x4000) {
    process_graphics();
  } else {
    Ymessage_print(YMSG_PLAIN, "compact", "You may look at these overlaps by adding:\n");
    Ymessage_print(YMSG_PLAIN, nullptr, "TOLK*compact_graphics : on\n");
    Ymessage_print2(YMSG_PLAIN, nullptr, "to the %s.par file.\n\n", cktNameG);
  }
  // The in-place repair is tried once and only for row conflicts. The call with again set repeats
  // the whole check, and whatever conflict is left, including a macro pushed onto another, goes to
  // the compactor, so the recursion is one level deep.
  if (state == 1 && !again) {
    simple_repair();
    Ymessage_print(YMSG_PLAIN, nullptr, "Now verify that simple compaction worked.\n");
    return compact(1);
  }
  external_compaction();
  return state;
}
