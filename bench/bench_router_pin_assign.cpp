// The slot assignment of a generated two-row virtual channel on the
// three-metal rules: PINS_PER_SIDE (default 2000) pins per row at random
// gaps, net i joining pin i of both rows; the pins are M2 bars, or with
// PIN_LAYER=M1 small M1 bars, each of which is routed to its virtual pin.
// Time of reading the design; time and memory of the free space and
// candidates, of the pin order, of the placement and of the routing of the
// pins to their virtual pins, apart, and of the assignment solver alone.  The
// weighted sum of the placed positions, printed on standard error
// ("placement_sum"), shows that a faster placement places the same; the
// digest of the real planes and of the virtual pins after the routing
// ("routing_digest"), that a faster routing routes the same.  With FULL_REPAINT=1 the candidates are also
// found as with a full repaint of the planes per pin and compared.
// With DUMP=<file> the top side's cost matrix is written for the peer
// check (bench/pin_assign_scipy_check): pins, slots, the solver's total and
// seconds, then the matrix, row by row, as doubles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "driver.h"
#include "input.h"
#include "maze.h"
#include "pins.h"
#include "router_design.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

// What the drawing layer and the row command give the router; the
// assignment does not reach them.
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }
YINST *ICrow_find_instance(const char *, int) { return nullptr; }

namespace {

// The placement's failures and negative slacks as its messages give them.
int failuresS = 0, negative_slacksS = 0;
void silent(const char *text, int, void *) {
  int n = 0;
  if (!text) return;
  if (const char *at = strstr(text, "Constraints were not satisfied ("); at && sscanf(at, "Constraints were not satisfied (%d", &n) == 1)
    failuresS += n;
  if (strstr(text, "Slack < 0.")) negative_slacksS++;
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's own peak (VmHWM): unlike the rusage figure it does not
// carry over the peak of the program that started this one.
double peak_mib() {
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kib = 0;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmHWM: %lf", &kib) == 1) break;
  fclose(f);
  return kib / 1024.0;
}

int pins_per_side() {
  const char *v = getenv("PINS_PER_SIDE");
  return v ? atoi(v) : 2000;
}

// The pins' layer: M2 (vertical) or M1.
bool m1_pins() {
  const char *v = getenv("PIN_LAYER");
  return v && std::string(v) == "M1";
}

void generate(router_design::TempDir &dir, int n) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<> pitch(0.9, 1.7);
  std::string lib = "LIBRARY\nMODEL ROW TYPE STANDARD\nVERSION v0\n", pins, ckt = "CIRCUIT d\n";
  double x = 1;
  char line[256];
  for (int i = 1; i <= n; i++, x += pitch(gen)) {
    if (m1_pins())
      snprintf(line, sizeof line, "PIN P%d I\n  PORT P%d RECT (%.2f 1.9) (%.2f 2.1) LAYER M1\n", i, i, x, x + 0.4);
    else
      snprintf(line, sizeof line, "PIN P%d I\n  PORT P%d RECT (%.2f 1) (%.2f 3) LAYER M2\n", i, i, x, x + 0.2);
    pins += line;
  }
  double width = x + 1;
  snprintf(line, sizeof line, "BOUNDARY (0 0) (0 4) (%.2f 4) (%.2f 0)\n", width, width);
  lib += line + pins + "ENDVERSION\nENDMODEL\nENDLIBRARY\n";
  for (const char *row : {"T", "B"}) {
    ckt += std::string("INSTANCE ") + row + " ROW";
    for (int i = 1; i <= n; i++) ckt += " ( n" + std::to_string(i) + " P" + std::to_string(i) + " )";
    ckt += "\n";
  }
  ckt += "ENDCIRCUIT\n";
  snprintf(line, sizeof line, "T 0 10 %.2f 14 0 1\nB 0 0 %.2f 4 0 0\n", width, width);
  router_design::write_file(dir.file("d.lib"), lib);
  router_design::write_file(dir.file("d.ckt"), ckt);
  router_design::write_file(dir.file("d.pl1"), line);
  router_design::write_file(dir.file("d.par"), router_design::read_file(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par") +
                                                   "ULMA*region_type : virtual_channel\n");
}

struct Side {
  VPINSIDE s{};
  Side() { s.layer_free = YVECTOR_CALLOC(1, router_tech()->nvertical, YINTERVAL *); }
};

// The top side's candidates as a full repaint per pin finds them, against the pins' own.
bool same_as_full_repaint(VPINSIDE *side) {
  YRBTREE *found = Yrbtree_init(compare_free_intervals);
  Yrbtree_unique(found, 1);
  auto release = [](void *d) {
    if (static_cast<FREESPAN *>(d)->pin) Ymalloc_free(d);
  };
  YRECT box = {side->x1, side->y1, side->x2, side->y2};
  bool same = true;
  for (int i = 1; i <= side->npins && same; i++) {
    YGPIN *p = side->pins[i];
    bloat_temp_tiles(p, nullptr);
    int n = 0;
    for (int k = 1; k <= 11 && n == 0; k++) {
      Yrbtree_empty(found, release);
      n = find_pin_slots(p, side->free, &box, found, k, 1);
    }
    VPINPLACE *place = router_pin(p)->place;
    same = place ? place->ncand == n : n == 0;
    int c = 0;
    for (void *d = Yrbtree_enumerate(found, 1); d && same; d = Yrbtree_enumerate(found, 0))
      same = compare_free_intervals(d, &place->cand[++c]) == 0;
  }
  Yrbtree_empty(found, release);
  Yrbtree_free(found);
  return same;
}

void dump(const char *path, const SideSlots &ss, double total, double seconds) {
  FILE *f = fopen(path, "wb");
  if (!f) return;
  const SlotProblem &p = ss.problem;
  fprintf(f, "%d %d %.17g %.9g\n", p.npins, p.nslots, total, seconds);
  std::vector<double> row(static_cast<size_t>(p.nslots));
  for (int i = 1; i <= p.npins; i++) {
    for (int j = 1; j <= p.nslots; j++) row[static_cast<size_t>(j) - 1] = p.cost(i, j);
    fwrite(row.data(), sizeof(double), row.size(), f);
  }
  fclose(f);
}

// The sum of a side's virtual pin positions: a change in the placement's
// speed must leave it as it was.
double placed_sum(const VPINSIDE *side) {
  double sum = 0;
  for (int i = 1; i <= side->npins; i++)
    if (const VIRTUALPIN *v = router_pin(side->pins[i])->vpin) sum += v->x * (i % 7 + 1);
  return sum;
}

// FNV-1a over the words given.
struct Digest {
  unsigned long long h = 1469598103934665603ULL;
  void add(const void *p, size_t n) {
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const unsigned char *>(p)[i]) * 1099511628211ULL;
  }
  void add(double v) { add(&v, sizeof v); }
  void add(int v) { add(&v, sizeof v); }
};

// Every tile of the real planes in walk order, and every virtual pin of
// the sides: what the routing of the pins leaves.
unsigned long long routing_digest(VPINSIDE *top, VPINSIDE *bottom) {
  Digest d;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= router_tech()->nlayers; l++)
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t)) {
      auto *data = static_cast<TILEDATA *>(t->data);
      if (!data) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[l], t, &r);
      d.add(r.x1), d.add(r.y1), d.add(r.x2), d.add(r.y2), d.add(data->net), d.add(data->flags);
    }
  for (VPINSIDE *side : {top, bottom})
    for (int i = 1; i <= side->npins; i++)
      if (const VIRTUALPIN *v = router_pin(side->pins[i])->vpin) {
        d.add(v->x), d.add(v->x1), d.add(v->y1), d.add(v->x2), d.add(v->y2);
        d.add(v->assigned), d.add(v->needs_route);
      }
  return d.h;
}

// The virtual pins reached through a route.
int routed_pins(VPINSIDE *side) {
  int n = 0;
  for (int i = 1; i <= side->npins; i++)
    if (const VIRTUALPIN *v = router_pin(side->pins[i])->vpin) n += v->assigned && v->needs_route;
  return n;
}

void BM_PinAssignment(benchmark::State &state) {
  static router_design::TempDir dir;
  int n = pins_per_side();
  generate(dir, n);
  if (chdir(dir.path.c_str()) != 0) return;
  Ymessage_func(silent, YMSGHOOK_OTHER, nullptr, 0);
  cktNameG = const_cast<char *>("d");
  router_record_sizes();
  readpar();
  auto read_start = std::chrono::steady_clock::now();
  read_input("d", nullptr);
  double read_s = since(read_start);
  start_search_settings();
  flood_toleranceG = 15.0 * router_tech()->pitch[1];
  routerG = bind_router_engine(1);
  tiledata_routing_init(0, 0);
  double base = peak_mib();
  for (auto _ : state) {
    Side top, bottom;
    auto start = std::chrono::steady_clock::now();
    bloat_temp_tiles(nullptr, nullptr);
    top.s.pins = collect_side_pins(&top.s, 1);
    bottom.s.pins = collect_side_pins(&bottom.s, 0);
    find_free_area(&top.s, &bottom.s);
    init_free_space(&top.s, 1);
    init_free_space(&bottom.s, 0);
    state.counters["free_space_s"] = since(start);
    state.counters["free_space_MiB"] = peak_mib() - base;
    base = peak_mib();

    if (getenv("FULL_REPAINT")) {
      start = std::chrono::steady_clock::now();
      state.counters["same_candidates"] = same_as_full_repaint(&top.s);
      state.counters["full_repaint_s"] = since(start);
    }

    SideSlots ss;
    side_slots(&top.s, &ss);
    start = std::chrono::steady_clock::now();
    double total = 0;
    int *slots = assign_pin_slots(ss.problem, &total);
    double solve = since(start);
    Yvector_free(slots, 1, sizeof(int));
    state.counters["assign_s"] = solve;
    state.counters["slots"] = ss.problem.nslots;
    state.counters["assign_total"] = total;
    if (const char *path = getenv("DUMP")) dump(path, ss, total, solve);

    start = std::chrono::steady_clock::now();
    determine_pin_order(&top.s);
    determine_pin_order(&bottom.s);
    state.counters["pin_order_s"] = since(start);
    state.counters["pin_order_MiB"] = peak_mib() - base;
    base = peak_mib();

    start = std::chrono::steady_clock::now();
    place_vpins(&top.s, &bottom.s);
    state.counters["placement_s"] = since(start);
    state.counters["placement_MiB"] = peak_mib() - base;
    fprintf(stderr, "placement_sum %.17g failures %d negative slacks %d\n", placed_sum(&top.s) + placed_sum(&bottom.s),
            failuresS, negative_slacksS);
    base = peak_mib();

    clean_tmp_database(PLANE_VTEMP);
    add_virtual_keepins(0);
    start = std::chrono::steady_clock::now();
    int failed = route_pins(&top.s) + route_pins(&bottom.s);
    state.counters["routing_s"] = since(start);
    state.counters["routing_MiB"] = peak_mib() - base;
    state.counters["routed"] = routed_pins(&top.s) + routed_pins(&bottom.s);
    state.counters["routing_failed"] = failed;
    fprintf(stderr, "routing_digest %016llx\n", routing_digest(&top.s, &bottom.s));
  }
  state.counters["read_s"] = read_s;
  state.counters["pins_per_side"] = n;
}

}  // namespace

BENCHMARK(BM_PinAssignment)->Iterations(1)->Unit(benchmark::kSecond);
