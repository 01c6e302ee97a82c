// The GDS2 stream writer: record primitives, names made safe for the
// stream (and kept unique), the structures of the GDS library, the design
// with its placement and routing, and the structures of reference streams
// merged in.  Outputs are written under a temporary name and renamed only
// when complete, so a failed write leaves no half file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gds.h"
#include "gds_writer.h"
#include "rules.h"
#include "ydeck.h"
#include "yfile.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ysafefile.h"
#include "yscale.h"
#include "ystructure.h"

extern unsigned bmodeG;
extern unsigned umodeG;
// May be null. When set, the structure of this name is written from the library even if a
// reference stream defines it as well.
extern char *cktNameG;

namespace {

enum {
  HEADER = 0, BGNLIB = 1, LIBNAME = 2, UNITS = 3, ENDLIB = 4, BGNSTR = 5, STRNAME = 6, ENDSTR = 7, BOUNDARY = 8,
  PATH = 9, SREF = 10, AREF = 11, TEXT = 12, LAYER = 13, DATATYPE = 14, WIDTH = 15, XY = 16, ENDEL = 17,
  SNAME = 18, COLROW = 19, TEXTTYPE = 22, PRESENTATION = 23, STRING = 25, STRANS = 26, MAG = 27, ANGLE = 28,
  REFLIBS = 31, FONTS = 32, PATHTYPE = 33, GENERATIONS = 34, ATTRTABLE = 35, PROPATTR = 43, PROPVALUE = 44,
  BGNEXTN = 48, ENDEXTN = 49, FORMAT = 54, MASK = 55, ENDMASKS = 56,
};
enum { DT_NONE = 0, DT_FLAGS = 1, DT_I2 = 2, DT_I4 = 3, DT_REAL = 5, DT_ASCII = 6 };

// The fixed bytes of the default units.
constexpr unsigned char kUserUnits[8] = {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF};
constexpr unsigned char kMeters[8] = {0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x53};

// Names written during one write: each name of the library maps to one
// stream name, and two names never map to the same one.
struct NameMap {
  // From library name to stream name; the set below holds the stream names handed out, so that a
  // clash is found without searching the values.
  std::unordered_map<std::string, std::string> out;
  std::set<std::string> used;
  void clear() { out.clear(), used.clear(); }
};
NameMap namesS;

calma_property *property_tableS = nullptr;  // ordered by attribute

bool safe_char(unsigned char c) { return c == '$' || c == '_' || isalnum(c); }

// Replaces unsafe characters one for one, so the length changes only by the final cut: "a b#c"
// becomes "aXbXc". Bytes above 127 are replaced even where the locale counts them as letters. A
// maximum of SIZE_MAX means no cut.
std::string sanitised(const char *text, size_t maximum) {
  std::string s(text);
  for (char &c : s)
    if (!safe_char(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) c = 'X';
  if (s.size() > maximum) s.resize(maximum);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- records

// Records are encoded into a byte vector and handed to the file in pieces:
// most are a few bytes, and a call of the file's writer per record would
// cost more than its bytes.  The file forms below encode into one scratch
// vector and write it at once.
namespace {

// The vector's size is the room at hand and used is the part that holds data, so emptying it costs
// nothing and the memory serves again.
struct calma_bytes {
  std::vector<unsigned char> data;
  size_t used = 0;
  // Room for n more bytes at the end.
  unsigned char *room(size_t n) {
    // Growth at least doubles, with 4096 spare bytes beyond the need: a first request of 8 bytes
    // gives 4104. Growing may move the data, so a pointer from room is good only until the next
    // call.
    if (used + n > data.size()) data.resize(std::max(2 * data.size(), used + n + 4096));
    unsigned char *p = data.data() + used;
    used += n;
    return p;
  }
};

// Hands out the same vector each time, emptied. Bytes not yet passed to emit are lost at the next
// call, so no file form may be called while another is still encoding.
calma_bytes &scratch() {
  static calma_bytes bytes;
  bytes.used = 0;
  return bytes;
}

// A stream of a large library is made safe on disk at its close, which
// then waits for the disk to take all of it: its pages are sent on their
// way every few megabytes instead, while the rest is written.
void start_writeback(FILE *fp, size_t bytes) {
  constexpr size_t kStep = 32 << 20;
  static size_t pending = 0;
  pending += bytes;
  if (pending < kStep) return;
  int fd = fileno(fp);
  // The stream's own buffer has to be flushed first, or the kernel would not yet have the bytes to
  // write back. If that fails the end is -1 and the step is skipped; the error stays on the
  // stream.
  off_t end = fd >= 0 && fflush(fp) == 0 ? ftello(fp) : -1;
  // The step just written; those sent before are not waited for.
  if (end >= 0) sync_file_range(fd, std::max<off_t>(0, end - static_cast<off_t>(pending)), 0, SYNC_FILE_RANGE_WRITE);
  pending = 0;
}

// Writes the bytes gathered so far and empties the vector for further use. The write's result is
// not tested here: a failure sets the stream's error mark, which CalmaWriteEnd reads.
void emit(FILE *fp, calma_bytes &bytes) {
  if (!bytes.used) return;
  fwrite_unlocked(bytes.data.data(), 1, bytes.used, fp);
  start_writeback(fp, bytes.used);
  bytes.used = 0;
}

// The length field counts its own four header bytes and goes out high byte first, so two bytes of
// data give 00 06. It has 16 bits, which limits the data to 65531 bytes. Data may be null when the
// length is 0.
void put_record(calma_bytes &b, int record, int datatype, const void *data, size_t length) {
  unsigned char *p = b.room(length + 4);
  p[0] = static_cast<unsigned char>((length + 4) >> 8), p[1] = static_cast<unsigned char>(length + 4);
  p[2] = static_cast<unsigned char>(record), p[3] = static_cast<unsigned char>(datatype);
  if (length) memcpy(p + 4, data, length);
}

// Keeps the low 16 bits, which lets a flag word such as 0x8000 pass through an int unchanged. The
// datatype is a parameter because numbers and flag words share this form.
void put_i2(calma_bytes &b, int record, int value, int datatype) {
  unsigned char v[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  put_record(b, record, datatype, v, 2);
}

void put_be4(unsigned char *p, int value) {
  // Shifting the unsigned value gives the two's complement bytes for negative coordinates: -2
  // becomes FF FF FF FE.
  auto u = static_cast<unsigned>(value);
  p[0] = static_cast<unsigned char>(u >> 24), p[1] = static_cast<unsigned char>(u >> 16);
  p[2] = static_cast<unsigned char>(u >> 8), p[3] = static_cast<unsigned char>(u);
}

void put_i4(calma_bytes &b, int record, int value) {
  unsigned char v[4];
  put_be4(v, value);
  put_record(b, record, DT_I4, v, 4);
}

void put_real(calma_bytes &b, int record, double value) {
  unsigned char v[8];
  CalmaOutReal(value, v);
  put_record(b, record, DT_REAL, v, 8);
}

// An XY record of count points, coordinate half (0 x, 1 y) of point k
// given by point(k, half).
template <class Point>
void put_xy(calma_bytes &b, int count, Point point) {
  // Eight bytes a point and four of header, so the five points of a closed rectangle make 44. The
  // points are encoded straight into the vector, without a copy between.
  size_t length = static_cast<size_t>(count) * 8 + 4;
  unsigned char *p = b.room(length);
  p[0] = static_cast<unsigned char>(length >> 8), p[1] = static_cast<unsigned char>(length), p[2] = XY, p[3] = DT_I4;
  for (int k = 0; k < count; ++k) put_be4(p + 4 + 8 * k, point(k, 0)), put_be4(p + 8 + 8 * k, point(k, 1));
}

void put_xy(calma_bytes &b, const double *x, const double *y, int count) {
  put_xy(b, count, [&](int k, int half) { return gds_to_int(half ? y[k] : x[k]); });
}

// Encodes two times as six two-byte fields each, 24 bytes in all, in local time. The year goes out
// as tm_year holds it, counted from 1900, so 2001 is written as 101; the month is shifted to begin
// at 1.
void put_dates(calma_bytes &b, int record, time_t first, time_t second) {
  unsigned char v[24];
  for (int k = 0; k < 2; ++k) {
    struct tm parts = {};
    time_t t = k ? second : first;
    localtime_r(&t, &parts);
    int fields[6] = {parts.tm_year, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
    for (int f = 0; f < 6; ++f)
      v[12 * k + 2 * f] = static_cast<unsigned char>(fields[f] >> 8), v[12 * k + 2 * f + 1] = static_cast<unsigned char>(fields[f]);
  }
  put_record(b, record, DT_I2, v, 24);
}

// An empty or null text is reported but still gives a record without data, so the sequence of
// records stays whole. Labels and property values keep their characters; names are made safe.
void put_string(calma_bytes &b, int record, const char *text, int maximum) {
  size_t n = text ? strlen(text) : 0;
  if (n == 0) {
    Ymessage_print2(YMSG_ERROR, "CalmaOutStringRecord", "Null string.\n");
    put_record(b, record, DT_ASCII, nullptr, 0);
    return;
  }
  std::string data = (record == STRING || record == PROPVALUE) ? std::string(text) : sanitised(text, SIZE_MAX);
  // Records have an even length, so "ABC" is padded to four bytes. The cut comes after the padding
  // and keeps the length even as long as the maximum is even, as 32 and 512 are.
  if (data.size() % 2) data.push_back('\0');
  if (data.size() > static_cast<size_t>(maximum)) data.resize(static_cast<size_t>(maximum));
  put_record(b, record, DT_ASCII, data.data(), data.size());
}

}  // namespace

// The file forms encode one record into the scratch vector and write it at once, so they can be
// mixed freely with direct writes to the same file, unlike bytes still held in a vector of the
// caller's.
void calma_record(FILE *fp, int record, int datatype, const void *data, size_t length) {
  calma_bytes &b = scratch();
  put_record(b, record, datatype, data, length);
  emit(fp, b);
}

void calma_i2(FILE *fp, int record, int value, int datatype) {
  calma_bytes &b = scratch();
  put_i2(b, record, value, datatype);
  emit(fp, b);
}

void calma_i4(FILE *fp, int record, int value) {
  calma_bytes &b = scratch();
  put_i4(b, record, value);
  emit(fp, b);
}

void calma_dates(FILE *fp, int record, time_t first, time_t second) {
  calma_bytes &b = scratch();
  put_dates(b, record, first, second);
  emit(fp, b);
}

void CalmaOutStringRecord(int record, const char *text, FILE *fp, int maximum) {
  calma_bytes &b = scratch();
  put_string(b, record, text, maximum);
  emit(fp, b);
}

// The stream name of a structure: made safe, cut to 32 characters, and
// different from the stream name of every other structure of this write.
const char *calma_struct_name(const char *name) {
  // A name met before gets the same answer, which keeps an SNAME equal to the STRNAME it refers
  // to, whichever is written first.
  auto known = namesS.out.find(name);
  if (known != namesS.out.end()) return known->second.c_str();
  std::string s = sanitised(name, 32);
  if (namesS.used.count(s)) {
    std::string base = s;
    for (int n = 1; namesS.used.count(s); ++n) {
      std::string suffix = "_" + std::to_string(n);
      // The base gives way to the suffix so that the result stays within 32 characters: a full
      // 32-character base keeps 30 of them before "_1". If "a b" and "a#b" both come, the first is
      // aXb and the second aXb_1.
      s = base.substr(0, std::min(base.size(), 32 - suffix.size())) + suffix;
    }
    Ymessage_print2(YMSG_WARNING, "calma_struct_name", "Structure %s is written as %s: its name is taken.\n", name,
                    s.c_str());
  }
  namesS.used.insert(s);
  // The returned text belongs to the map. It stays valid while further names are added, since
  // rehashing does not move the entries, and ends with calma_names_reset.
  return namesS.out.emplace(name, s).first->second.c_str();
}

// Has to run before the first name of a write; otherwise names from the previous write would still
// count as taken.
void calma_names_reset() { namesS.clear(); }

static void put_name(calma_bytes &b, int record, const char *name) {
  // The name is already safe and short enough when put_string treats it again, so that second pass
  // changes nothing.
  put_string(b, record, calma_struct_name(name), 32);
}

// The library name, replaced by XXX<n> when it is not a legal stream name.
static std::string library_name(const char *name) {
  // Counts on over the life of the process, so a second renamed library gets XXX2 even in another
  // write.
  static int renamed = 0;
  size_t n = strlen(name);
  for (size_t k = 0; k < n; ++k) {
    if (!safe_char(static_cast<unsigned char>(name[k]))) {
      Ymessage_print2(YMSG_ERROR, "gdsname", "Bad name:%s Unacceptable character in name: ASCII # %d.", name,
                      static_cast<unsigned char>(name[k]));
      std::string fresh = "XXX" + std::to_string(++renamed);
      Ymessage_print2(YMSG_PLAIN, nullptr, "Renamed to %s\n\n", fresh.c_str());
      return fresh;
    }
  }
  // A name that is too long is replaced whole, not cut, unlike the structure names above.
  if (n > 32) {
    Ymessage_print2(YMSG_ERROR, "gdsname", "Bad name:%s Name at %d bits is too long.  GDS2 is only %d bits long.",
                    name, static_cast<int>(n), 32);
    std::string fresh = "XXX" + std::to_string(++renamed);
    Ymessage_print2(YMSG_PLAIN, nullptr, "Renamed to %s\n\n", fresh.c_str());
    return fresh;
  }
  return name;
}

// The one place that picks the user units: the header's own when positive, otherwise the
// library's. A null header is allowed. The UNITS record and the comparison with reference streams
// both rely on it, so they cannot disagree.
double calma_output_user_units(const gds_library *header) {
  if (header && header->user_units_per_dbunit > 0) return header->user_units_per_dbunit;
  return gds_init()->user_units;
}

void CalmaOutHeader(const char *library, gds_library *header, FILE *fp) {
  gds_library *lib = gds_init();
  int version = 3;
  // The version comes from the header if positive, then from its release, and is 3 if neither is
  // set.
  if (header) version = header->version > 0 ? header->version : header->release > 0 ? header->release : 3;
  calma_i2(fp, HEADER, version, DT_I2);
  time_t now = time(nullptr);
  if (header && header->library_modified > 0) calma_dates(fp, BGNLIB, header->library_modified, header->library_accessed);
  else calma_dates(fp, BGNLIB, now, now);
  CalmaOutStringRecord(LIBNAME, library_name(library).c_str(), fp, 32);
  if (header && header->generations > 0) calma_i2(fp, GENERATIONS, header->generations, DT_I2);
  // The units say what the coordinates are in: the user units the
  // coordinates are converted with, and the metres that go with them.
  double user = calma_output_user_units(header);
  unsigned char b[16];
  // Within the tolerance the fixed bytes are used, so the common unit gives the same eight bytes
  // whatever the last digits of the computed double are.
  if (std::fabs(user - 0.001) < 1e-12) memcpy(b, kUserUnits, 8);
  else CalmaOutReal(user, b);
  // Without metres of its own the header's user unit is taken as a micrometre: 0.001 user units
  // then give 1e-9 metres.
  double meters = header && header->meters_per_dbunit > 0 ? header->meters_per_dbunit : user * 1e-6;
  if (std::fabs(meters - 1e-9) < 1e-21) memcpy(b + 8, kMeters, 8);
  else CalmaOutReal(meters, b + 8);
  calma_record(fp, UNITS, DT_REAL, b, 16);
  (void)lib;
}

// Opens a structure with its dates and name; Calma_WriteEndStruct has to close it after the
// elements. A null structure is written with time 0 for both dates.
void Calma_WriteDefStruct(const char *name, gds_structure *structure, FILE *fp) {
  calma_bytes &b = scratch();
  put_dates(b, BGNSTR, structure ? structure->created : 0, structure ? structure->modified : 0);
  put_name(b, STRNAME, name);
  emit(fp, b);
}

void Calma_WriteEndStruct(FILE *fp) { calma_record(fp, ENDSTR, DT_NONE, nullptr, 0); }

int CalmaWriteEnd(FILE *fp) {
  calma_record(fp, ENDLIB, DT_NONE, nullptr, 0);
  // The error mark of a stream stays set, so this one test covers the earlier writes too. Bytes
  // still in the buffer have not been tried yet, which is why the close must be checked as well.
  return ferror(fp) ? 1 : 0;
}

static void put_property(calma_bytes &b, int attribute, const char *value) {
  put_i2(b, PROPATTR, attribute, DT_I2);
  // A null value falls back on the name known for the attribute. If there is none either,
  // put_string reports the empty text and the PROPVALUE record goes out without data, still paired
  // with its PROPATTR.
  const char *text = value ? value : gds_property_name(attribute);
  put_string(b, PROPVALUE, text ? text : "", 512);
}

// The properties of every write, then those given.
static void put_properties(calma_bytes &b, const calma_property *properties) {
  // The two lists are written one after the other without comparing them, so an attribute present
  // in both appears twice.
  for (const calma_property *p = property_tableS; p; p = p->next) put_property(b, p->attribute, p->text);
  for (const calma_property *p = properties; p; p = p->next) put_property(b, p->attribute, p->text);
}

// The part that SREF and AREF share, up to but not including COLROW and XY. Kind doubles as the
// record number. A magnification of 0 means none given, and 1 is left out as it changes nothing;
// MAG and ANGLE follow STRANS, which is always written.
static void put_reference_head(calma_bytes &b, int kind, const char *name, unsigned strans, double magnification,
                               double angle) {
  put_record(b, kind, DT_NONE, nullptr, 0);
  put_name(b, SNAME, name);
  put_i2(b, STRANS, static_cast<int>(strans), DT_FLAGS);
  if (magnification > 0 && magnification != 1.0) put_real(b, MAG, magnification);
  if (angle != 0) put_real(b, ANGLE, angle);
}

// The position is already in stream units. Its fraction is dropped towards zero, so 12.7 becomes
// 12 and -12.7 becomes -12.
void Calma_WriteRefStruct(const char *name, FILE *fp, int strans, double angle, double x, double y,
                          calma_property *properties) {
  calma_bytes &b = scratch();
  put_reference_head(b, SREF, name, static_cast<unsigned>(strans), 0, angle);
  double px = std::trunc(x), py = std::trunc(y);
  put_xy(b, &px, &py, 1);
  put_properties(b, properties);
  put_record(b, ENDEL, DT_NONE, nullptr, 0);
  emit(fp, b);
}

void _calma_write_rect(int layer, int datatype, double x1, double x2, double y1, double y2,
                       calma_property *properties, FILE *fp) {
  calma_bytes &b = scratch();
  put_record(b, BOUNDARY, DT_NONE, nullptr, 0);
  put_i2(b, LAYER, layer, DT_I2);
  put_i2(b, DATATYPE, datatype, DT_I2);
  // A boundary has to close on itself, so the first corner is repeated as the fifth point. Note
  // the order of the arguments: both x values come before the y values.
  double x[5] = {x1, x1, x2, x2, x1}, y[5] = {y1, y2, y2, y1, y1};
  for (int k = 0; k < 5; ++k) x[k] = std::trunc(x[k]), y[k] = std::trunc(y[k]);
  put_xy(b, x, y, 5);
  put_properties(b, properties);
  put_record(b, ENDEL, DT_NONE, nullptr, 0);
  emit(fp, b);
}

void calma_write_rect(int design_layer, double x1, double x2, double y1, double y2, calma_property *properties,
                      FILE *fp) {
  int layer = 0, datatype = 0;
  IC2GDS_layertype(design_layer, &layer, &datatype);
  _calma_write_rect(layer, datatype, x1, x2, y1, y2, properties, fp);
}

void calma_write_text(const char *text, int layer, int texttype, double x, double y, int font, double magnification,
                      int vertical, calma_property *properties, FILE *fp) {
  // A negative text type means the text is not to be written, and nothing reaches the file.
  if (texttype < 0) return;
  calma_bytes &b = scratch();
  put_record(b, TEXT, DT_NONE, nullptr, 0);
  put_i2(b, LAYER, layer, DT_I2);
  put_i2(b, TEXTTYPE, texttype, DT_I2);
  // Font and magnification are written only together. Callers pass -1 for both when no text rule
  // gives them, and the reader's defaults then apply.
  if (font >= 0 && magnification > 0) {
    put_i2(b, PRESENTATION, font, DT_FLAGS);
    put_i2(b, STRANS, 0, DT_FLAGS);
    put_real(b, MAG, magnification);
  }
  if (vertical) put_real(b, ANGLE, 90.0);
  double px = std::trunc(x), py = std::trunc(y);
  put_xy(b, &px, &py, 1);
  put_string(b, STRING, text, 512);
  put_properties(b, properties);
  put_record(b, ENDEL, DT_NONE, nullptr, 0);
  emit(fp, b);
}

void calma_write_label(const char *text, int design_layer, double x, double y, FILE *fp, int vertical,
                       int must_associate, calma_property *properties) {
  int layer = 0, datatype = 0, presentation = -1;
  double magnification = -1;
  IC2GDS_layertype(design_layer, &layer, &datatype);
  // Takes the mapped layer and datatype by pointer, along with the presentation and magnification
  // that start at -1. A label without an associated text layer is dropped only if must_associate
  // is set.
  int associated = gds_text_layer(&layer, &datatype, &presentation, &magnification, 1);
  if (associated || !must_associate)
    calma_write_text(text, layer, datatype, x, y, presentation, magnification, vertical, properties, fp);
}

// Finds the SREF position that puts the cell's point (fx, fy) on the matching corner of the placed
// box, given as x1, y1, x2, y2. For orientation 3, a half turn, with box 10, 20, 40, 60, offset
// (1, 2) and a scale of 1, the position is (41, 62). The turned point (-1, -2) then lands on (40,
// 60), the upper right corner.
void calma_placement_transform(int orientation, const double box[4], double fx, double fy, int *strans,
                               double *angle, double *x, double *y) {
  double x1 = box[0], y1 = box[1];
  double w = box[2] - box[0], h = box[3] - box[1];
  bool centre = (bmodeG & GDS_BMODE_CENTRE) != 0;
  double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
  auto s = [](double v) { return IC2GDS(v); };
  double bx = centre ? s(cx) : s(x1), by = centre ? s(cy) : s(y1);
  // In centre mode the base point is the middle of the box and the sizes are 0, so the same eight
  // formulas put (fx, fy) on the centre.
  double ww = centre ? 0 : s(w), hh = centre ? 0 : s(h);
  static const struct {
    int strans;
    double angle;
  } kTable[8] = {{0, 0}, {0x8000, 0}, {0x8000, 180}, {0, 180}, {0x8000, 270}, {0x8000, 90}, {0, 90}, {0, 270}};
  // Keeps the index within the table for any orientation value, negative ones included.
  int o = orientation & 7;
  *strans = kTable[o].strans;
  *angle = kTable[o].angle;
  switch (o) {
    case 0: *x = bx - s(fx), *y = by - s(fy); break;
    case 1: *x = bx - s(fx), *y = by + s(fy) + hh; break;
    case 2: *x = bx + s(fx) + ww, *y = by - s(fy); break;
    case 3: *x = bx + s(fx) + ww, *y = by + s(fy) + hh; break;
    // From here on the orientations are quarter turns, which exchange the axes: fy now moves x and
    // fx moves y. The width and height are those of the placed box, so they are not exchanged.
    case 4: *x = bx + s(fy) + ww, *y = by + s(fx) + hh; break;
    case 5: *x = bx - s(fy), *y = by - s(fx); break;
    case 6: *x = bx + s(fy) + ww, *y = by - s(fx); break;
    default: *x = bx - s(fy), *y = by + s(fx) + hh; break;
  }
}

void calma_write_placement(const char *name, const double box[4], double fx, double fy, int orientation, int centre,
                           FILE *fp) {
  unsigned before = bmodeG;
  // The transform reads the centre bit from the global mode, so the bit is forced for this one
  // call and the old mode put back before anything is written.
  bmodeG = centre ? bmodeG | GDS_BMODE_CENTRE : bmodeG & ~GDS_BMODE_CENTRE;
  int strans = 0;
  double angle = 0, x = 0, y = 0;
  calma_placement_transform(orientation, box, fx, fy, &strans, &angle, &x, &y);
  bmodeG = before;
  Calma_WriteRefStruct(name, fp, strans, angle, x, y, nullptr);
}

// Keeps the list sorted by attribute, with one entry for each. A null text removes the entry, and
// does nothing if there is none; any other text replaces or inserts. Walking by the address of the
// link lets the head be changed like any other place.
void Calma_AddWriteProperty(int attribute, const char *text) {
  calma_property **at = &property_tableS;
  while (*at && (*at)->attribute < attribute) at = &(*at)->next;
  bool present = *at && (*at)->attribute == attribute;
  if (!text) {
    if (present) {
      calma_property *gone = *at;
      *at = gone->next;
      gds_free(const_cast<char *>(gone->text));
      gds_free(gone);
    }
    return;
  }
  // The copy is made before the old text is freed, so the caller may even pass the text now in the
  // table. The list owns its copies.
  size_t n = strlen(text);
  char *copy = static_cast<char *>(Ymalloc_malloc(static_cast<long>(n) + 1));
  memcpy(copy, text, n + 1);
  if (present) {
    gds_free(const_cast<char *>((*at)->text));
    (*at)->text = copy;
    return;
  }
  auto *p = static_cast<calma_property *>(Ymalloc_malloc(sizeof(calma_property)));
  *p = {attribute, copy, *at};
  *at = p;
}

// ---------------------------------------------------------------- structures of the library

// An element's XY record.  Where a design unit is one stream unit (unit)
// the conversion gives every 32-bit value back (its error stays below
// 0.003), so the points are written as they are.
static void put_points(calma_bytes &b, const gds_element *e, bool unit) {
  // Element points are numbered from 1, hence k + 1 for the record's zero-based point.
  gds_points p(e);
  const int *x = p.x, *y = p.y;
  if (unit)
    put_xy(b, e->count, [x, y](int k, int half) { return half ? y[k + 1] : x[k + 1]; });
  else
    put_xy(b, e->count, [x, y](int k, int half) { return gds_to_int(std::trunc(IC2GDS(half ? y[k + 1] : x[k + 1]))); });
}

// Looks the name up once; a substitute is not itself looked up again. Without a table or an entry
// the name comes back unchanged.
const char *calma_substituted(const char *name, YHASH *substitutions) {
  if (!substitutions) return name;
  auto *to = static_cast<const char *>(Yhash_find(substitutions, name));
  return to ? to : name;
}

void calma_write_struct(gds_structure *s, FILE *fp, YHASH *substitutions) {
  static const char *const kRoutine = "calma_write_struct";
  constexpr size_t kPiece = 1 << 18;  // bytes handed to the file at a time
  gds_library *lib = gds_init();
  // True when the scale and the user units cancel, for example 1000 and 0.001; the points can then
  // skip the conversion.
  bool unit = std::fabs(Yscale_get() * lib->user_units - 1) <= 1e-12;
  Calma_WriteDefStruct(s->name, s, fp);
  // The elements gather here and not in the scratch vector, which the file forms empty at each
  // call.
  calma_bytes b;
  for (gds_element *e = s->first; e; e = e->next) {
    // Layer entries are numbered from 1. An index outside the table gives null, and the cases
    // below then skip the element before they have put any of its records.
    gds_layer_entry *entry = e->entry > 0 && e->entry <= lib->entry_count ? lib->entries[e->entry] : nullptr;
    switch (e->kind) {
      case GDS_BOUNDARY:
      case GDS_PATH:
        if (!entry) {
          if (e->kind == GDS_PATH)
            Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown layer for PATH.  Object ignored.\n");
          continue;
        }
        // The element kind is used directly as the record number, so the GDS kinds have to keep
        // the values of the records they stand for.
        put_record(b, e->kind, DT_NONE, nullptr, 0);
        put_i2(b, LAYER, entry->layer, DT_I2);
        put_i2(b, DATATYPE, entry->datatype, DT_I2);
        if (e->kind == GDS_PATH) {
          put_i2(b, PATHTYPE, e->flags & GDS_PATHTYPE_MASK, DT_I2);
          put_i4(b, WIDTH, gds_to_int(IC2GDS(e->width)));
          // The extensions of a path of type 4 are part of its shape.
          if (e->flags & GDS_BEGIN_EXTENSION) put_i4(b, BGNEXTN, gds_to_int(IC2GDS(e->points.x[0])));
          // Slot 0 of the point arrays is free because points start at 1: x[0] holds the extension
          // at the beginning and y[0] the one at the end. Both records come before XY.
          if (e->flags & GDS_END_EXTENSION) put_i4(b, ENDEXTN, gds_to_int(IC2GDS(e->points.y[0])));
        }
        put_points(b, e, unit);
        break;
      case GDS_SREF:
      case GDS_AREF: {
        gds_reference *r = e->reference;
        if (!r) {
          Ymessage_print2(YMSG_ERROR, kRoutine, e->kind == GDS_SREF ? "Could not find placement data for SREF.\n"
                                                                    : "Could not find placement data for AREF.\n");
          continue;
        }
        // The substituted name is written, the same one that order_structures follows, so the
        // reference and the structure written for it agree.
        put_reference_head(b, e->kind, calma_substituted(r->name, substitutions), r->strans, r->magnification,
                           r->angle);
        if (e->kind == GDS_AREF) {
          // Columns come first, then rows, each in two bytes: 3 columns by 258 rows give 00 03 01
          // 02.
          unsigned char v[4] = {static_cast<unsigned char>(r->columns >> 8), static_cast<unsigned char>(r->columns),
                                static_cast<unsigned char>(r->rows >> 8), static_cast<unsigned char>(r->rows)};
          put_record(b, COLROW, DT_I2, v, 4);
        }
        put_points(b, e, unit);
        break;
      }
      case GDS_TEXT: {
        if (!entry) {
          Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown layer for TEXT. Object ignored.\n");
          continue;
        }
        put_record(b, TEXT, DT_NONE, nullptr, 0);
        put_i2(b, LAYER, entry->layer, DT_I2);
        put_i2(b, TEXTTYPE, entry->datatype, DT_I2);
        // The datatype of the layer entry serves as the text type. These optional records must
        // stand between TEXTTYPE and XY.
        if (e->flags & GDS_HAS_TEXT_ATTRIBUTES) {
          const gds_text_attributes *a = e->attributes;
          if (a->presentation >= 0) put_i2(b, PRESENTATION, a->presentation, DT_FLAGS);
          put_i2(b, STRANS, a->strans, DT_FLAGS);
          if (a->magnification > 0) put_real(b, MAG, a->magnification);
          if (a->angle != 0) put_real(b, ANGLE, a->angle);
        }
        put_points(b, e, unit);
        const char *text = gds_element_string(e);
        put_string(b, STRING, text ? text : "", 512);
        break;
      }
      default:
        Ymessage_print2(YMSG_ERROR, kRoutine, "Unexpected object.\n");
        continue;
    }
    if (e->has_properties)
      for (const gds_property *p = gds_element_properties(e); p; p = p->next) put_property(b, p->attribute, p->value);
    put_record(b, ENDEL, DT_NONE, nullptr, 0);
    // Tested only after ENDEL, so a piece ends on a whole element and a structure of any length
    // needs little more than 256 KB here, besides its largest element.
    if (b.used >= kPiece) emit(fp, b);
  }
  // What is left has to go out first, since the ENDSTR record is written straight to the file.
  emit(fp, b);
  Calma_WriteEndStruct(fp);
}

// ---------------------------------------------------------------- reference streams

std::string calma_temporary(const char *stem, bool directory, const char *routine) {
  const char *base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + stem + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = -1;
  // Both calls replace the X characters in place, which needs a writable, terminated buffer in
  // place of the string. An empty result means failure, already reported.
  if (directory ? mkdtemp(buffer.data()) == nullptr : (fd = mkstemp(buffer.data())) < 0) {
    Ymessage_print2(YMSG_ERROR, routine, "Cannot create a temporary %s: %s\n", directory ? "directory" : "file",
                    strerror(errno));
    return "";
  }
  // Only the name is wanted: the empty file stays on disk, and the caller opens it again and
  // deletes it.
  if (fd >= 0) close(fd);
  return buffer.data();
}

// Bit 0x10 asks for conflicts between reference streams to be removed, which needs a directory for
// one file per structure. Without it nothing is created and the structures are copied straight
// through. False means the directory could not be made.
bool CalmaMerge::begin(int flags, const char *design) {
  remove_conflicts = (flags & 0x10) != 0;
  if (!remove_conflicts) return true;
  directory = calma_temporary("gds_temp_dir", true, "CalmaWrite");
  if (directory.empty()) return false;
  // Reserves the design's place at the front of the order. The empty path means no file yet, which
  // append passes over.
  if (design) order.emplace_back(design), files[design] = "";
  return true;
}

// A name met again gets the same path, so opening it for writing drops the earlier definition
// while its place in the order stays. The file name is a counter because structure names may hold
// characters that a path cannot.
std::string CalmaMerge::file_for(const std::string &name) {
  auto known = files.find(name);
  if (known != files.end() && !known->second.empty()) return known->second;
  std::string path = directory + "/" + std::to_string(++counter) + ".gds";
  if (known == files.end()) order.push_back(name);
  files[name] = path;
  return path;
}

// The files go before the directory, as rmdir needs it empty. A missing file is no error: its path
// is recorded before anyone opens it. An empty directory name means begin created nothing.
CalmaMerge::~CalmaMerge() {
  if (directory.empty()) return;
  for (auto &f : files)
    if (!f.second.empty() && unlink(f.second.c_str()) != 0 && errno != ENOENT)
      Ymessage_print2(YMSG_ERROR, "CalmaWrite", "problems deleting: %s\n", strerror(errno));
  if (rmdir(directory.c_str()) != 0)
    Ymessage_print2(YMSG_ERROR, "CalmaWrite", "problems deleting: %s\n", strerror(errno));
}

// A name without a file counts as success with nothing to copy; false means the file could not be
// opened. Failed writes are left to the error mark of the output.
bool CalmaMerge::append(FILE *out, const std::string &name) const {
  auto f = files.find(name);
  if (f == files.end() || f->second.empty()) return true;
  FILE *in = fopen(f->second.c_str(), "rb");
  if (!in) return false;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
  fclose(in);
  return true;
}

// Copies one reference stream: its structures straight into the output, or
// each into a temporary file of the merge (a later definition of a name
// replaces an earlier one).  A unit mismatch refuses the copy: its
// coordinates would be read in the wrong units.
int calma_rewrite_file(FILE *in, const char *name, FILE *out, CalmaMerge &merge, double user_units, double meters) {
  static const char *const kRoutine = "calma_rewrite_file";
  // The BGNSTR record is held back here until STRNAME says which file the structure belongs to.
  std::vector<unsigned char> data, held;
  FILE *target = nullptr;
  bool in_structure = false;
  int status = 0;
  for (;;) {
    unsigned char head[4];
    if (fread(head, 1, 4, in) != 4) break;
    unsigned length = static_cast<unsigned>(head[0]) << 8 | head[1];
    int record = static_cast<signed char>(head[2]);
    if (length < 4) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Bad record length %u in %s.\n", length, name);
      status = 1;
      break;
    }
    data.resize(length - 4);
    if (fread(data.data(), 1, data.size(), in) != data.size()) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unexpected EOF in %s.\n", name);
      status = 1;
      break;
    }
    switch (record) {
      // Records of the library as a whole are dropped, because the output has its own header and
      // its own end.
      case HEADER: case BGNLIB: case LIBNAME: case ENDLIB: case REFLIBS: case FONTS: case GENERATIONS:
      case ATTRTABLE: case FORMAT: case MASK: case ENDMASKS: case 57: case 58: case 59:
        continue;
      case UNITS: {
        // A value missing from a short record becomes -1, which cannot match positive units and so
        // refuses the stream.
        double u = data.size() >= 8 ? calmaRealDecode(data.data()) : -1;
        double m = data.size() >= 16 ? calmaRealDecode(data.data() + 8) : -1;
        // The tolerance is relative: against user units of 0.001 a difference of 1e-8 or more is a
        // mismatch.
        if (std::fabs(u - user_units) >= 1e-5 * std::fabs(user_units) ||
            std::fabs(m - meters) >= 1e-5 * std::fabs(meters)) {
          Ymessage_print2(YMSG_ERROR, kRoutine, "mismatch between unit definitions.\n");
          Ymessage_print2(YMSG_PLAIN, nullptr, " header user units:%4.3e meters per data unit:%4.3e\n", user_units,
                          meters);
          Ymessage_print2(YMSG_PLAIN, nullptr, " reference file %s user units:%4.3e meters per data unit:%4.3e\n",
                          name, u, m);
          Ymessage_print2(YMSG_PLAIN, nullptr,
                          "You should use the -metersPerDBUnit and -userUnitsPerDBUnit options to\n");
          Ymessage_print2(YMSG_PLAIN, nullptr, "set the header to the match the reference file's units.\n\n");
          return 1;
        }
        continue;
      }
      default:
        break;
    }
    if (!merge.remove_conflicts) {
      calma_record(out, record, head[3], data.data(), data.size());
      continue;
    }
    if (record == BGNSTR) {
      held.assign(head, head + 4);
      held.insert(held.end(), data.begin(), data.end());
      in_structure = true;
      continue;
    }
    if (!in_structure) continue;
    if (record == STRNAME) {
      // The name may be padded with a zero byte to an even length, so it is cut at the first one;
      // otherwise the padding would make it differ from the same name in the library.
      std::string structure(reinterpret_cast<const char *>(data.data()),
                            strnlen(reinterpret_cast<const char *>(data.data()), data.size()));
      merge.names_from_references.insert(structure);
      target = fopen(merge.file_for(structure).c_str(), "wb");
      if (target) {
        fwrite(held.data(), 1, held.size(), target);
        CalmaOutStringRecord(STRNAME, structure.c_str(), target, 32);
      }
      continue;
    }
    // ENDSTR is copied before the file is closed below, so the file holds one complete structure
    // from BGNSTR to ENDSTR.
    if (target) calma_record(target, record, head[3], data.data(), data.size());
    if (record == ENDSTR) {
      if (target) fclose(target);
      target = nullptr;
      in_structure = false;
    }
  }
  if (target) fclose(target);
  return status;
}

// Copies every reference stream; 1 after a failure that refuses the write.
int calma_copy_references(YDECK *references, const char *assemble, FILE *out, CalmaMerge &merge, double user_units,
                          double meters, const char *routine) {
  if (!references) return 0;
  for (YCARD *c = references->top; c != Ydeck_sentinel(); c = c->down) {
    auto *name = static_cast<const char *>(c->data);
    // The names are taken relative to the assemble directory when there is one. A stream that
    // cannot be opened is reported and passed over, while one that fails in the copy stops the
    // whole write.
    std::string path = assemble ? std::string(assemble) + "/" + name : name;
    FILE *in = fopen(path.c_str(), "rb");
    if (!in) {
      Ymessage_print2(YMSG_ERROR, routine, "Could not open:%s.  Ignored.\n", name);
      continue;
    }
    int status = calma_rewrite_file(in, name, out, merge, user_units, meters);
    fclose(in);
    if (status) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- the library

namespace {

// The structures in reference order: each after every structure it
// references.  Names referenced but not held are reported once.
void order_structures(gds_structure *s, YHASH *substitutions, std::set<gds_structure *> &seen,
                      std::set<gds_structure *> &path, std::vector<gds_structure *> &order,
                      std::set<std::string> &missing, YHASH *no_defs) {
  // Goes depth first and appends a structure after its children: if A places B and C, and B places
  // C, the order is C, B, A. The seen set keeps a structure placed many times from being listed
  // again.
  if (seen.count(s)) return;
  seen.insert(s);
  path.insert(s);
  for (gds_element *e = s->first; e; e = e->next) {
    if ((e->kind != GDS_SREF && e->kind != GDS_AREF) || !e->reference) continue;
    const char *name = calma_substituted(e->reference->name, substitutions);
    // Names in no_defs are meant to be left undefined in the output, so they are neither followed
    // nor reported as missing.
    if (no_defs && Yhash_find(no_defs, name)) continue;
    gds_structure *child = gds_find_struct(name);
    if (!child) {
      if (missing.insert(name).second)
        Ymessage_print2(YMSG_ERROR, "calma_write_top_struct", "Could not find structure:%s\n", name);
      continue;
    }
    if (path.count(child)) continue;  // a cycle: the structure is written once
    order_structures(child, substitutions, seen, path, order, missing, no_defs);
  }
  path.erase(s);
  order.push_back(s);
}

}  // namespace

int calma_write_top_struct(const char *top, const char *library, const char *file, int flags, YDECK *references,
                           YHASH *no_defs, YHASH *substitutions) {
  static const char *const kRoutine = "calma_write_top_struct";
  gds_library *lib = gds_init();
  // The unit test in calma_write_struct reads user_units, so it has to agree with the value that
  // goes into the UNITS record.
  if (lib->user_units_per_dbunit > 0) lib->user_units = lib->user_units_per_dbunit;
  std::vector<gds_structure *> order;
  std::set<gds_structure *> seen, path;
  std::set<std::string> missing;
  if (top) {
    gds_structure *s = gds_find_struct(top);
    if (!s) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find structure:%s\n", top);
      return 1;
    }
    order_structures(s, substitutions, seen, path, order, missing, no_defs);
  } else {
    if (!lib->structures || Yrbtree_size(lib->structures) == 0) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "No structures defined\n");
      return 1;
    }
    for (void *s = Yrbtree_enumerate(lib->structures, 1); s; s = Yrbtree_enumerate(lib->structures, 0))
      order.push_back(static_cast<gds_structure *>(s));
    std::vector<gds_structure *> all;
    // The enumerated list moves to all and leaves order empty, to be filled again with children
    // before parents. The names come sorted from the tree, which says nothing about who references
    // whom.
    all.swap(order);
    for (gds_structure *s : all) order_structures(s, substitutions, seen, path, order, missing, no_defs);
  }
  // Opened only after the structures are known, so an unknown top or an empty library fails before
  // the output is touched.
  YSAFEFILE out;
  FILE *fp = Ysafe_open(out, file, kRoutine);
  if (!fp) return 1;
  calma_names_reset();
  CalmaOutHeader(library, lib, fp);
  // The same fallbacks as in CalmaOutHeader, so reference streams are compared with the units
  // actually written.
  double user = calma_output_user_units(lib);
  double meters = lib->meters_per_dbunit > 0 ? lib->meters_per_dbunit : user * 1e-6;
  CalmaMerge merge;
  if (references && !merge.begin(flags, nullptr)) return 1;
  if (calma_copy_references(references, nullptr, fp, merge, user, meters, kRoutine)) return 1;
  // The order has entries only when conflicts are being removed; otherwise the reference
  // structures are already in the output by now.
  for (const std::string &name : merge.order) {
    if ((top && name == top) || (no_defs && Yhash_find(no_defs, name.c_str())) || (cktNameG && name == cktNameG))
      continue;
    merge.append(fp, name);
  }
  for (gds_structure *s : order) {
    // A definition from a reference stream stands in for the library's own, which is skipped so
    // that the name is defined once; cktNameG is the exception.
    if (merge.names_from_references.count(s->name) && !(cktNameG && !strcmp(s->name, cktNameG))) continue;
    calma_write_struct(s, fp, substitutions);
  }
  if (CalmaWriteEnd(fp)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not write %s: %s\n", file, strerror(errno));
    return 1;
  }
  // The close has its own status, which becomes the result, since the last buffered bytes can
  // still fail there.
  return Ysafe_close(out, kRoutine);
}
