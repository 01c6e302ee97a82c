// CIF and Magic layouts of the translator.  CIF is read into the GDS
// library (one structure named after the design, calls flattened into it)
// and written by a set of primitives that the routing output uses; a Magic
// cell is read into a GDS structure of its own and then converted as a GDS2
// read is.  The foreign-format commands reach these through their worker
// table.
#pragma once
#include <cstdio>

// ---- CIF reading
// 1 when the file cannot be mapped, else 0; bad commands are reported with
// their line and passed over.
int read_cif(const char *file);
// Calls expand into boxes: a read stops expanding after this many placed
// shapes and calls (a file whose calls double at every level).
extern long cif_place_limitG;

// ---- CIF writing: the layer map
// Maps a design layer to a CIF layer name (iccif_define LAYER).
void cif_def_layer(const char *cif_layer, const char *layer);
// The CIF name of a design layer: the map's, else the technology's own name
// (with a warning for the first 100 such layers); null for ids above 63.
const char *fhlayer2cif(int id);
// The design layer a CIF layer name maps to, 0 when the map has none.
int cif2fhlayer(const char *cif_layer);

// ---- CIF writing: the primitives over one output stream
// Each answers 0, or 1 when there is no stream or the stream reports an error.
struct CifBox {
  long x1, y1, x2, y2;
};
struct CifPoint {
  long x, y;
};
struct CifTrap {
  long top_y, bottom_y, top_left_x, top_right_x, bottom_left_x, bottom_right_x;
};
enum { CIF_TRANSLATE = 0, CIF_MIRROR_X = 1, CIF_MIRROR_Y = 2, CIF_ROTATE = 3 };
struct CifTransform {
  int kind;  // CIF_TRANSLATE ... CIF_ROTATE
  long a, b;
};

int Cif_WriteStream(FILE *stream, const char *name);
// "DS n;", or "DS n a b;" when a/b is not 1; with a name "9 name;".
int Cif_WriteDefine(long symbol, const char *name, long a = 1, long b = 1);
int Cif_WriteEndDef();
int Cif_WriteDefDelete(long symbol);
int Cif_WriteEnd();
// The transforms of the list (of count entries) after the symbol.
int Cif_WriteCall(long symbol, int count, const CifTransform *transforms = nullptr);
int Cif_WriteBox(int layer, const CifBox &box);
int Cif_WriteRotatedBox(int layer, long length, long width, CifPoint centre, CifPoint direction);
int Cif_ManhattanQuad(const CifPoint quad[4], CifBox *box);
int Cif_WriteQuad(int layer, const CifPoint quad[4]);
int Cif_WriteWire(int layer, long width, int count, const CifPoint *points);
int Cif_WritePoly(int layer, int count, const CifPoint *points);
int Cif_WriteTrap(int layer, const CifTrap &trap);
int Cif_WriteFlash(int layer, long diameter, CifPoint centre);
int Cif_WriteNode(const char *name, CifPoint point, int layer);
int Cif_WriteComment(const char *text);
int Cif_WriteString(const char *text);
int Cif_WriteStartComment();
int Cif_WriteEndComment();
int Cif_WriteFlush();

// ---- Routing as CIF
// Flags: 2 take the area origin off, 8 add it, 4 the first area only.
// 0 written (or no routing to write), 1 the file could not be opened or
// written; a file that fails is removed.
int routing_write_cif(const char *path, int flags);

// ---- Magic layouts
// -1 the file could not be opened, 1 the lexer could not start or the file
// does not follow the grammar, else 0.  convert 0 leaves the cell in the
// GDS library for this read only.
int read_magic(const char *file, int convert);
