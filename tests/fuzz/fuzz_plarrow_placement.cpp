// The global router's placement files on arbitrary input: the placement
// lines (format 1 or 2) and the pin-increment file, over a small design of
// two rows, three cells, a macro and a pad, read with the router's record
// sizes.  The first byte chooses the reader.  The router's model, region
// and port services around the two readers are small stand-ins here: the
// readers' own code is what is fuzzed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver.h"
#include "fuzz_support.h"
#include "groute.h"
#include "structure.h"
#include "ymalloc.h"
#include "yrow.h"
#include "yscale.h"

// ---------------------------------------------------------------- stand-ins of the router's services

char *cktNameG;
int even_placementG, incrementalG, input_formatG = 2, umodeG, rmodeG;
std::unordered_map<const YMODEL *, PMODEL> pmodelsG;

PMODEL &pmodel(const YMODEL *version) { return pmodelsG[version]; }
void init_instance(YINST *) {}
void init_merge_vectors() {}
void free_complex_routes(CSEG *cseg) { delete cseg; }
int region_center(int, int) { return 0; }
int find_closest_row(double x, double y) {
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *b = barrayG[i];
    if (b->left <= x && x <= b->right && b->bottom <= y && y <= b->top) return i;
  }
  return 0;
}
int find_port_pos(YGPIN *node, int, int *x, int *y) {
  *x = pgpin(node)->x, *y = pgpin(node)->y;
  return 0;
}
const std::vector<YPORT *> &usable_ports(const YMPIN *pin) {
  static std::unordered_map<const YMPIN *, std::vector<YPORT *>> ports;
  auto [at, made] = ports.try_emplace(pin);
  if (made)
    for (YPORT *p = pin ? pin->ports : nullptr; p; p = p->next) at->second.push_back(p);
  return at->second;
}

namespace {

const char kLibrary[] =
    "LIBRARY\n"
    "MODEL INV TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
    "PIN A I PORT A (0.5 1) LAYER 1\nPIN Z O PORT Z (1.5 1) LAYER 1\nENDVERSION\nENDMODEL\n"
    "MODEL MAC TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 6) (6 6) (6 0)\n"
    "PIN I I PORT I (0.2 5.7) LAYER 1\nPIN O O PORT O (5.8 5.7) LAYER 1\nENDVERSION\nENDMODEL\n"
    "MODEL IOPAD TYPE PAD\nVERSION v0\nBOUNDARY (0 0) (0 1) (1 1) (1 0)\nPIN P I PORT P (0.5 0.5) LAYER 1\n"
    "ENDVERSION\nENDMODEL\n"
    "ENDLIBRARY\n";
const char kCircuit[] =
    "CIRCUIT chip\n"
    "INSTANCE u1 INV ( a Z ) ( b A )\nINSTANCE u2 INV ( a A ) ( d Z )\nINSTANCE u3 INV ( d A ) ( c Z )\n"
    "INSTANCE m1 MAC ( c I ) ( b O )\nINSTANCE p1 IOPAD ( a P )\n"
    "ENDCIRCUIT\n";

std::vector<std::unique_ptr<YBLOCK>> rowsG;
std::vector<YBLOCK *> barrayG_;

void add_row(double l, double b, double r, double t, int orient) {
  auto row = std::make_unique<YBLOCK>();
  *row = YBLOCK{};
  row->left = l, row->right = r, row->bottom = b, row->top = t;
  row->length = r - l, row->height = t - b;
  row->cx = (l + r) / 2, row->cy = (b + t) / 2;
  row->orient = orient;
  row->row = static_cast<int>(rowsG.size()) + 1;
  rowsG.push_back(std::move(row));
}

void read_placement(const std::string &path, int format) {
  input_formatG = format;
  FILE *in = fopen(path.c_str(), "r");
  if (!in) abort();
  PLACEREAD state{};
  state.file = path.c_str();
  read_placement_lines(in, &state);
  fclose(in);
  if (state.created) Ystructure_instance_end();
}

void read_pins(const std::string &path) {
  static std::string base;
  base = path.substr(0, path.size() - std::string(".pin_incr").size());
  cktNameG = base.data();
  netsegHeadG = YVECTOR_CALLOC(1, numnetsG, SEGMENT *);
  steinerHeadG = YVECTOR_CALLOC(1, numnetsG, STEINERCELL *);
  fuzz::guarded([] { read_pin_file(); });
  for (int n = 1; n <= numnetsG; n++)
    while (SEGMENT *s = netsegHeadG[n]) delete_seg(s, 1);
  YVECTOR_FREE(netsegHeadG, 1);
  YVECTOR_FREE(steinerHeadG, 1);
  netsegHeadG = nullptr, steinerHeadG = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  YSTRUCTURE_SIZES sizes = *Ystructure_get_record_sizes();
  sizes.gpin = sizeof(PGPIN);
  sizes.net = sizeof(PNET);
  Ystructure_record_sizes(&sizes);
  Yscale_set(1000, 0);
  std::string lib = fuzz::temp_file(kLibrary, sizeof kLibrary - 1), ckt = fuzz::temp_file(kCircuit, sizeof kCircuit - 1);
  static YSTRUCTURE_FUNCS hooks{};
  if (Ystructure_build(lib.c_str(), ckt.c_str(), &hooks)) abort();
  unlink(lib.c_str());
  unlink(ckt.c_str());
  for (int i = 1; i <= numinstsG; i++) {
    YMODEL *m = instarrayG[i]->model;
    double l, b, r, t;
    Ystructure_model_bound(m, &l, &b, &r, &t);
    pmodel(m).width = static_cast<int>(r - l + 0.5);
  }
  // Two rows, the second mirrored; the instances start in the first.
  add_row(0, 10000, 20000, 14000, 0);
  add_row(0, 16000, 20000, 20000, 1);
  barrayG_.assign(1, nullptr);
  for (auto &r : rowsG) barrayG_.push_back(r.get());
  barrayG = barrayG_.data();
  numRowsG = static_cast<int>(rowsG.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  int kind = data[0] % 3;
  // The design grows by the instances format 2 creates: past a bound
  // those inputs are read as format 1.
  if (kind == 1 && numinstsG > 5000) kind = 0;
  const std::string &path = fuzz::input_file(data + 1, size - 1, kind == 2 ? ".pin_incr" : ".pl1");
  if (kind == 2)
    read_pins(path);
  else
    fuzz::guarded([&] { read_placement(path, kind + 1); });
  return 0;
}
