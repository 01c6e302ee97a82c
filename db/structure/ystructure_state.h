// Hidden state of the design-database builders: the current objects, the
// builder settings, the pools and the helpers the builder units share.  For the
// database's own units only; callers use ystructure.h.
#pragma once
#include <unordered_set>
#include <vector>

#include "ystructure.h"

struct YSTRUCTURE_STATE {
  YSTRUCTURE_FUNCS *hooks = nullptr;
  YSTRUCTURE_LINEFUNC line_func = nullptr;
  int pool[YPOOL_COUNT] = {};
  bool pools_made = false;

  // Settings.
  int net_capacity = 0;  // 0: 1000
  int hint_insts = 0;
  int max_class = 256;
  char hint_ext[12] = "stat";
  int check_ports = 0;
  int keepout_ignore = 0;
  int append_pins = 0;
  int exit_on_bind = 1;
  int one_point = 0;
  int point_alloc = 4;
  int eco_seen = 0;
  void (*pin_pairs_func)(int) = nullptr;

  // Libraries read before (0) and after (1) the main library.
  std::vector<char *> libraries[2];
  int library_model = 0;

  // Current objects.
  YMODEL *version = nullptr;   // current version
  YMODEL *versions = nullptr;  // the model's version array
  YMPIN *pin = nullptr;
  YPORT *port = nullptr;
  YPGEOM *pgeom = nullptr;
  YSOFTPIN *softpin = nullptr;
  YBOUN *poly = nullptr;
  YKEEPOUT *keepout = nullptr;
  YDELAY *delay = nullptr;
  YINST *inst = nullptr;
  YNET *net = nullptr;
  YPAD *pad = nullptr;
  YMINST *minst = nullptr;
  YMNET *mnet_tail = nullptr;
  YHASH *mnet_hash = nullptr;
  YCLASSSET *classes = nullptr;

  int duplicate = 0;            // 0 off, else 1 + versions started
  bool duplicate_skip = false;  // the duplicate's extra versions are ignored
  int *policy = nullptr;
  YSTAT *stat = nullptr;

  // Box of the last finished boundary, for the port checks.
  double box_left = 0, box_bottom = 0, box_right = 0, box_top = 0;
  bool box_valid = false;

  // Pin and port builder state.
  int soft_mode = 0;
  int rect_pending = 0;
  int first_corner = 0;
  int pgeom_started = 0;
  YMPIN *equiv_anchor = nullptr;
  YPORT *group = nullptr;  // the port group being filled
  // Pins named so far by a duplicate definition under the replace policy:
  // they form the version's new pin list, in the order named.
  std::unordered_set<YMPIN *> replaced;
  YMPIN *replace_tail = nullptr;
};

extern YSTRUCTURE_STATE Ystructure_stateG;
// Record sizes live apart from the state: constant-initialised, they may be
// registered before any dynamic initialisation has run.
extern YSTRUCTURE_SIZES Ystructure_sizesG;
extern bool Ystructure_sizes_usedG;  // a pool or version array was made with them

long Ystructure_size(int pool_kind);
long Ystructure_model_size();
long Ystructure_delay_size();
// Calls a hook slot when the table and the slot are set; 0 otherwise.
int Ystructure_hook(int slot, void *a, void *b);
// Prints "Probable line:%d.\n" when the line function gives a line.
void Ystructure_probable_line();
// Heap copy of a text (empty texts too); null stays null.
char *Ystructure_strdup(const char *text);
// The " (model:%s version:%s) " context text of the current version.
const char *Ystructure_context();
// Frees a polygon and its vectors.
void Ystructure_free_boun(YBOUN *poly);
// A new empty polygon of the initial capacity.
YBOUN *Ystructure_new_boun();
// Grows a pair of 1-based point vectors to hold count + 1 points.
void Ystructure_grow_points(double **x, double **y, int count, int *capacity);
// Canonical vertex order (non-zero on failure) and the polygon checker.
int Ystructure_reorder(double *x, double *y, int count);
bool Ystructure_polygon_ok(const YBOUN *poly, const char *context);
// Reads the hints of the statistics file into the pools and the net capacity.
void Ystructure_read_hints(const char *file);
// Tells the name index of an instance just put in the instance tree.
void Ystructure_inst_indexed(YINST *inst);

// Prints the policy line.
void Ystructure_print_policy();

// Pin builders' share of the version equaliser.
void Ystructure_equalize_versions(YMODEL *versions);
// Releases a port list.
void Ystructure_free_ports(YPORT *port);
// An instance pin is being released: the binders must not link behind it.
void Ystructure_forget_gpin(const YGPIN *pin);
