// icgeometry: geometry objects for scripts.  Polygons are cut into
// rectangles and model coordinates turned; objects over a GDS structure, a
// model or the routing, and grown or merged copies of their tiles, each get
// a command "icgeometry<n>" through which their shapes are listed, searched,
// intersected, grown, merged and freed.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editing.h"
#include "gds.h"
#include "layout.h"
#include "quaddle.h"
#include "rules.h"
#include "shell.h"
#include "structure.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

// Handed to the message routines as the source of each message, and also used to fill the %s in
// the usage lines and in several error texts.
constexpr const char *kRoutine = "icgeometry";
// Half-width of the search area when no -area is given. It goes into the area as it stands,
// without passing through Yscale_in.
constexpr double kFar = 8796093022208.0;  // 2^43
// Number of the newest object. It only goes up, so the name of a freed object is not handed out
// again.
int object_countS = 0;

// Prints the message and yields TCL_ERROR, so a caller can report and leave in one statement. That
// value is not zero, which is why the bool helpers write !err(...) to get false.
template <class... A>
int err(const char *format, A... args) {
  Ymessage_print2(YMSG_ERROR, kRoutine, format, args...);
  return TCL_ERROR;
}

// Appends each word's value to the vector and stops at the first word that isn't wholly a number:
// "1e3" passes, while "12um" and an empty word fail. Values read before the bad word stay in the
// vector, so callers drop it on false.
bool numbers(const SplitList &l, std::vector<double> &out) {
  for (int i = 0; i < l.count; ++i) {
    char *end = nullptr;
    double v = strtod(l.words[i], &end);
    if (end == l.words[i] || *end) return false;
    out.push_back(v);
  }
  return true;
}

const char *out(char *buffer, double value) { return Yscale_out_string(buffer, value, 0); }

// Tells the two kinds of object apart. One with tiles holds a tile plane per layer, which
// enumerate walks itself; the others go to gds_enumerate_qtree.
bool is_picture(const gds_qtree *o) { return o->tiles != nullptr; }

// A technology layer of a word (name or number), or the error.
int layer_word(const char *word, int layers) {
  // A name is tried first, and the word is read as a number only when no layer has that name. With
  // 5 layers "3" gives 3, while "7", "0" and "3x" end in the message. Layer ids start at 1, so 0
  // is free to mean failure.
  int id = _Yreadpar_layer2id(word, 0);
  if (id <= 0) {
    char *end = nullptr;
    long n = strtol(word, &end, 10);
    if (end != word && !*end) id = static_cast<int>(n);
  }
  if (id < 1 || id > layers) {
    err("layer not found:%s #layers:%d\n", word, layers);
    return 0;
  }
  return id;
}

int object_cmd(ClientData data, Tcl_Interp *interp, int argc, const char **argv);

// Tcl calls this with the command's client data when the command goes away, so the object belongs
// to its command and lives as long as it does.
void delete_object(ClientData data) { gds_free_qtree(static_cast<gds_qtree *>(data)); }

// A new object's command, its name the result; no object, an empty result.
int new_object(Tcl_Interp *interp, gds_qtree *object) {
  Tcl_ResetResult(interp);
  // A builder that returns null isn't an error here: the script gets TCL_OK with an empty string
  // and has to test for that.
  if (!object) return TCL_OK;
  std::string name = "icgeometry" + std::to_string(++object_countS);
  create_cmd(interp, name.c_str(), object_cmd, object, delete_object);
  // TCL_VOLATILE makes Tcl copy the text, which is needed because name is destroyed on return.
  Tcl_SetResult(interp, const_cast<char *>(name.c_str()), TCL_VOLATILE);
  return TCL_OK;
}

// An area {x1 y1 x2 y2}: scaled unless raw, ordered, and an axis narrower
// than 0.00001 widened by one unit each way.
bool area_option(Tcl_Interp *interp, const char *text, bool raw, double area[4], const char *message) {
  // The message must hold one %s, which is filled with the command name. The caller's area is
  // written only after the list has passed its checks, so a failure leaves it as it was.
  SplitList l(interp, text);
  std::vector<double> v;
  if (!l.ok || !numbers(l, v) || v.size() != 4) return !err(message, kRoutine);
  for (double &d : v)
    if (!raw) d = Yscale_in(d);
  area[0] = std::min(v[0], v[2]), area[2] = std::max(v[0], v[2]);
  area[1] = std::min(v[1], v[3]), area[3] = std::max(v[1], v[3]);
  // The widening comes after scaling, so its unit is the internal one. Raw {5 2 1 2} is first
  // ordered to x 1..5, y 2..2; the flat y axis then becomes 1..3, while x stays as it is.
  for (int k = 0; k < 2; ++k)
    if (area[k + 2] - area[k] < 0.00001) area[k] -= 1, area[k + 2] += 1;
  return true;
}

// The tiles of one plane of a picture meeting the area, each {KIND x1 y1 x2 y2}.
void list_tiles(Tcl_Interp *interp, YTILEPLANE *plane, const double a[4], int flags) {
  YRECT area{a[0], a[1], a[2], a[3]};
  Tcl_Obj *result = Tcl_GetObjResult(interp);
  // Tcl doesn't allow appending to a shared list object. A shared result is therefore copied, and
  // the copy is made the result before the loop adds to it.
  if (Tcl_IsShared(result)) result = Tcl_DuplicateObj(result), Tcl_SetObjResult(interp, result);
  // Each call takes the previous tile and returns the next one, with null to start and null at the
  // end. The plane must not change during the walk.
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    // A tile without data is empty space. Flag 0x400 (-space) turns the choice round, so one
    // listing holds either the shapes or the gaps between them, not both.
    bool space = (flags & 0x400) != 0;
    if ((t->data == nullptr) != space) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    // Flag 0x800 (-tru) cuts each rectangle to the area: a tile spanning x 0..10 searched with x
    // 4..6 is listed as 4..6. Without it the tile's full extent is given, even where it reaches
    // outside the area.
    if (flags & 0x800) {
      r.x1 = std::max(r.x1, area.x1), r.y1 = std::max(r.y1, area.y1);
      r.x2 = std::min(r.x2, area.x2), r.y2 = std::min(r.y2, area.y2);
    }
    int kind = t->data ? static_cast<tile_data *>(t->data)->kind : 0;
    const char *name = kind == TILE_METAL       ? "METAL"
                       : kind == TILE_KEEPOUT   ? "OBSTACLE"
                       : kind == TILE_PORT      ? "PIN"
                       : kind == TILE_CONDUCTOR ? "CONDUCTOR"
                                                : "SPACE";
    Tcl_Obj *e[5] = {Tcl_NewStringObj(name, -1), Tcl_NewCoordinateObj(r.x1), Tcl_NewCoordinateObj(r.y1),
                     Tcl_NewCoordinateObj(r.x2), Tcl_NewCoordinateObj(r.y2)};
    Tcl_ListObjAppendElement(interp, result, Tcl_NewListObj(5, e));
  }
}

// Serves both a missing subcommand and -help, so a script that asks for help also gets TCL_ERROR
// back.
int usage() {
  Ymessage_print3(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  static const char *const kLines[] = {
      "%s bust {x1 y1 x2 y2...x2n y2n} : returns a list of rectangles covering the polygon.",
      "%s gds <structName> [-depth <integer>] : returns an object to perform intersection operations on a gds "
      "structure.  The -depth option allows selection of hierarchy depth.",
      "%s model <modelName> [-xcenter <float>] [-ycenter <float>] [-orient <integer>] : returns an object to perform "
      "operations on the model.  The x and y center of the model default to zero and the default orient is 0.",
      "%s routing : returns an object to perform operations on any routing present.",
      "%s# enumerate <gdslayer/layer> [-area {x1 y1 x2 y2}>] [-verbose] [-raw] [-outraw] [-space] [-filter {boundary "
      "path sref aref text}] : returns objects on given gdslayer/layer in a given area.  The -area option allows the "
      "area specification.  The -raw option uses raw gds data without scaling.  The -outraw option scales the input "
      "but not output.  The -verbose option gives more detailed info.  The -space option is only valid for "
      "enumerating model structures or native prerouting. It returns the inverse of the model data.  The -filter "
      "option allows the return of those objects which match the filter list.",
      "%s# find <gdslayer> <text> [-verbose] : returns the object matching the specified text on given gdslayer.  The "
      "-verbose option gives more detailed info.",
      "%s# dump [-verbose] [-structnames] [-graphics] [-area {x1 y1 x2 y2}] [-raw] : returns objects in geometry "
      "database. The -area option allows the area specification.  The -raw option uses raw gds data without "
      "scaling.  The -graphics option observes the graphics layer controls.  The -structnames option includes "
      "structure names in the listing. The -verbose option gives more detailed info.",
      "%s# intersects <gdslayer1> <gdslayer2> [-both] [-verbose] : returns all objects on gdslayer1 that intersect "
      "objects on gdslayer2.  The -both option returns objects on gdslayer2 as well. The -verbose option gives more "
      "detailed info.",
      "%s# free : free a gds intersection object",
  };
  // The table lines carry no line end, so one is added here. Each line is itself the format and
  // takes the command name for its %s.
  for (const char *line : kLines) Ymessage_print3(YMSG_ERROR, nullptr, (std::string(line) + "\n").c_str(), kRoutine);
  return TCL_ERROR;
}

// Takes a flat list of x y pairs and returns one list element per rectangle, in user units. No
// object is needed, so it works from icgeometry as well as from any object's command.
int bust(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3) return usage();
  SplitList l(interp, argv[2]);
  std::vector<double> v;
  if (!l.ok || !numbers(l, v)) return err("Incorrectly supplied list for polygon.\n");
  if (v.size() % 2) return err("Number of points specified must be even.\n");
  if (v.size() < 4) return err("Insufficent number of points given.  Must be at least 4.\n");
  // The polygon is held inside the buster between calls, so the order matters: clear it, add the
  // points, reorder, verify, and only then fetch boxes.
  Ybuster_init();
  for (size_t i = 0; i < v.size(); i += 2) Ybuster_addpt(Yscale_in(v[i]), Yscale_in(v[i + 1]));
  Ybuster_reorder();
  if (!Ybuster_verify(" icgeometry ")) return TCL_ERROR;
  Tcl_ResetResult(interp);
  char a[64], b[64], c[64], d[64];
  // Each call hands out the next box until null. Corners 1 and 3 are taken as the low and high
  // ones, and a box with no width or no height is left out.
  for (YBUSTBOX *box = Ybuster(); box; box = Ybuster()) {
    const YPOINT &lo = box->pt[1], &hi = box->pt[3];
    if (hi.x == lo.x || hi.y == lo.y) continue;
    // Four separate buffers are used because the operands of the + chain may be evaluated in any
    // order, and a shared buffer could be overwritten before its text was copied.
    std::string e = std::string(out(a, lo.x)) + " " + out(b, lo.y) + " " + out(c, hi.x) + " " + out(d, hi.y);
    Tcl_AppendElement(interp, e.c_str());
  }
  return TCL_OK;
}

// Turns a list of points about the middle of a model. The words are the model, an optional
// -foreign, the orient 0 to 7 and the point list; the sixth word is what shows that -foreign was
// given.
int orient(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 5 && argc != 6) return err("Wrong argument to %s orient command\n", kRoutine);
  bool foreign_origin = argc == 6;
  if (foreign_origin && strncmp(argv[3], "-for", 4)) return err("Expected -foreign switch in command\n");
  if (!model_treeG) return err("No model information available.\n");
  YMODEL *m = Ystructure_model_find(argv[2]);
  if (!m) return err("Could not find model:%s\n", argv[2]);
  char *end = nullptr;
  long o = strtol(argv[foreign_origin ? 4 : 3], &end, 10);
  if (*end || o < 0 || o > 7) return err("Orient out of bounds [0..7]: %s \n", argv[foreign_origin ? 4 : 3]);
  SplitList l(interp, argv[argc - 1]);
  std::vector<double> v;
  if (!l.ok || !numbers(l, v)) return err("Incorrectly supplied list for polygon.\n");
  if (v.size() % 2) return err("Number of coordinates specified must be even.\n");
  // The turn is about the centre of the model's extent, which -foreign moves by the model's
  // foreign origin.
  double cx = m->extent[0] / 2.0, cy = m->extent[1] / 2.0;
  if (foreign_origin) cx += m->foreign_x, cy += m->foreign_y;
  std::string text;
  char a[64];
  for (size_t i = 0; i < v.size(); i += 2) {
    // The point is taken relative to the centre, turned, and put back. For a 10 by 4 model the
    // centre is (5,2), so point (7,3) has px 2 and py 1: orient 3 gives (3,1) and orient 5, which
    // swaps the axes, gives (6,4).
    double px = Yscale_in(v[i]) - cx, py = Yscale_in(v[i + 1]) - cy, x = 0, y = 0;
    switch (o) {
      case 0: x = cx + px, y = cy + py; break;
      case 1: x = cx + px, y = cy - py; break;
      case 2: x = cx - px, y = cy + py; break;
      case 3: x = cx - px, y = cy - py; break;
      case 4: x = cx - py, y = cy - px; break;
      case 5: x = cx + py, y = cy + px; break;
      case 6: x = cx - py, y = cy + px; break;
      default: x = cx + py, y = cy - px; break;
    }
    if (Ytrans_xflagG) x += 1;
    if (Ytrans_yflagG) y += 1;
    if (!text.empty()) text += " ";
    // One buffer is enough here, since each text is appended in its own statement before the next
    // is written.
    text += out(a, x);
    text += " ";
    text += out(a, y);
  }
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
  return TCL_OK;
}

// Builds an object over a named structure. Any word other than -depth is taken as the name, and
// the last one given wins.
int gds_object(Tcl_Interp *interp, int argc, const char **argv) {
  int depth = 0;
  const char *name = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (!strcmp(argv[i], "-depth")) {
      if (++i >= argc) return err("Not enough arguments to -depth option.\n");
      // A word starting with "inf" stands for the largest int, so in practice the depth has no
      // limit. Without -depth it is 0.
      if (!strncmp(argv[i], "inf", 3)) depth = 0x7fffffff;
      else if ((depth = atoi(argv[i])) < 0) return err("Depth may not be negative.\n");
    } else {
      name = argv[i];
    }
  }
  if (!name) return err("structure name was not supplied.\n");
  gds_structure *s = gds_find_struct(name);
  if (!s) return err("Could not find structure name:%s\n", name);
  return new_object(interp, gds_build_qtree(s, depth));
}

int model_object(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) return err("wrong number of arguments to icgeometry model function.\n");
  YMODEL *m = Ystructure_model_find(argv[2]);
  if (!m) return err("Could not find model:%s\n", argv[2]);
  double x = 0, y = 0;
  int o = 0;
  for (int i = 3; i < argc; ++i) {
    const char *w = argv[i];
    // Four letters are enough for either option, and the letter after the dash then tells which
    // coordinate the value goes to.
    if (!strncmp(w, "-xce", 4) || !strncmp(w, "-yce", 4)) {
      bool is_x = w[1] == 'x';
      if (++i >= argc)
        return err(is_x ? "Not enough arguments to the -xcenter option\n" : "Not enough arguments to the -ycenter option\n");
      double v = 0;
      // Tcl_GetDouble leaves its own message in the interpreter, so the error is passed on without
      // printing another.
      if (Tcl_GetDouble(interp, argv[i], &v) != TCL_OK) return TCL_ERROR;
      (is_x ? x : y) = Yscale_in(v);
    } else if (!strcmp(w, "-orient")) {
      if (++i >= argc) return err("Not enough arguments to the -orient option\n");
      o = atoi(argv[i]);
    } else {
      return err("Unknown option:%s\n", w);
    }
  }
  return new_object(interp, gds_build_model(m, x, y, o));
}

// -max_vert keeps vertical strips, -max_horz (the default) horizontal ones.
bool strips_word(const char *w, int *strips) {
  // Six characters are compared, so "-max_v" and "-max_h" already decide. On any other word the
  // result is false and strips is untouched, which lets callers go on to read the word as
  // something else.
  if (!strncmp(w, "-max_vert", 6) && strncmp(w, "-max_h", 6)) return *strips = 1, true;
  if (!strncmp(w, "-max_horz", 6)) return *strips = 0, true;
  return false;
}

int routing_object(Tcl_Interp *interp, int argc, const char **argv) {
  int strips = 0;
  for (int i = 2; i < argc; ++i)
    if (!strips_word(argv[i], &strips)) return err("Unknown option:%s\n", argv[i]);
  return new_object(interp, gds_build_routing(strips));
}

// Each argument that isn't a strips option is a list {layer x ?y?}. The amounts are gathered per
// layer first, and the grown copy is built in one call as a new object.
int bloat(Tcl_Interp *interp, gds_qtree *o, int argc, const char **argv) {
  int layers = geometry_num_layers(o), strips = 0;
  // One slot more than there are layers, so that ids from 1 up index directly. Layers not named
  // keep an amount of 0.
  std::vector<double> xs(layers + 1, 0.0), ys(layers + 1, 0.0);
  for (int i = 2; i < argc; ++i) {
    if (strips_word(argv[i], &strips)) continue;
    SplitList l(interp, argv[i]);
    if (!l.ok) return TCL_ERROR;
    int count = l.count;
    const char **words = l.words;
    if (count < 2) return err("Improperly supplied bloat list.\n");
    int id = layer_word(words[0], layers);
    double x = 0, y = 0;
    if (!id) return TCL_ERROR;
    if (Tcl_GetDouble(interp, words[1], &x) != TCL_OK || (count > 2 && Tcl_GetDouble(interp, words[2], &y) != TCL_OK))
      return TCL_ERROR;
    // With two words the one amount serves both axes: {M1 0.5} grows M1 by 0.5 in x and in y. A
    // layer named twice keeps its last amounts.
    xs[id] = Yscale_in(x), ys[id] = Yscale_in(count > 2 ? y : x);
  }
  return new_object(interp, gds_bloat_tiles(o, xs.data(), ys.data(), strips));
}

int merge(Tcl_Interp *interp, gds_qtree *o, int argc, const char **argv) {
  if (argc < 3) return err("Wrong number of argument to merge command.\n");
  int layers = geometry_num_layers(o), strips = 0;
  // Indexed by layer id, with slot 0 unused. Naming a layer twice just sets the same mark again.
  std::vector<int> selected(layers + 1, 0);
  for (int i = 2; i < argc; ++i) {
    if (strips_word(argv[i], &strips)) continue;
    int id = layer_word(argv[i], layers);
    if (!id) return TCL_ERROR;
    selected[id] = 1;
  }
  return new_object(interp, gds_merge_tiles(o, selected.data(), strips));
}

int enumerate(Tcl_Interp *interp, gds_qtree *o, int argc, const char **argv) {
  if (argc < 3) return err("Not enough arguments to the %s enumerate command\n", kRoutine);
  // Bits gathered from the options: 2 for -verbose, 4 for -raw and -outraw, 0x20 for -sim, 0x400
  // for -space and 0x800 for -tru. Bit 1 is set in every call.
  int flags = 1;
  double area[4] = {-kFar, -kFar, kFar, kFar};
  const char *area_text = nullptr;
  unsigned filter[1] = {0};
  bool filtered = false, raw = false;
  for (int i = 3; i < argc; ++i) {
    const char *w = argv[i];
    // -raw and -outraw share bit 4, but only -raw sets raw, which also keeps the -area numbers
    // from being scaled.
    if (!strncmp(w, "-ver", 4)) flags |= 2;
    else if (!strcmp(w, "-raw")) flags |= 4, raw = true;
    else if (!strcmp(w, "-outraw")) flags |= 4;
    else if (!strncmp(w, "-sim", 4)) flags |= 0x20;
    else if (!strncmp(w, "-space", 4)) flags |= 0x400;
    else if (!strncmp(w, "-tru", 4)) flags |= 0x800;
    else if (!strcmp(w, "-area")) {
      if (++i >= argc) return err("Missing argument to -area option.\n");
      area_text = argv[i];
    } else if (!strcmp(w, "-filter")) {
      if (++i >= argc) return err("Not enough arguments to the -filter option\n");
      SplitList l(interp, argv[i]);
      if (!l.ok) return err("Incorrectly supplied point.\n");
      if (l.count == 0) return err("Improperly supplied filte list.\n");
      if (const char *bad = element_filter_mask(l, &filter[0])) return err("unknown filter type:%s\n", bad);
      filtered = true;
    } else {
      return err("Unknown option:%s\n", w);
    }
  }
  // The area is read after the loop because -raw may follow -area on the command line and changes
  // how its numbers are taken.
  if (area_text && !area_option(interp, area_text, raw, area, "incorrectly specified area for command %s enumeration.\n"))
    return TCL_ERROR;
  Tcl_ResetResult(interp);
  // A tile object is listed here plane by plane, and list_tiles reads just bits 0x400 and 0x800.
  // The id indexes the plane array directly, so it must pass layer_word's range check first.
  if (is_picture(o)) {
    int id = layer_word(argv[2], o->layer_count);
    if (!id) return TCL_ERROR;
    list_tiles(interp, static_cast<YTILEPLANE **>(o->tiles)[id], area, flags);
    return TCL_OK;
  }
  // A null filter means that -filter wasn't given, which is kept apart from a mask that was built.
  gds_enumerate_qtree(interp, o, argv[2], area, flags, filtered ? filter : nullptr);
  return TCL_OK;
}

int dump(Tcl_Interp *interp, gds_qtree *o, int argc, const char **argv) {
  // Shares bits 1, 2 and 4 with enumerate and adds 0x80 for -graphics and 0x100 for -structnames.
  int flags = 1;
  double area[4] = {-kFar, -kFar, kFar, kFar};
  const char *area_text = nullptr;
  bool raw = false;
  for (int i = 2; i < argc; ++i) {
    const char *w = argv[i];
    if (!strncmp(w, "-ver", 4)) flags |= 2;
    else if (!strcmp(w, "-raw")) flags |= 4, raw = true;
    else if (!strcmp(w, "-graphics")) flags |= 0x80;
    else if (!strncmp(w, "-structnames", 6)) flags |= 0x100;
    else if (!strcmp(w, "-area")) {
      if (++i >= argc) return err("Missing argument to -area option.\n");
      area_text = argv[i];
    } else {
      return err("Unknown option:%s\n", w);
    }
  }
  // As in enumerate, this waits until the options are read, so that -raw counts wherever it
  // stands.
  if (area_text && !area_option(interp, area_text, raw, area, "incorrectly specified area for command %s dump.\n"))
    return TCL_ERROR;
  Tcl_ResetResult(interp);
  gds_dump_qtree(interp, o, area, flags);
  return TCL_OK;
}

int layers_of(Tcl_Interp *interp, gds_qtree *o, int argc, const char **argv) {
  bool present = false;
  int n = geometry_num_layers(o);
  for (int i = 2; i < argc; ++i) {
    // -number answers at once with the count, whatever other options come with it.
    if (!strcmp(argv[i], "-number")) {
      Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
      return TCL_OK;
    }
    if (!strcmp(argv[i], "-present")) present = true;
  }
  // Marks are indexed by layer id, so slot 0 is spare. They are filled and looked at only for
  // -present; otherwise each layer that has a name is listed.
  std::vector<int> marks(n + 1, 0);
  if (present) gds_layers_present(o, marks.data(), n);
  Tcl_ResetResult(interp);
  for (int i = 1; i <= n; ++i) {
    const char *name = _Yreadpar_id2layer(i, 0);
    if (name && (!present || marks[i])) Tcl_AppendElement(interp, name);
  }
  return TCL_OK;
}

// Shared by icgeometry, where o is null, and by the object commands, where it is theirs. Many
// subcommands are matched on their first letters only, so a new one must not begin with a prefix
// tested before it.
int dispatch(Tcl_Interp *interp, gds_qtree *o, int argc, const char **argv) {
  if (argc < 2 || !strcmp(argv[1], "-help")) return usage();
  const char *w = argv[1];
  // Guards the subcommands that work on an object. On plain icgeometry it prints the message and
  // yields false.
  auto needs = [&]() { return o || !err("Not a valid object database.\n"); };
  if (!strncmp(w, "bloa", 4)) return needs() ? bloat(interp, o, argc, argv) : TCL_ERROR;
  if (!strcmp(w, "bust")) return bust(interp, argc, argv);
  if (!strncmp(w, "enum", 4)) return needs() ? enumerate(interp, o, argc, argv) : TCL_ERROR;
  if (!strcmp(w, "find")) {
    if (!needs()) return TCL_ERROR;
    if (argc != 4 && argc != 5) return err("Not enough arguments to the %s find command\n", kRoutine);
    Tcl_ResetResult(interp);
    // 3 is the base bit 1 together with the verbose bit 2, as in enumerate.
    gds_find_qtree(interp, o, argv[2], argv[3], argc == 5 && !strncmp(argv[4], "-ver", 4) ? 3 : 1);
    return TCL_OK;
  }
  if (!strcmp(w, "dump")) return needs() ? dump(interp, o, argc, argv) : TCL_ERROR;
  if (!strncmp(w, "gds", 3)) return gds_object(interp, argc, argv);
  if (!strncmp(w, "laye", 4)) return needs() ? layers_of(interp, o, argc, argv) : TCL_ERROR;
  if (!strncmp(w, "merg", 4)) return needs() ? merge(interp, o, argc, argv) : TCL_ERROR;
  if (!strncmp(w, "mod", 3)) return model_object(interp, argc, argv);
  if (!strncmp(w, "rou", 3)) return routing_object(interp, argc, argv);
  if (!strncmp(w, "inter", 5)) {
    if (!needs()) return TCL_ERROR;
    const char *first = nullptr, *second = nullptr;
    int both = 0, flags = 1;
    // Options and layers may come in any order. The first plain word is the first layer, and a
    // later one replaces the second.
    for (int i = 2; i < argc; ++i) {
      if (!strcmp(argv[i], "-both")) both = 1;
      else if (!strncmp(argv[i], "-ver", 4)) flags |= 2;
      else if (!first) first = argv[i];
      else second = argv[i];
    }
    if (!second) return err("Not a valid object database.\n");
    Tcl_ResetResult(interp);
    gds_intersect_qtree(interp, o, first, second, both, flags);
    return TCL_OK;
  }
  if (!strcmp(w, "free")) {
    if (!needs()) return TCL_ERROR;
    // After this call o points to freed memory, so nothing below may use it.
    Tcl_DeleteCommand(interp, argv[0]);  // its delete procedure frees the object
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (!strcmp(w, "orient")) return orient(interp, argc, argv);
  if (!strcmp(w, "delete_gds")) {
    if (argc != 3) return err("Wrong # of options to %s delete_gds command.\n", kRoutine);
    gds_structure *s = gds_find_struct(argv[2]);
    if (!s) return err("Could not find structure name:%s\n", argv[2]);
    gds_free_struct(s);
    return TCL_OK;
  }
  return err("Unknown option to %s command.\n", kRoutine);
}

// Entry for the object commands; the client data is the object that new_object registered.
int object_cmd(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  return dispatch(interp, static_cast<gds_qtree *>(data), argc, argv);
}

}  // namespace

// Entry for icgeometry itself. With no object behind it, it can build objects and run the
// subcommands that need none.
int geometry_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  return dispatch(interp, nullptr, argc, argv);
}
