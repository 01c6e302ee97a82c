// Reading CIF into the GDS library.  Commands end with ";" wherever the
// lines break; comments "( ... )" nest and may span lines.  Numbers are
// hundredths of a micron, scaled inside a symbol by its DS a b; symbols are
// kept until a call places them, and every call is flattened into the one
// structure the read fills (named after the design, or "cif.default").
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "cif_magic.h"
#include "gds.h"
#include "yarray.h"
#include "rules.h"
#include "yscale.h"
#include "yfile.h"
#include "ymessage.h"

extern char *cktNameG;

long cif_place_limitG = 50000000;

namespace {

// A point (x, y) goes to (a x + c y + e, b x + d y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  void apply(double x, double y, double *ox, double *oy) const {
    *ox = a * x + c * y + e;
    *oy = b * x + d * y + f;
  }
  // This transform after the inner one.
  Affine after(const Affine &in) const {
    Affine r;
    r.a = a * in.a + c * in.b, r.c = a * in.c + c * in.d, r.e = a * in.e + c * in.f + e;
    r.b = b * in.a + d * in.b, r.d = b * in.c + d * in.d, r.f = b * in.e + d * in.f + f;
    return r;
  }
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
};

// std::round without the library's call (a box takes eight of them):
// halves away from zero; from 2^52 on every double is whole.  A zero may
// lose its sign, which no whole unit shows.
double round_away(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return v;
  double t = static_cast<double>(static_cast<long long>(v)), rest = v - t;
  return rest >= 0.5 ? t + 1 : rest <= -0.5 ? t - 1 : t;
}

enum { SHAPE_BOX, SHAPE_TEXT, SHAPE_POLYGON };

// What a text, a polygon or a box of unusual numbers holds beyond a box's
// whole numbers.
struct Extra {
  std::string text;
  std::vector<double> points;  // a polygon's x, y pairs; a turned box's direction
  double numbers[4] = {};      // a text's (x, y) or a wide box's numbers
};

// A shape of a symbol, in the symbol's own numbers.  Small, for a symbol
// may hold millions of boxes: a box of whole 32-bit numbers keeps them
// here, any other shape in its Extra.
struct Shape {
  int length, width, x, y;
  int extra;             // its Extra, else -1
  unsigned entry : 29;   // its layer, a place in the reader's entry table
  unsigned kind : 2;
  unsigned wide : 1;     // the numbers are the Extra's
};
static_assert(sizeof(Shape) == 24, "a stored box is kept small");

// Shapes in blocks of a fixed size: a vector that doubles would touch
// twice the memory, and blocks this large cost few allocations.  They come
// from the suite's heap, which asks for large pages.
struct ShapeList {
  static constexpr size_t kBlock = 4096;
  std::vector<std::vector<Shape, Yallocator<Shape>>> blocks;
  void push_back(const Shape &s) {
    if (blocks.empty() || blocks.back().size() == kBlock) blocks.emplace_back().reserve(kBlock);
    blocks.back().push_back(s);
  }
};

struct Call {
  long symbol;
  Affine place;  // in the calling symbol's own numbers
  int line;
};

struct Symbol {
  double scale = 1.0;  // DS a / b
  ShapeList shapes;
  std::vector<Extra> extras;
  std::vector<Call> calls;
  bool active = false;  // being placed: a call of it now is a cycle
};

constexpr int kLayerReports = 100;

struct CifReader {
  const char *file;
  const char *p, *end;
  int line = 1;
  bool reported = false;  // "problem reading" said
  std::unordered_map<long, Symbol> symbols;
  Symbol *defining = nullptr;
  long defining_number = 0;
  gds_layer_entry *outer_entry = nullptr;  // current at the DS
  std::unordered_map<std::string, gds_layer_entry *> layers;
  int layer_reports = 0;
  long placed = 0;
  bool over_limit = false;
  double units;  // internal units per hundredth of a micron
  std::vector<double> operands_;  // a box's numbers, kept from box to box
  std::vector<gds_layer_entry *> entry_table{nullptr};  // place 0: no layer
  gds_layer_entry *last_entry = nullptr;
  unsigned last_place = 0;

  template <class... A>
  void error(const char *routine, const char *format, A... args) {
    if (!reported) {
      reported = true;
      Ymessage_print2(YMSG_ERROR, "read_cif", "problem reading %s:\n", file);
    }
    if constexpr (sizeof...(args) == 0) Ymessage_print2(YMSG_ERROR, routine, "%s", format);
    else Ymessage_print2(YMSG_ERROR, routine, format, args...);
  }

  // ---- text

  // By tables: every character of the input is asked.
  static constexpr std::array<bool, 256> char_table(std::initializer_list<char> members) {
    std::array<bool, 256> t{};
    for (char c : members) t[static_cast<unsigned char>(c)] = true;
    return t;
  }
  static bool blank(char c) {
    static constexpr auto kBlank = char_table({' ', '\t', '\n', '\r', ','});
    return kBlank[static_cast<unsigned char>(c)];
  }
  // What ends a run of command text.
  static bool run_end(char c) {
    static constexpr auto kRunEnd = char_table({';', '(', '\n'});
    return kRunEnd[static_cast<unsigned char>(c)];
  }

  // Steps over a comment whose "(" p stands on, nested ones included.
  bool skip_comment() {
    int opened = line, depth = 0;
    for (; p < end; ++p) {
      if (*p == '\n') ++line;
      else if (*p == '(') ++depth;
      else if (*p == ')' && --depth == 0) {
        ++p;
        return true;
      }
    }
    error("read_cif", "Comment not closed at the end of the file; it opened on line:%d\n", opened);
    return false;
  }

  // The next command's text (without its ";") into text, its first line in
  // *at; false at the end of the input.
  bool next_command(std::string &text, int *at) {
    text.clear();
    for (;;) {
      while (p < end && (blank(*p) || *p == ';')) line += *p++ == '\n';
      if (p >= end) return false;
      if (*p != '(') break;
      if (!skip_comment()) return false;
    }
    *at = line;
    // The text of a user extension (a command led by a digit) is its own:
    // a "(" there opens no comment.
    bool extension = *p >= '0' && *p <= '9';
    while (p < end && *p != ';') {
      if (*p == '(' && !extension) {
        if (!skip_comment()) return false;
        text.push_back(' ');
        continue;
      }
      // The run up to the next ";", "(" or line end in one piece.
      const char *run = p;
      while (p < end && !run_end(*p)) ++p;
      if (p == run) line += *p == '\n', ++p;
      text.append(run, p);
    }
    if (p >= end) {
      // The end command needs no ";"; anything else was cut off.
      if (text[0] != 'E') error("read_cif", "Command not ended by \";\" at the end of the file, line:%d\n", *at);
      else return true;
      return false;
    }
    ++p;
    return true;
  }

  // The numbers of an operand text; false at a word that is no number.
  static bool numbers(const char *s, std::vector<double> &out, std::string *bad) {
    out.clear();
    while (*s) {
      while (blank(*s)) ++s;
      if (!*s) break;
      // Whole numbers, nearly all of them, without strtod.
      const char *q = s + (*s == '-' || *s == '+');
      long whole = 0;
      int digits = 0;
      for (; *q >= '0' && *q <= '9' && digits < 15; ++q, ++digits) whole = whole * 10 + (*q - '0');
      if (digits && (!*q || blank(*q))) {
        out.push_back(*s == '-' ? -static_cast<double>(whole) : static_cast<double>(whole));
        s = q;
        continue;
      }
      char *stop = nullptr;
      double v = strtod(s, &stop);
      if (stop == s || (*stop && !blank(*stop)) || !std::isfinite(v)) {
        const char *e = s;
        while (*e && !blank(*e)) ++e;
        bad->assign(s, e);
        return false;
      }
      out.push_back(v);
      s = stop;
    }
    return true;
  }

  // A symbol number: whole, not negative and of a size a long holds.
  static bool symbol_number(double v, long *number) {
    if (!(v >= 0 && v < 1e15) || v != std::floor(v)) return false;
    *number = static_cast<long>(v);
    return true;
  }

  static std::string first_word(const char *s) {
    while (blank(*s)) ++s;
    const char *e = s;
    while (*e && !blank(*e)) ++e;
    return std::string(s, e);
  }

  // ---- the GDS library

  void current_struct() {
    gds_library *lib = gds_init();
    if (lib->current_structure) return;
    const char *name = cktNameG && *cktNameG ? cktNameG : "cif.default";
    if (gds_find_struct(name)) name = "cif.default";
    gds_struct(gds_clone(name));
  }

  // The entry of a layer name: a technology layer, else one the CIF map
  // names; null after a message.
  gds_layer_entry *layer_entry(const std::string &name, int at) {
    if (auto found = layers.find(name); found != layers.end()) return found->second;
    int id = Yrules_exist() ? _Yreadpar_layer2id(name.c_str(), 0) : 0;
    if (id <= 0) id = cif2fhlayer(name.c_str());
    gds_layer_entry *entry = nullptr;
    if (id <= 0) {
      if (layer_reports++ < kLayerReports)
        error("cif_layer", "Layer %s has not been defined on line:%d.\n", name.c_str(), at);
      else if (layer_reports == kLayerReports + 1)
        error("cif_layer", "Further layers without a definition are not reported.\n");
      return nullptr;
    }
    const char *gds2 = Yreadpar_idlayer_gds2(id);
    int layer = 0, datatype = 0;
    if (!gds2 || !*gds2 || !parse_layer_datatype(gds2, &layer, &datatype)) {
      if (layer_reports++ < kLayerReports)
        error("cif_layer", "No gds info has be defined for layer %s on line:%d\n", name.c_str(), at);
      return nullptr;
    }
    gds_layer_entry *keep = gds_init()->current_entry;
    entry = gds_layertype(layer, datatype);
    gdS->current_entry = keep;
    layers.emplace(name, entry);
    return entry;
  }

  // ---- building

  // The place of a layer entry in the entry table, which stays small: the
  // entries a read meets are those of its layer names and the one current
  // before it.
  unsigned entry_place(gds_layer_entry *entry) {
    if (entry == last_entry) return last_place;
    auto found = std::find(entry_table.begin(), entry_table.end(), entry);
    if (found == entry_table.end()) found = entry_table.insert(found, entry);
    last_entry = entry;
    return last_place = static_cast<unsigned>(found - entry_table.begin());
  }

  // A boundary of the points (already whole units), closed by the caller;
  // its points are stored straight, as gds_pt would store them.
  static void boundary(const double *xs, const double *ys, int count) {
    gds_boundary();
    if (gds_element *e = gdS->current_element) {
      gds_element_points(e, count);
      for (int i = 0; i < count; ++i) e->points.x[i + 1] = gds_point_unit(xs[i]), e->points.y[i + 1] = gds_point_unit(ys[i]);
    }
    gds_end_obj();
  }

  // A boundary round the rectangle from (x1, y1) to (x2, y2): the points
  // (x1, y1) (x1, y2) (x2, y2) (x2, y1) and the first again.
  static void rectangle(double x1, double y1, double x2, double y2) {
    gds_boundary();
    if (gds_element *e = gdS->current_element) {
      int lx = gds_point_unit(x1), ly = gds_point_unit(y1), hx = gds_point_unit(x2), hy = gds_point_unit(y2);
      const int xs[6] = {0, lx, lx, hx, hx, lx}, ys[6] = {0, ly, hy, hy, ly, ly};
      if (!gds_keep_as_box(e, xs, ys, 5)) {  // one without area keeps its points
        gds_element_points(e, 5);
        std::copy(xs + 1, xs + 6, e->points.x + 1);
        std::copy(ys + 1, ys + 6, e->points.y + 1);
      }
    }
    gds_end_obj();
  }

  // A box of the numbers (length, width, centre x, y; times scale
  // hundredths of a micron), placed by the transform (in internal units).
  void build_box(gds_layer_entry *entry, const double v[4], const Extra *extra, double scale, const Affine &m) {
    if (!entry) {
      if (layer_reports++ < kLayerReports) error("cif_read_box", "Box before any layer command; not built.\n");
      return;
    }
    double f = units * scale;
    // The four operands in whole internal units, as a box at the origin.
    double length = round_away(v[0] * f), width = round_away(v[1] * f);
    double x = round_away(v[2] * f), y = round_away(v[3] * f);
    double xs[5], ys[5];
    bool turned = extra && extra->points.size() == 2;
    double lx, hx, ly, hy;  // the corners of a box whose sides run along x and y
    // A box along x only moved, as nearly every box is: the products of the
    // general case with these ones and zeros give the same numbers (but
    // for the sign of a zero), while they are finite.
    bool manhattan = !turned && m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1;
    if (manhattan) {
      double left = x + -length / 2 + m.e, right = x + length / 2 + m.e;
      double bottom = y + -width / 2 + m.f, top = y + width / 2 + m.f;
      lx = std::min(left, right), hx = std::max(left, right), ly = std::min(bottom, top), hy = std::max(bottom, top);
      manhattan = std::isfinite(lx) && std::isfinite(hx) && std::isfinite(ly) && std::isfinite(hy);
    }
    if (!manhattan) {
      double ux = 1, uy = 0;  // along x, as nearly every box runs
      if (turned) {
        double dx = extra->points[0], dy = extra->points[1], dl = std::hypot(dx, dy);
        ux = dl > 0 ? dx / dl : 1, uy = dl > 0 ? dy / dl : 0;
      }
      const double cx[4] = {-length / 2, -length / 2, length / 2, length / 2};
      const double cy[4] = {-width / 2, width / 2, width / 2, -width / 2};
      for (int i = 0; i < 4; ++i)
        m.apply(x + cx[i] * ux - cy[i] * uy, y + cx[i] * uy + cy[i] * ux, &xs[i], &ys[i]);
      manhattan = (std::fabs(xs[0] - xs[1]) < 1e-6 || std::fabs(ys[0] - ys[1]) < 1e-6) &&
                  (std::fabs(xs[1] - xs[2]) < 1e-6 || std::fabs(ys[1] - ys[2]) < 1e-6);
      if (manhattan) {
        lx = std::min({xs[0], xs[1], xs[2]}), hx = std::max({xs[0], xs[1], xs[2]});
        ly = std::min({ys[0], ys[1], ys[2]}), hy = std::max({ys[0], ys[1], ys[2]});
      } else {
        for (int i = 0; i < 4; ++i) xs[i] = round_away(xs[i]), ys[i] = round_away(ys[i]);
      }
    }
    gdS->current_entry = entry;
    if (manhattan) {
      // The corner is rounded, the size kept: (x1, y1) to (x1 + L, y1 + W).
      double x1 = round_away(lx), y1 = round_away(ly);
      rectangle(x1, y1, x1 + round_away(hx - lx), y1 + round_away(hy - ly));
      return;
    }
    xs[4] = xs[0], ys[4] = ys[0];
    boundary(xs, ys, 5);
  }

  void build_text(gds_layer_entry *entry, const double v[4], const Extra &extra, double scale, const Affine &m) {
    if (!entry) return;
    double x, y, f = units * scale;
    m.apply(round_away(v[2] * f), round_away(v[3] * f), &x, &y);
    gds_layer_entry *keep = gdS->current_entry;
    gdS->current_entry = entry;
    gds_text();
    gds_pt_count(1);
    gds_pt(round_away(x), round_away(y));
    gds_string(gds_clone(extra.text.c_str()));
    gds_end_obj();
    gdS->current_entry = keep;
  }

  void build_polygon(gds_layer_entry *entry, const Extra &extra, double scale, const Affine &m) {
    if (!entry) {
      if (layer_reports++ < kLayerReports) error("read_cif", "Polygon before any layer command; not built.\n");
      return;
    }
    double f = units * scale;
    const std::vector<double> &points = extra.points;
    size_t n = points.size() / 2;
    std::vector<double> xs(n + 1), ys(n + 1);
    for (size_t i = 0; i <= n; ++i) {
      double x, y;
      m.apply(round_away(points[2 * (i % n)] * f), round_away(points[2 * (i % n) + 1] * f), &x, &y);
      xs[i] = round_away(x), ys[i] = round_away(y);
    }
    gdS->current_entry = entry;
    boundary(xs.data(), ys.data(), static_cast<int>(n + 1));
  }

  void build(int kind, gds_layer_entry *entry, const double v[4], const Extra *extra, double scale, const Affine &m) {
    if (kind == SHAPE_BOX) build_box(entry, v, extra, scale, m);
    else if (kind == SHAPE_POLYGON) build_polygon(entry, *extra, scale, m);
    else build_text(entry, v, *extra, scale, m);
  }

  static bool whole32(double v) { return v >= -2147483648.0 && v <= 2147483647.0 && v == static_cast<int>(v); }

  // A shape of the symbol being defined, or placed at once at the top: its
  // numbers v (a text's point in v[2], v[3]) and what it holds beyond them
  // (none for a plain box).
  void add(int kind, gds_layer_entry *entry, const double v[4], Extra *extra) {
    if (!defining) {
      current_struct();
      build(kind, entry, v, extra, 1.0, Affine{});
      return;
    }
    Shape shape{};
    shape.kind = kind;
    shape.entry = entry_place(entry);
    shape.extra = -1;
    shape.wide = kind != SHAPE_BOX || !whole32(v[0]) || !whole32(v[1]) || !whole32(v[2]) || !whole32(v[3]);
    if (shape.wide || extra) {
      shape.extra = static_cast<int>(defining->extras.size());
      Extra &kept = defining->extras.emplace_back();
      if (extra) kept = std::move(*extra);
      std::copy(v, v + 4, kept.numbers);
    }
    if (!shape.wide)
      shape.length = static_cast<int>(v[0]), shape.width = static_cast<int>(v[1]), shape.x = static_cast<int>(v[2]),
      shape.y = static_cast<int>(v[3]);
    defining->shapes.push_back(shape);
  }

  bool count_placed(int at) {
    if (++placed <= cif_place_limitG) return true;
    if (!over_limit)
      error("read_cif", "Calls place more than %ld shapes and calls; the rest of the call on line:%d is not placed.\n",
            cif_place_limitG, at);
    over_limit = true;
    return false;
  }

  // A stored shape of the symbol placed by m.
  void build_stored(const Symbol &s, const Shape &shape, const Affine &m) {
    const Extra *extra = shape.extra >= 0 ? &s.extras[shape.extra] : nullptr;
    const double whole[4] = {static_cast<double>(shape.length), static_cast<double>(shape.width),
                             static_cast<double>(shape.x), static_cast<double>(shape.y)};
    build(shape.kind, entry_table[shape.entry], shape.wide ? extra->numbers : whole, extra, s.scale, m);
  }

  // A symbol placed by m (its own numbers, scaled, to internal units).
  void place(long number, const Affine &m, int at) {
    auto found = symbols.find(number);
    if (found == symbols.end()) {
      error("read_cif", "Symbol %ld is not defined; the call on line:%d is not placed.\n", number, at);
      return;
    }
    Symbol &s = found->second;
    if (s.active) {
      error("read_cif", "Symbol %ld calls itself; the call on line:%d is not placed.\n", number, at);
      return;
    }
    s.active = true;
    gds_layer_entry *keep = gdS->current_entry;
    bool full = false;
    for (const auto &block : s.shapes.blocks) {
      for (const Shape &shape : block) {
        if ((full = !count_placed(at))) break;
        build_stored(s, shape, m);
      }
      if (full) break;
    }
    // The calls' translations are in this symbol's numbers.
    for (size_t i = 0; i < s.calls.size() && !over_limit; ++i) {
      if (!count_placed(at)) break;
      Affine inner = s.calls[i].place;
      inner.e *= units * s.scale, inner.f *= units * s.scale;
      long callee = s.calls[i].symbol;
      place(callee, m.after(inner), at);
    }
    s.active = false;
    gdS->current_entry = keep;
  }

  // ---- commands

  void box(const char *operands, int at) {
    std::vector<double> &v = operands_;
    std::string bad;
    if (!numbers(operands, v, &bad)) {
      error("cif_read_box", "Bad number %s in box command on line:%d\n", bad.c_str(), at);
      return;
    }
    if (v.size() < 4) {
      error("cif_read_box", "Not enough argument for box command on line:%d\n", at);
      return;
    }
    if (v[0] < 0 || v[1] < 0) {
      error("cif_read_box", "Negative box size on line:%d\n", at);
      return;
    }
    // Most boxes run along x; only a turned one keeps its direction aside.
    if (v.size() >= 6 && (v[4] != 1 || v[5] != 0)) {
      Extra turn;
      turn.points = {v[4], v[5]};
      add(SHAPE_BOX, gdS->current_entry, v.data(), &turn);
      return;
    }
    add(SHAPE_BOX, gdS->current_entry, v.data(), nullptr);
  }

  // P x y {x y}: a polygon, closed by its first point.
  void polygon(const char *operands, int at) {
    Extra extra;
    std::vector<double> &points = extra.points;
    std::string bad;
    if (!numbers(operands, points, &bad)) {
      error("read_cif", "Bad number %s in polygon command on line:%d\n", bad.c_str(), at);
      return;
    }
    if (points.size() < 6 || points.size() % 2) {
      error("read_cif", "Not enough arguments for polygon command on line:%d\n", at);
      return;
    }
    if (points.size() / 2 >= 65535) {
      error("read_cif", "Polygon of more than 65534 points on line:%d; not built.\n", at);
      return;
    }
    const double none[4] = {};
    add(SHAPE_POLYGON, gds_init()->current_entry, none, &extra);
  }

  void layer(const char *operands, int at) {
    std::string name = first_word(operands);
    if (name.empty()) {
      error("cif_layer", "Not enough arguments to CIF layer command on line:%d\n", at);
      return;
    }
    if (!defining) current_struct();
    if (gds_layer_entry *entry = layer_entry(name, at)) gds_init()->current_entry = entry;
  }

  // 94 name x y [layer]: a text at the point.  The name may have blanks:
  // the point and the layer are read from the end.
  void node(const char *operands, int at) {
    std::vector<std::string> words;
    for (const char *s = operands; *s;) {
      while (blank(*s)) ++s;
      const char *e = s;
      while (*e && !blank(*e)) ++e;
      if (e > s) words.emplace_back(s, e);
      s = e;
    }
    auto number = [](const std::string &w, double *v) {
      char *stop = nullptr;
      *v = strtod(w.c_str(), &stop);
      return stop != w.c_str() && !*stop && std::isfinite(*v);
    };
    double x = 0, y = 0, last = 0;
    size_t n = words.size();
    std::string layer_name;
    if (n >= 4 && !number(words[n - 1], &last)) layer_name = words[--n];
    if (n < 3 || !number(words[n - 2], &x) || !number(words[n - 1], &y)) {
      error("read_cif", "Not enough arguments to node label command on line:%d\n", at);
      return;
    }
    std::string name = words[0];
    for (size_t i = 1; i + 2 < n; ++i) name += " " + words[i];
    gds_layer_entry *entry = layer_name.empty() ? gds_init()->current_entry : layer_entry(layer_name, at);
    Extra extra;
    extra.text = name;
    const double point[4] = {0, 0, x, y};
    add(SHAPE_TEXT, entry, point, &extra);
  }

  // The numbers of a DS or DD, the first a symbol number; false after the message.
  bool symbol_operands(const char *operands, const char *what, int at, std::vector<double> &v, long *number) {
    std::string bad;
    if (numbers(operands, v, &bad) && !v.empty() && symbol_number(v[0], number)) return true;
    error("read_cif", "Bad %s on line:%d\n", what, at);
    return false;
  }

  void define(const char *operands, int at) {
    std::vector<double> v;
    long number = 0;
    if (!symbol_operands(operands, "definition start", at, v, &number)) return;
    if (defining) {
      error("read_cif", "Definition inside the definition of symbol %ld on line:%d; it is read as part of it.\n",
            defining_number, at);
      return;
    }
    double scale = 1.0;
    if (v.size() >= 3) {
      if (!(v[1] > 0) || !(v[2] > 0)) {
        error("read_cif", "Bad scale of symbol %ld on line:%d\n", number, at);
        return;
      }
      scale = v[1] / v[2];
    }
    defining_number = number;
    Symbol &s = symbols[defining_number];
    s = Symbol{};
    s.scale = scale;
    defining = &s;
    outer_entry = gds_init()->current_entry;
  }

  void end_define(int at) {
    if (!defining) {
      error("read_cif", "DF without DS on line:%d\n", at);
      return;
    }
    defining = nullptr;
    gds_init()->current_entry = outer_entry;
  }

  void delete_definitions(const char *operands, int at) {
    std::vector<double> v;
    long from = 0;
    if (!symbol_operands(operands, "definition delete", at, v, &from)) return;
    if (defining) {
      error("read_cif", "DD inside a definition on line:%d\n", at);
      return;
    }
    // Every symbol numbered from the given one up goes.
    for (auto it = symbols.begin(); it != symbols.end();)
      it = it->first >= from ? symbols.erase(it) : std::next(it);
  }

  void call(const char *s, int at) {
    while (blank(*s)) ++s;
    char *stop = nullptr;
    long number = strtol(s, &stop, 10);
    if (stop == s) {
      error("read_cif", "Bad call on line:%d\n", at);
      return;
    }
    s = stop;
    Affine m;
    for (;;) {
      while (blank(*s)) ++s;
      if (!*s) break;
      char op = *s++;
      Affine step;
      if (op == 'M') {
        while (blank(*s)) ++s;
        if (*s == 'X') step.a = -1;
        else if (*s == 'Y') step.d = -1;
        else break;
        ++s;
      } else if (op == 'T' || op == 'R') {
        double v[2];
        int n = 0;
        for (; n < 2; ++n) {
          while (blank(*s)) ++s;
          v[n] = strtod(s, &stop);
          if (stop == s || !std::isfinite(v[n])) break;
          s = stop;
        }
        if (n < 2) {
          op = 0;
        } else if (op == 'T') {
          step.e = v[0], step.f = v[1];
        } else {
          double l = std::hypot(v[0], v[1]);
          if (!(l > 0)) op = 0;
          else step.a = v[0] / l, step.b = v[1] / l, step.c = -v[1] / l, step.d = v[0] / l;
        }
      } else {
        op = 0;
      }
      if (!op) {
        error("read_cif", "Bad transformation in call on line:%d\n", at);
        return;
      }
      m = step.after(m);
    }
    if (defining) {
      defining->calls.push_back({number, m, at});
      return;
    }
    current_struct();
    m.e *= units, m.f *= units;
    place(number, m, at);
  }

  // One command by its first character.
  bool command(const std::string &text, int at) {
    const char *t = text.c_str();
    switch (t[0]) {
      case 'B': box(t + 1, at); break;
      case 'L': layer(t + 1, at); break;
      case 'C': call(t + 1, at); break;
      case 'E': return false;
      case 'D': {
        const char *s = t + 1;
        while (blank(*s)) ++s;
        if (*s == 'S') define(s + 1, at);
        else if (*s == 'F') end_define(at);
        else if (*s == 'D') delete_definitions(s + 1, at);
        else error("read_cif", "Unknown command: %s\n", first_word(t).c_str());
        break;
      }
      case '9':
        if (t[1] == '4' && blank(t[2])) node(t + 2, at);
        else if (!blank(t[1]) && t[1]) error("read_cif", "Unsupported command: %s\n", first_word(t).c_str());
        break;  // "9 name": the symbol's name, which a flattened read has no use for
      case 'P': polygon(t + 1, at); break;
      case 'W': case 'R': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
      case '8':
        error("read_cif", "Unsupported command: %s\n", first_word(t).c_str());
        break;
      default: error("read_cif", "Unknown command: %s\n", first_word(t).c_str()); break;
    }
    return true;
  }
};

}  // namespace

int read_cif(const char *file) {
  YMMAP *map = Ymmap_open(file, "r", YFILE_REPORT);
  if (!map) return 1;
  gds_init();
  gds_extract_gds_layers_from_ic();
  CifReader reader;
  reader.file = file;
  reader.p = map->addr;
  reader.end = map->addr + map->length;
  reader.units = Yscale_get() * 0.01;
  std::string text;
  int at = 0;
  while (reader.next_command(text, &at))
    if (!reader.command(text, at)) break;
  if (reader.defining)
    reader.error("read_cif", "Definition of symbol %ld not ended by DF.\n", reader.defining_number);
  Ymmap_close(map);
  return 0;
}
