// The CIF writer's primitives over one output stream, and the map from
// design layers to CIF layer names that iccif_define fills.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cif_magic.h"
#include "rules.h"
#include "ymessage.h"

namespace {

// Formats CIF commands as text onto a FILE that the caller opens and closes. Cif_WriteStream puts
// that FILE into writerS and must come first: a command written without a stream reports an error
// and returns 1. Shapes pass through select_layer, which writes an "L" command only on a change of
// layer, so last_layer is state shared from one call to the next. It is reset with each new stream
// and at both ends of a symbol. Commands end in checked(), so a caller can OR their results and
// test once at the end.
struct CifWriter {
  FILE *stream = nullptr;
  std::string name = "stdout";
  int last_layer = -1;  // -1: the next shape writes its "L" command
};
CifWriter writerS;

// 64 slots by design layer id; created by the first definition.
constexpr int kMapSlots = 64;
// An empty slot means the layer has no CIF name, so mapping a layer to an empty name is the same
// as not mapping it.
std::string *layer_mapS = nullptr;
int undefined_warningsS = 0;

bool have_stream() {
  if (writerS.stream) return true;
  Ymessage_print2(YMSG_ERROR, nullptr, "Cif_WriteStream has not been called\n");
  return false;
}

// The stream's error mark stays set once a write has failed, so later calls report the failure
// too. Output is buffered: 0 here does not yet mean that the text has reached the file.
int checked() {
  if (!ferror(writerS.stream)) return 0;
  perror(writerS.name.c_str());
  Ymessage_print2(YMSG_ERROR, nullptr, "error writing to %s\n", writerS.name.c_str());
  return 1;
}

// Boxes on layers 3, 3 and 5 after a reset write two "L" commands, one before the first box and
// one before the third.
void select_layer(int layer) {
  if (layer == writerS.last_layer) return;
  const char *name = fhlayer2cif(layer);
  fprintf(writerS.stream, "L %s;\n", name ? name : "");
  writerS.last_layer = layer;
}

// " x y" per point, a line break before the 6th, 11th, ... point.
void write_points(int count, const CifPoint *points) {
  for (int i = 0; i < count; ++i) {
    if (i > 0 && i % 5 == 0) fputc('\n', writerS.stream);
    fprintf(writerS.stream, " %ld %ld", points[i].x, points[i].y);
  }
}

}  // namespace

// ---------------------------------------------------------------- layer map

void cif_def_layer(const char *cif_layer, const char *layer) {
  if (!layer_mapS) layer_mapS = new std::string[kMapSlots];
  // Without rules the id is 0 and fails the same range check as an unknown layer. Slot 0 therefore
  // stays empty, and ids 1 to 63 can be mapped.
  int id = Yrules_exist() ? Yreadpar_layer2id(layer) : 0;
  if (id < 1 || id >= kMapSlots) {
    Ymessage_print2(YMSG_ERROR, "cif_def_layer", "Layer out of bounds:%s\n", layer);
    return;
  }
  layer_mapS[id] = cif_layer;
}

// A name from the map points into its slot, so it holds only until that layer is defined again.
const char *fhlayer2cif(int id) {
  if (id >= kMapSlots || id < 0) return nullptr;
  if (layer_mapS && !layer_mapS[id].empty()) return layer_mapS[id].c_str();
  // A layer the map lacks (or no map) keeps its technology name.
  const char *name = Yrules_exist() ? _Yreadpar_id2layer(id, 0) : nullptr;
  // The limit counts lookups, not layers: one unmapped layer that is looked up again and again
  // uses it up.
  if (undefined_warningsS < 100) {
    ++undefined_warningsS;
    Ymessage_print2(YMSG_WARNING, "iclayer2cif", "Cif layer not defined.  Please use iccif_define to map layer.\n");
    Ymessage_print2(YMSG_WARNING, nullptr, "Using zorvex layer:%s\n\n", name ? name : "");
  }
  return name;
}

// The lowest id wins when several design layers share a CIF name. Only mapped names are found, not
// the technology names that fhlayer2cif falls back to; 0 means no match.
int cif2fhlayer(const char *cif_layer) {
  for (int id = 1; layer_mapS && id < kMapSlots; ++id)
    if (layer_mapS[id] == cif_layer) return id;
  return 0;
}

// ---------------------------------------------------------------- primitives

int Cif_WriteStream(FILE *stream, const char *name) {
  // The previous stream is neither flushed nor closed here. A null stream detaches the writer, and
  // the name serves error messages only.
  writerS.stream = stream;
  writerS.name = name ? name : "stdout";
  writerS.last_layer = -1;
  return 0;
}

int Cif_WriteDefine(long symbol, const char *name, long a, long b) {
  if (!have_stream()) return 1;
  // Equal numbers are a scale of one, CIF's default, and are left out: 1/1 gives "DS 1;" and 1/2
  // gives "DS 1 1 2;".
  if (a == b) fprintf(writerS.stream, "DS %ld;\n", symbol);
  else fprintf(writerS.stream, "DS %ld %ld %ld;\n", symbol, a, b);
  if (name) fprintf(writerS.stream, "9 %s;\n", name);
  writerS.last_layer = -1;
  return checked();
}

int Cif_WriteEndDef() {
  if (!have_stream()) return 1;
  fputs("DF;\n", writerS.stream);
  writerS.last_layer = -1;
  return checked();
}

int Cif_WriteDefDelete(long symbol) {
  if (!have_stream()) return 1;
  fprintf(writerS.stream, "DD %ld;\n", symbol);
  return checked();
}

int Cif_WriteEnd() {
  if (!have_stream()) return 1;
  fputs("E\n", writerS.stream);
  // Flushed before the check, so that an error in text still buffered shows in this result.
  fflush(writerS.stream);
  return checked();
}

int Cif_WriteCall(long symbol, int count, const CifTransform *transforms) {
  if (!have_stream()) return 1;
  // Without a list the call is placed where it stands.
  static const CifTransform kInPlace = {CIF_TRANSLATE, 0, 0};
  // Any positive count becomes one null move, so symbol 1 with count 1 gives "C 1 T 0 0;".
  if (!transforms) count = count > 0 ? 1 : 0, transforms = &kInPlace;
  fprintf(writerS.stream, "C %ld", symbol);
  for (int i = 0; i < count; ++i) {
    const CifTransform &t = transforms[i];
    switch (t.kind) {
      case CIF_TRANSLATE: fprintf(writerS.stream, " T %ld %ld", t.a, t.b); break;
      case CIF_MIRROR_X: fputs(" MX", writerS.stream); break;
      case CIF_MIRROR_Y: fputs(" MY", writerS.stream); break;
      default: fprintf(writerS.stream, " R %ld %ld", t.a, t.b); break;
    }
  }
  fputs(";\n", writerS.stream);
  return checked();
}

// Corners must come sorted, since the sides are plain differences. The box 0 0 to 4 2 becomes "B 4
// 2 2 1;", while 0 0 to 3 2 has its centre at 1.5 and becomes "P 0 0 0 2 3 2 3 0;".
int Cif_WriteBox(int layer, const CifBox &box) {
  if (!have_stream()) return 1;
  select_layer(layer);
  // An odd side leaves the centre off the grid: a polygon keeps it exact.
  if (((box.x1 + box.x2) & 1) || ((box.y1 + box.y2) & 1))
    fprintf(writerS.stream, "P %ld %ld %ld %ld %ld %ld %ld %ld;\n", box.x1, box.y1, box.x1, box.y2, box.x2, box.y2,
            box.x2, box.y1);
  else
    fprintf(writerS.stream, "B %ld %ld %ld %ld;\n", box.x2 - box.x1, box.y2 - box.y1, (box.x1 + box.x2) / 2,
            (box.y1 + box.y2) / 2);
  return checked();
}

int Cif_WriteRotatedBox(int layer, long length, long width, CifPoint centre, CifPoint direction) {
  if (!have_stream()) return 1;
  select_layer(layer);
  fprintf(writerS.stream, "B %ld %ld %ld %ld", length, width, centre.x, centre.y);
  if (direction.x != 0 || direction.y != 0) fprintf(writerS.stream, " %ld %ld", direction.x, direction.y);
  fputs(";\n", writerS.stream);
  return checked();
}

// The box is filled with the bounding box even when the answer is 0. Corners must follow the
// outline, in either direction and from any corner.
int Cif_ManhattanQuad(const CifPoint q[4], CifBox *box) {
  box->x1 = box->x2 = q[0].x;
  box->y1 = box->y2 = q[0].y;
  for (int i = 1; i < 4; ++i) {
    box->x1 = std::min(box->x1, q[i].x), box->x2 = std::max(box->x2, q[i].x);
    box->y1 = std::min(box->y1, q[i].y), box->y2 = std::max(box->y2, q[i].y);
  }
  bool horizontal_first = q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x;
  bool vertical_first = q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y;
  return horizontal_first || vertical_first;
}

int Cif_WriteQuad(int layer, const CifPoint quad[4]) {
  CifBox box;
  if (Cif_ManhattanQuad(quad, &box)) return Cif_WriteBox(layer, box);
  return Cif_WritePoly(layer, 4, quad);
}

int Cif_WriteWire(int layer, long width, int count, const CifPoint *points) {
  if (!have_stream()) return 1;
  select_layer(layer);
  fprintf(writerS.stream, "W %ld", width);
  write_points(count, points);
  fputs(";\n", writerS.stream);
  return checked();
}

int Cif_WritePoly(int layer, int count, const CifPoint *points) {
  if (!have_stream()) return 1;
  select_layer(layer);
  fputc('P', writerS.stream);
  write_points(count, points);
  fputs(";\n", writerS.stream);
  return checked();
}

int Cif_WriteTrap(int layer, const CifTrap &t) {
  CifPoint points[4];
  int n = 0;
  points[n++] = {t.bottom_left_x, t.bottom_y};
  // Corners that coincide are written once, so a trapezoid with a single bottom point becomes a
  // triangle of three points.
  if (t.bottom_right_x != t.bottom_left_x) points[n++] = {t.bottom_right_x, t.bottom_y};
  points[n++] = {t.top_right_x, t.top_y};
  if (t.top_left_x != t.top_right_x) points[n++] = {t.top_left_x, t.top_y};
  if (n <= 2) Ymessage_print2(YMSG_ERROR, nullptr, "Assertion failure in Cif_WriteTrap");
  return Cif_WritePoly(layer, n, points);
}

int Cif_WriteFlash(int layer, long diameter, CifPoint centre) {
  if (!have_stream()) return 1;
  select_layer(layer);
  fprintf(writerS.stream, "R %ld %ld %ld;\n", diameter, centre.x, centre.y);
  return checked();
}

// The layer name is part of this command, so no "L" is written and last_layer stays as it is.
int Cif_WriteNode(const char *name, CifPoint point, int layer) {
  if (!have_stream()) return 1;
  const char *cif = fhlayer2cif(layer);
  fprintf(writerS.stream, "94 %s %ld %ld %s;\n", name, point.x, point.y, cif ? cif : "");
  return checked();
}

int Cif_WriteComment(const char *text) {
  if (!have_stream()) return 1;
  fprintf(writerS.stream, "(%s);\n", text);
  return checked();
}

// The text goes out as it stands, so the caller supplies any semicolon, and an "L" command sent
// this way is unknown to last_layer.
int Cif_WriteString(const char *text) {
  if (!have_stream()) return 1;
  fprintf(writerS.stream, "%s\n", text);
  return checked();
}

int Cif_WriteStartComment() {
  if (!have_stream()) return 1;
  fputc('(', writerS.stream);
  return checked();
}

int Cif_WriteEndComment() {
  if (!have_stream()) return 1;
  fputs(");\n", writerS.stream);
  return checked();
}

// Having no stream is no error here, and the answer is 0 in either case; a failed flush shows at
// the next checked() call.
int Cif_WriteFlush() {
  if (writerS.stream) fflush(writerS.stream);
  return 0;
}
