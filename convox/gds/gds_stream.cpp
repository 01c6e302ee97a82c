// GDS2 stream records: the real encoding, the record names and grammar
// tokens, one decoder of record data shared by the two readers (the token
// source over a mapped stream and the converter into the text form), and
// their error reports.  Every length is checked against the end of the data
// before it is read.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gds.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

const char *const kRecordNames[] = {
    "HEADER",   "BGNLIB",    "LIBNAME",  "UNITS",    "ENDLIB",   "BGNSTR",   "STRNAME",   "ENDSTR",
    "BOUNDARY", "PATH",      "SREF",     "AREF",     "TEXT",     "LAYER",    "DATATYPE",  "WIDTH",
    "XY",       "ENDEL",     "SNAME",    "COLROW",   "TEXTNODE", "NODE",     "TEXTTYPE",  "PRESENTATION",
    "SPACING",  "STRING",    "STRANS",   "MAG",      "ANGLE",    "UINTEGER", "USTRING",   "REFLIBS",
    "FONTS",    "PATHTYPE",  "GENERATIONS", "ATTRTABLE", "STYPTABLE", "STRTYPE", "ELFLAGS", "ELKEY",
    "LINKTYPE", "LINKKEYS",  "NODETYPE", "PROPATTR", "PROPVALUE", "BOX",     "BOXTYPE",   "PLEX",
    "BGNEXTN",  "ENDEXTN",   "TAPENUM",  "TAPECODE", "STRCLASS", "RESERVED", "FORMAT",    "MASK",
    "ENDMASKS"};
constexpr int kNamed = 57;

// Grammar token of each record: the names in alphabetical order from 260.
constexpr short kTokens[kNamed] = {281, 264, 283, 313, 275, 265, 304, 277, 266, 290, 300, 261, 309, 282, 270,
                                   315, 316, 273, 298, 269, 310, 288, 311, 293, 299, 303, 301, 286, 260, 312,
                                   314, 296, 278, 291, 280, 262, 306, 305, 271, 272, 285, 284, 289, 294, 295,
                                   267, 268, 292, 263, 274, 308, 307, 302, 297, 279, 287, 276};
constexpr int kFloat = 257, kInteger = 258, kString = 259, kPoints = 317, kWholeBoundary = 318;

enum Record {
  HEADER = 0, BGNLIB = 1, LIBNAME = 2, UNITS = 3, ENDLIB = 4, BGNSTR = 5, STRNAME = 6, ENDSTR = 7,
  BOUNDARY = 8, PATH = 9, SREF = 10, AREF = 11, TEXT = 12, LAYER = 13, DATATYPE = 14, WIDTH = 15, XY = 16,
  ENDEL = 17, SNAME = 18, COLROW = 19, TEXTTYPE = 22, PRESENTATION = 23, STRING = 25, STRANS = 26, MAG = 27,
  ANGLE = 28, REFLIBS = 31, FONTS = 32, PATHTYPE = 33, GENERATIONS = 34, PROPATTR = 43, PROPVALUE = 44,
  BGNEXTN = 48, ENDEXTN = 49,
};

unsigned read2(const unsigned char *p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
int read4(const unsigned char *p) {
  return static_cast<int>(static_cast<unsigned>(p[0]) << 24 | static_cast<unsigned>(p[1]) << 16 |
                          static_cast<unsigned>(p[2]) << 8 | p[3]);
}

bool supported(int record) {
  switch (record) {
    case HEADER: case BGNLIB: case LIBNAME: case UNITS: case ENDLIB: case BGNSTR: case STRNAME: case ENDSTR:
    case BOUNDARY: case PATH: case SREF: case AREF: case TEXT: case LAYER: case DATATYPE: case WIDTH: case XY:
    case ENDEL: case SNAME: case COLROW: case TEXTTYPE: case PRESENTATION: case STRING: case STRANS: case MAG:
    case ANGLE: case REFLIBS: case FONTS: case PATHTYPE: case GENERATIONS: case PROPATTR: case PROPVALUE:
    case BGNEXTN: case ENDEXTN:
      return true;
    default:
      return false;
  }
}

// Where the decoded values of a record go.
struct ValueSink {
  virtual void integer(int value) = 0;
  virtual void real(double value) = 0;
  virtual void text(const char *data, size_t length) = 0;
  // The points of an XY record (count of them, at least one), as pairs.
  virtual void points(const unsigned char *data, long count) {
    for (long k = 0; k < count; ++k) {
      integer(read4(data + 8 * k));
      integer(read4(data + 8 * k + 4));
    }
  }
  virtual ~ValueSink() = default;
};

void report_record_problem(const char *file, long record_number, int record, const char *what) {
  Ymessage_print2(YMSG_ERROR, "calmaReadError", "Error while reading cell \"%s\": %s",
                  gdS && gdS->current_structure ? gdS->current_structure->name : "unknown", what);
  Ymessage_print2(YMSG_PLAIN, nullptr, "  in %s at record %ld (%s)\n", file ? file : "the stream", record_number,
                  record >= 0 ? calmaRecordName(record) : "header");
}

// Decodes the data of one supported record into the sink.  False after an
// error message for a record whose data has the wrong size.
bool decode_record(int record, const unsigned char *data, long n, ValueSink &sink, long record_number) {
  switch (record) {
    case HEADER:
      if (n >= 2) {
        int version = static_cast<int>(read2(data));
        if (version > 599)
          Ymessage_print2(YMSG_PLAIN, "gdsread", "Library written using GDS-II Release %d.%d\n", version / 100,
                          version % 100);
        else
          Ymessage_print2(YMSG_PLAIN, "gdsread", "Library written using GDS-II Release %d.0\n", version);
        sink.integer(version);
      }
      return true;
    case BGNLIB: case BGNSTR:
      for (long at = 0; at + 2 <= n; at += 2) sink.integer(static_cast<int>(read2(data + at)));
      return true;
    case LIBNAME: case STRNAME: case SNAME: case STRING: case PROPVALUE: {
      if (n <= 0) {  // a record without data: an empty text
        sink.text("", 0);
        return true;
      }
      size_t length = strnlen(reinterpret_cast<const char *>(data), static_cast<size_t>(n));
      sink.text(reinterpret_cast<const char *>(data), length);
      return true;
    }
    case REFLIBS: case FONTS: {
      int names = record == REFLIBS ? 2 : 4;
      for (int k = 0; k < names && k * 44 < n; ++k) {
        long room = std::min<long>(44, n - k * 44);
        const char *name = reinterpret_cast<const char *>(data + k * 44);
        sink.text(name, strnlen(name, static_cast<size_t>(room)));
      }
      return true;
    }
    case LAYER: case DATATYPE: case WIDTH: case TEXTTYPE: case PRESENTATION: case STRANS: case PROPATTR:
      if (n == 2) sink.integer(static_cast<int>(read2(data)));
      else if (n == 4) sink.integer(read4(data));
      else {
        Ymessage_print2(YMSG_ERROR, "readgds", "Wrong record size:%s record:%ld\n", calmaRecordName(record),
                        record_number);
        return false;
      }
      return true;
    case XY: {
      long count = n / 8;
      sink.integer(static_cast<int>(count));
      if (count > 0) sink.points(data, count);
      return true;
    }
    case COLROW:
      for (long at = 0; at + 2 <= n && at < 4; at += 2) sink.integer(static_cast<int>(read2(data + at)));
      return true;
    case UNITS: case MAG: case ANGLE: {
      int reals = record == UNITS ? 2 : 1;
      for (int k = 0; k < reals; ++k)
        sink.real(8 * (k + 1) <= n ? calmaRealDecode(data + 8 * k) : 0.0);
      return true;
    }
    case PATHTYPE: case GENERATIONS:
      if (n >= 2) sink.integer(static_cast<int>(read2(data)));
      return true;
    case BGNEXTN: case ENDEXTN:
      if (n >= 4) sink.integer(read4(data));
      else if (n >= 2) sink.integer(static_cast<int>(read2(data)));
      return true;
    default:
      return true;  // ENDLIB and the element keywords carry no data
  }
}

// ---- the token source over a mapped stream

struct QueuedValue {
  int kind;  // 1 integer, 2 text, 4 real, 8 the points of an XY record
  int integer;  // also the number of points
  double number;
  char *text;
  const unsigned char *points;
};

struct ValueQueue : ValueSink {
  std::vector<QueuedValue> values;
  size_t next = 0;
  void integer(int value) override { values.push_back({1, value, 0, nullptr, nullptr}); }
  void real(double value) override { values.push_back({4, 0, value, nullptr, nullptr}); }
  // The points go to the grammar in one token: streams are mostly points.
  void points(const unsigned char *data, long count) override {
    values.push_back({8, static_cast<int>(count), 0, nullptr, data});
  }
  void text(const char *data, size_t length) override {
    char *copy = static_cast<char *>(Ymalloc_malloc(static_cast<long>(length) + 1));
    memcpy(copy, data, length);
    copy[length] = '\0';
    values.push_back({2, 0, 0, copy, nullptr});
  }
  void clear() {
    for (size_t k = next; k < values.size(); ++k) gds_free(values[k].text);
    values.clear();
    next = 0;
  }
};

ValueQueue *queueS = nullptr;

// A record of the given kind and data size at p, inside the data.
bool record_at(const unsigned char *p, const unsigned char *end, int record, long data) {
  return end - p >= 4 + data && read2(p) == 4 + data && p[2] == record;
}

// The records BOUNDARY LAYER DATATYPE XY ENDEL at p, with two-byte numbers,
// at least one point and no properties (the most of a stream), taken in one
// step: the layer, datatype and points go to the source, the point count
// to *count.  Only where an item may begin (after ENDEL or STRNAME, which
// the parser has taken), so the grammar never meets the whole boundary
// where the records one by one would have been an error.
bool whole_boundary(gds_stream_source *source, const unsigned char *p, int *count) {
  const unsigned char *end = source->end;
  const unsigned char *layer = p + 4, *datatype = layer + 6, *xy = datatype + 6;
  if (!record_at(p, end, BOUNDARY, 0) || !record_at(layer, end, LAYER, 2) || !record_at(datatype, end, DATATYPE, 2))
    return false;
  if (end - xy < 12 || xy[2] != XY) return false;
  long xy_length = read2(xy);
  const unsigned char *endel = xy + xy_length;
  if (xy_length < 12 || xy_length > end - xy || !record_at(endel, end, ENDEL, 0)) return false;
  source->records += 5;
  source->bytes += endel + 4 - p;
  source->pos = endel + 4;
  source->record = ENDEL;
  source->layer = static_cast<int>(read2(layer + 4));
  source->datatype = static_cast<int>(read2(datatype + 4));
  source->points = xy + 4;
  *count = static_cast<int>((xy_length - 4) / 8);
  return true;
}

// A stream read from its mapping gives the pages well behind the read back
// in steps: the file's cache keeps them, and the process holds no more than
// a step of a stream of any size.  A token's data lies within a record
// (below 64 KB) of the read.
void release_behind(gds_stream_source *source, const unsigned char *p) {
  constexpr long kStep = 16L << 20, kKept = 1L << 20;
  if (!source->released || p - source->released < kStep) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) - kKept) & ~(page - 1);
  auto *from = const_cast<unsigned char *>(source->released);
  if (madvise(from, to - reinterpret_cast<uintptr_t>(from), MADV_DONTNEED) == 0)
    source->released = reinterpret_cast<const unsigned char *>(to);
}

}  // namespace

double calmaRealDecode(const unsigned char bytes[8]) {
  long double mantissa = 0;
  for (int k = 7; k >= 1; --k) mantissa = (mantissa + bytes[k]) / 256.0L;
  int exponent = (bytes[0] & 0x7f) - 64;
  for (; exponent > 0; --exponent) mantissa *= 16;
  for (; exponent < 0; ++exponent) mantissa /= 16;
  return static_cast<double>((bytes[0] & 0x80) ? -mantissa : mantissa);
}

void CalmaOutReal(double value, unsigned char bytes[8]) {
  double m = std::fabs(value);
  int e = 0;
  if (m >= 1) {
    while (m >= 1) m *= 1.0 / 16, ++e;
  } else {
    while (m < 1.0 / 16) m *= 16, --e;
  }
  bytes[0] = static_cast<unsigned char>((e + 64) | (value < 0 ? 0x80 : 0));
  for (int k = 1; k <= 7; ++k) {
    double t = m * 256;
    int byte = static_cast<int>(t);
    bytes[k] = static_cast<unsigned char>(byte);
    m = t - byte;
  }
}

const char *calmaRecordName(int number) {
  if (number >= 0 && number < kNamed) return kRecordNames[number];
  static char buffer[16];
  snprintf(buffer, sizeof buffer, "%d", number);
  return buffer;
}

int gds_record_token(int record) { return record >= 0 && record < kNamed ? kTokens[record] : 0; }

int gds_fast_lex(gds_stream_source *source, int *integer, double *number, char **text) {
  if (queueS && queueS->next < queueS->values.size()) {
    QueuedValue &v = queueS->values[queueS->next++];
    switch (v.kind) {
      case 1: *integer = v.integer; return kInteger;
      case 4: *number = v.number; return kFloat;
      case 2: *text = v.text; v.text = nullptr; return kString;
      case 8: *integer = v.integer; source->points = v.points; return kPoints;
      default: return 0;
    }
  }
  if (queueS) queueS->clear();
  for (;;) {
    const unsigned char *p = source->pos;
    if (p >= source->end) return 0;
    release_behind(source, p);
    if (!queueS) queueS = new ValueQueue;
    long left = source->end - p;
    long number_of_record = source->records + 1;
    if (left < 4) {
      report_record_problem(source->file, number_of_record, -1, "Unexpected EOF.\n");
      source->pos = source->end;
      return 0;
    }
    long length = read2(p);
    int record = static_cast<signed char>(p[2]);
    if (length == 0 && p[2] == 0 && p[3] == 0) {  // the zero fill after ENDLIB
      source->pos = source->end;
      return 0;
    }
    if (length < 4) {
      report_record_problem(source->file, number_of_record, record, "Record length below 4.\n");
      source->pos = source->end;
      return 0;
    }
    if (length > left) {
      report_record_problem(source->file, number_of_record, record, "Unexpected EOF.\n");
      source->pos = source->end;
      return 0;
    }
    // Plain boundaries come in long runs: each is built as it is met, and
    // the grammar takes the run as one item.
    if (int count; record == BOUNDARY && (source->record == ENDEL || source->record == STRNAME) &&
                   whole_boundary(source, p, &count)) {
      int run = 0;
      do {
        gds_plain_boundary(source->layer, source->datatype, source->points, count);
        ++run;
      } while (whole_boundary(source, source->pos, &count));
      *integer = run;
      return kWholeBoundary;
    }
    source->records = number_of_record;
    source->bytes += length;
    source->pos = p + length;
    source->record = record;
    if (record < 0 || record > 59) return 0;
    if (!supported(record)) {
      Ymessage_print2(YMSG_WARNING, "gds_read", "Unsupported gds encountered:%s\n", calmaRecordName(record));
      continue;
    }
    decode_record(record, p + 4, length - 4, *queueS, source->records);
    if (record == ENDLIB)
      Ymessage_print2(YMSG_PLAIN, nullptr, "Gds records read:%ld bytes:%ld\n", source->records, source->bytes);
    return kTokens[record];
  }
}

void gds_fast_free() {
  if (!queueS) return;
  queueS->clear();
  delete queueS;
  queueS = nullptr;
}

// ---------------------------------------------------------------- the text form

namespace {

// Writes the values of a record as its line of the text form.
struct TextLine : ValueSink {
  FILE *out;
  int record = 0;
  int values = 0;
  int last_integer = 0;
  explicit TextLine(FILE *o) : out(o) {}
  void put(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    if (!out) return;
    va_list args;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
  }
  void integer(int value) override {
    last_integer = value;
    if (record == XY) {
      if (values == 0) put(" %d\n", value);
      else if (values % 2) put(" %d ", value);
      else put("%d\n", value);
    } else if (record == BGNLIB || record == BGNSTR) {
      put("%d ", value);
    } else {
      put(" %d", value);
    }
    ++values;
  }
  void real(double value) override {
    put(record == UNITS ? " %4.6e" : " %4.6f", value);
    ++values;
  }
  void text(const char *data, size_t length) override {
    std::string t(data, length);
    if (record == REFLIBS || record == FONTS) put("\n%s", t.c_str());
    else if (t.find(' ') != std::string::npos) put(" %c%s%c", '"', t.c_str(), '"');
    else put(" %s", t.c_str());
    ++values;
  }
};

bool read_bytes(FILE *in, unsigned char *buffer, size_t n) { return fread(buffer, 1, n, in) == n; }

}  // namespace

int CalmaReadFile(FILE *in, FILE *out) {
  long records = 0, bytes = 0;
  std::vector<unsigned char> data;
  TextLine line(out);
  for (;;) {
    unsigned char head[4];
    size_t got = fread(head, 1, 4, in);
    if (got < 4) {
      report_record_problem(nullptr, records + 1, -1, "Unexpected EOF.\n");
      return 1;
    }
    long length = read2(head);
    int record = static_cast<signed char>(head[2]);
    if (length < 4) {
      report_record_problem(nullptr, records + 1, record, "Record length below 4.\n");
      return 1;
    }
    ++records;
    bytes += length;
    data.resize(static_cast<size_t>(length - 4));
    if (!read_bytes(in, data.data(), data.size())) {
      report_record_problem(nullptr, records, record, "Unexpected EOF.\n");
      return 1;
    }
    if (record < 0 || record > 59 || !supported(record)) {
      Ymessage_print2(YMSG_WARNING, "gds_read", "Unsupported gds encountered:%s\n", calmaRecordName(record));
      continue;
    }
    line.record = record;
    line.values = 0;
    line.put("%s", record == BGNLIB || record == BGNSTR ? "" : calmaRecordName(record));
    if (record == BGNLIB || record == BGNSTR) line.put("%s ", calmaRecordName(record));
    int before = line.last_integer;
    if (!decode_record(record, data.data(), length - 4, line, records)) line.put(" %d", before);
    if (record != XY || line.values == 0) line.put("\n");
    if (record == XY && line.values == 1) {
      // a point count of zero wrote its own line end
    }
    if (record == ENDLIB) {
      Ymessage_print2(YMSG_PLAIN, nullptr, "Gds records read:%ld bytes:%ld\n", records, bytes);
      if (out && (fflush(out) != 0 || ferror(out))) return 1;
      return 0;
    }
  }
}

int gds_read_units(FILE *in, double *user_units, double *meters) {
  *user_units = -1.0;
  unsigned char bytes[16];
  if (!read_bytes(in, bytes, 16)) return 0;
  *user_units = calmaRealDecode(bytes);
  *meters = calmaRealDecode(bytes + 8);
  return 1;
}
