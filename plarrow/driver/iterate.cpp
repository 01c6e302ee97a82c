// The iteration loop of icglobal_route: the routing pass repeated from one
// saved placement, each pass measured by its track count and estimated
// chip area, and the best one (or the one the user names) written out.
#include <cfloat>
#include <climits>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "sapad.h"
#include "satime_graph.h"
#include "structure.h"
#include "yfile.h"
#include "ymessage.h"
#include "yposition.h"
#include "yrow.h"
#include "yscale.h"

namespace {

// By record: a pass may reorder the instance array.
struct SAVEDINST {
  // The pointer is the identity of the instance: restore writes back through it, and
  // drop_added_instances treats an instance whose pointer is not saved here as added by a pass.
  YINST *inst;
  int x, y, row;
  short cls;
  unsigned char orient;
};
// A row's geometry as copied from its YBLOCK. save_initial_placement fills it by position, so the
// field order here and the initialiser there must change together.
struct SAVEDROW {
  double left, right, bottom, top, length, height, cx, cy;
  double first_length, reference, rail_gap;
};
std::vector<SAVEDINST> saved_instsG;
std::vector<SAVEDROW> saved_rowsG;
double saved_coreG[4], saved_padringG[4];
// The instance counts that go with the saved instances.
int saved_stdG, saved_macrosG, saved_pinsG, saved_signal_pinsG;

// The best pass of one call so far.
struct BEST {
  // Stays 0 until a pass is chosen; global_route_loop turns a remaining 0 into its failure return
  // of 1.
  int iteration = 0;
  double area = DBL_MAX;
  int peak = INT_MAX, longest = INT_MAX, height = INT_MAX, tracks = INT_MAX;
  // What output() returned for the chosen pass; nonzero makes global_route_loop write the .rev
  // file.
  int evening = 0;
};

void save_initial_placement() {
  init_steiner_model();
  saved_instsG.clear();
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    // Coordinates are cut to whole units here, so a fraction does not survive the restore.
    saved_instsG.push_back({inst, static_cast<int>(inst->x), static_cast<int>(inst->y), inst->row, inst->cls, inst->orient});
  }
  // One slot more than there are rows, because rows count from 1 and slot 0 stays unused.
  saved_rowsG.assign(numRowsG + 1, {});
  for (int r = 1; r <= numRowsG; r++) {
    const YBLOCK *b = barrayG[r];
    saved_rowsG[r] = {b->left, b->right, b->bottom, b->top, b->length, b->height, b->cx, b->cy,
                      b->first_length, b->reference, b->rail_gap};
  }
  for (int k = 0; k < 4; k++) saved_coreG[k] = SAcoreG[k], saved_padringG[k] = SApadringG[k];
  saved_stdG = numstdG, saved_macrosG = nummacrosG, saved_pinsG = numpinsG, saved_signal_pinsG = num_signal_pinsG;
}

// Instances a pass added to the design (the spacing adjustment's spacers)
// are no part of the placement the next pass starts from.
void drop_added_instances() {
  std::unordered_set<const YINST *> saved;
  for (const SAVEDINST &s : saved_instsG) saved.insert(s.inst);
  std::vector<YINST *> added;
  // The added instances are collected first, so the walk over instarrayG is finished before the
  // first of them is freed.
  for (int i = 1; i <= numinstsG; i++)
    if (!saved.count(instarrayG[i])) added.push_back(instarrayG[i]);
  if (added.empty()) return;
  for (YINST *inst : added) {
    Ystructure_free_instance(inst, 1);
  }
  Ystructure_instance_end();
  // The counts go back to their saved values only after the freeing is closed off, and before
  // instnum_update runs.
  numstdG = saved_stdG, nummacrosG = saved_macrosG, numpinsG = saved_pinsG, num_signal_pinsG = saved_signal_pinsG;
  instnum_update();
}

void restore_initial_placement() {
  drop_added_instances();
  // Rows go back before the cells, because a cell's place across its row is worked out from the
  // row. The second bound keeps the index inside the saved rows should numRowsG have grown since.
  for (int r = 1; r <= numRowsG && r < static_cast<int>(saved_rowsG.size()); r++) {
    YBLOCK *b = barrayG[r];
    const SAVEDROW &s = saved_rowsG[r];
    b->left = s.left, b->right = s.right, b->bottom = s.bottom, b->top = s.top;
    b->length = s.length, b->height = s.height, b->cx = s.cx, b->cy = s.cy;
    b->first_length = s.first_length, b->reference = s.reference, b->rail_gap = s.rail_gap;
  }
  rebuild_nextpin();
  assign_row_to_pin();
  for (const SAVEDINST &s : saved_instsG) {
    YINST *inst = s.inst;
    inst->x = s.x;
    inst->row = s.row;
    // An instance outside rows 1 to numRowsG has no row to align to, so it simply gets its saved y
    // back.
    if (s.row < 1 || s.row > numRowsG) {
      inst->y = s.y;
    } else {
      // Across its row the cell sits where its row's alignment puts it.
      double x1, y1, x2, y2;
      // The middle of the box becomes the coordinate across the row: in a horizontal row, a box
      // from y 200 to y 240 gives y 220.
      Yposition_get(inst, &x1, &y1, &x2, &y2);
      if (row_vertical(barrayG[s.row]))
        inst->x = (x1 + x2) / 2;
      else
        inst->y = (y1 + y2) / 2;
    }
    inst->orient = s.orient;
    inst->cls = s.cls;
  }
  for (int k = 0; k < 4; k++) SAcoreG[k] = saved_coreG[k], SApadringG[k] = saved_padringG[k];
  // A row's over-the-cell instance, where there is one, is centred on the row again, which needs
  // the row centres restored above.
  for (int r = 1; r <= numRowsG; r++)
    if (YINST *otc = otc_instance(r)) otc->x = barrayG[r]->cx, otc->y = barrayG[r]->cy;
  clear_row_feed_counts();
  findunlap(0, 0x600c);
  compact_init();
}

// The pass's size: the channel tracks of the core regions (each used
// layer one track more), the io regions' tracks, and the core region that
// needs the most.
struct MEASURE {
  int total = 0, io = 0, peak = 0;
  double height = 0, area = 0;
};
MEASURE measure_pass() {
  MEASURE m;
  const int layers = region_layers();
  for (int r = 1; r <= num_regsG; r++) {
    const RREGION *g = regionsG[r];
    const bool core = core_region(r);
    int own = 0;
    for (int l = 1; l <= layers && l < static_cast<int>(g->tracks.size()); l++) {
      // A core region with 4, 0 and 7 tracks on three layers adds 5 + 8 = 13 to both total and
      // own; the empty layer adds nothing.
      const int t = g->tracks[l];
      if (!core)
        m.io += t;
      else if (t > 0)
        m.total += t + 1, own += t + 1;
    }
    if (core && own > m.peak) m.peak = own;
  }
  // Only core tracks add height; io tracks are just reported. With 13 tracks at pitch 8 and 1000
  // of row height this is 1104, and a longest row of 2000 makes the area 2208000.
  m.height = static_cast<double>(static_cast<long>(m.total) * track_pitchG + static_cast<long>(total_row_heightG));
  m.area = m.height * longest_row_lengthG;
  return m;
}

bool is_best(const MEASURE &m, const BEST &best, int iteration) {
  // Chosen iteration 0 compares area first and peak on a tie; a negative one compares peak first
  // and area on a tie. Both tests are strict, so of two equal passes the earlier stays. A positive
  // number accepts that pass alone, and if it fails or is never reached nothing is chosen.
  if (user_chosen_iterationG == 0) return m.area < best.area || (m.area == best.area && m.peak < best.peak);
  if (user_chosen_iterationG < 0) return m.peak < best.peak || (m.peak == best.peak && m.area < best.area);
  return iteration == user_chosen_iterationG;
}

void print_area(const char *format, double area, double longest, double height, int tracks, int peak = 0) {
  const double scale = Yscale_get();
  char w[64], h[64];
  // The area is a product of two lengths, so the scale is divided out twice: 2000000 at scale 100
  // prints as 200. The two strings need separate buffers because both are in use in the same call.
  Ymessage_print2(YMSG_PLAIN, nullptr, format, area / scale / scale, Yscale_out_string(w, longest, 0),
                  Yscale_out_string(h, height, 0), tracks, peak);
}

std::string groute_file(const char *suffix) { return std::string("groute/") + cktNameG + suffix; }

// The best pass's files written; the detour report kept aside as the best.
void save_best(BEST *best) {
  Ymessage_print(YMSG_PLAIN, nullptr, "THIS G. ROUTING IS BEING SAVED AS BEST SO FAR\n\n\n");
  if (rmodeG & RMODE_STRIP_FEEDS) findunlap(0, 4);
  SAtime_updateG = 1;
  FHpaths_print(groute_file(".gpth").c_str());
  best->evening = output(1, nullptr);
  if (umodeG & UMODE_FLOORPLAN) output_routing_tiles();
  if (umodeG & UMODE_DETAIL_ROUTE) detail_route();
  if (umodeG & UMODE_EXEC_DETAIL_ROUTER) exec_detail_route();
  outdens();
  best->tracks = ytracksG;
  feeds_addedG = actual_feed_thru_cells_addedG;
  // -1 stands in when there is no row height to divide by. Otherwise it is track height over row
  // height: 50 tracks at pitch 8 over 1000 give 0.4.
  avg_row_sepG = total_row_heightG >= 1 ? track_pitchG * static_cast<double>(tracksG) / total_row_heightG : -1;
  const std::string kept = groute_file(".vreport.best");
  // Whether rename replaces an existing file depends on the platform, so the previous best report
  // is removed first. Moving the new one aside keeps later passes from writing over it;
  // global_route_loop gives it its usual name back at the end.
  std::remove(kept.c_str());
  std::rename(groute_file(".vreport").c_str(), kept.c_str());
}

void print_chosen_iteration(const BEST &best) {
  Ymessage_print(YMSG_PLAIN, nullptr, "\n\n***********************************************************\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, "CHOSEN ITERATION:%d :\n", best.iteration);
  print_area("*ACTUAL* FINAL AREA = %4.2e (%s x %s [%d tracks]) [%d peak tracks]\n", best.area, best.longest,
             best.height, best.tracks, best.peak);
  Ymessage_print(YMSG_PLAIN, nullptr, "***********************************************************\n\n");
}

}  // namespace

int global_route_loop() {
  total_row_heightG = 0;
  for (int r = 1; r <= numRowsG; r++) {
    const YBLOCK *b = barrayG[r];
    // Adds the row's thickness, which is its x extent when the row is vertical. The running sum is
    // cut to a whole number at each row: two rows of 10.6 give 10, then 20.
    total_row_heightG = static_cast<long>(total_row_heightG + (row_vertical(b) ? b->right - b->left : b->top - b->bottom));
  }
  BEST best;
  save_initial_placement();
  for (int i = 1; i <= routing_loopG; i++) {
    Ymessage_print(YMSG_PLAIN, nullptr, "-------------------------------------------------------\n");
    Ymessage_print2(YMSG_PLAIN, nullptr, "\nGLOBAL ROUTING ITERATION: %d\n\n", i);
    // Passes 1 to 4 leave the rows uneven unless the mode bit asks otherwise, and evening starts
    // with pass 5. This overwrites whatever the do_not_even_rows key stored.
    do_not_even_rowsG = !(i > 4 || (rmodeG & RMODE_CALL_ROW_EVENER));
    Ymessage_print(YMSG_PLAIN, nullptr,
                   do_not_even_rowsG ? "plarrow did NOT call even_the_rows()\n" : "plarrow did call even_the_rows()\n");
    tracksG = 0;
    // Done before the first pass too, so each pass starts from the same restored state.
    restore_initial_placement();
    if (!globe()) {
      Ymessage_print(YMSG_WARNING, nullptr, "WARNING: refine_fixed_placement failed\n");
      std::printf("WARNING: refine_fixed_placement failed\n");
      std::fflush(stdout);
      // A failed pass is neither measured nor saved, but its memory is released before the next
      // one starts.
      free_globe_mem(1);
      continue;
    }
    // Feed alignment ends with the first pass that succeeds; output is written only if that pass
    // added feed cells.
    if (feed_alignG) {
      if (actual_feed_thru_cells_addedG > 0) {
        feeds_addedG = actual_feed_thru_cells_addedG;
        output(1, nullptr);
      }
      return 0;
    }
    if (synthG) return 0;
    const MEASURE m = measure_pass();
    const bool better = is_best(m, best, i);
    if (better) {
      // These fields are set before save_best, which fills in the remaining two, tracks and
      // evening.
      best.peak = m.peak, best.area = m.area, best.iteration = i;
      best.longest = static_cast<int>(longest_row_lengthG), best.height = static_cast<int>(m.height);
    }
    Ymessage_print2(YMSG_PLAIN, nullptr, "\nFINAL NUMBER OF TRACKS FOR THIS ITERATION: %d\n", ytracksG);
    Ymessage_print2(YMSG_PLAIN, nullptr, "FINAL NUMBER OF IO TRACKS FOR THIS ITERATION: %d\n", m.io);
    print_area("FINAL AREA = %4.2e (%s x %s [%d tracks])\n\n", m.area, longest_row_lengthG, m.height, ytracksG);
    // Saving comes before free_globe_mem, while the pass being written is still in memory.
    if (better) save_best(&best);
    free_globe_mem(1);
  }
  const std::string kept = groute_file(".vreport.best");
  if (YfileExists(kept.c_str())) std::rename(kept.c_str(), groute_file(".vreport").c_str());
  const int mode = Ymessage_get_mode();
  // The summary is printed in verbose mode whatever the user's setting, keeping the host and flush
  // bits; the old mode is put back right after.
  if (!(mode & YMSGMODE_VERBOSE)) Ymessage_mode(YMSGMODE_VERBOSE | (mode & (YMSGMODE_HOST | YMSGMODE_FLUSH)));
  print_chosen_iteration(best);
  if (!(mode & YMSGMODE_VERBOSE)) Ymessage_mode(mode);
  const std::string rev = std::string(cktNameG) + ".rev";
  if (best.evening) {
    FILE *f = Yfile_open(rev.c_str(), "w", YFILE_FATAL | YFILE_REPORT);
    std::fputs("Row evening is necessary\n", f);
    Yfile_close(f);
  } else {
    // Removing the file keeps a mark left by an earlier run from being taken for this one's.
    std::remove(rev.c_str());
  }
  return best.iteration ? 0 : 1;
}
