// Reading one library into the GDS library: the token source of the
// grammar (the mapped stream, or the text form through the table-driven
// lexer), its error report and the read itself.
#include <sys/stat.h>

#include <cstring>

#include "gds.h"
#include "gds_parse.h"
#include "gds_reader.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ylex.h"
#include "ymalloc.h"
#include "ymessage.h"

int GDS_yyparse(gds_reader *reader);

// The stream's token numbers are the grammar's.
static_assert(FLOAT == 257 && INTEGER == 258 && STRING == 259 && ANGLE == 260 && AREF == 261 && HEADER == 281 &&
              LAYER == 282 && STRINGGDS == 303 && WIDTH == 315 && XY == 316 &&
              XYPOINTS == 317 && WHOLEBOUNDARY == 318);

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;

// The reserved words of the text form: the record names ("STRING" for the
// STRING record), the number classes and the comma.
YRESERVED reservedS[] = {
    {",", 44, kOn},
    {"ANGLE", ANGLE, kOn}, {"AREF", AREF, kOn}, {"ATTRTABLE", ATTRTABLE, kOn}, {"BGNEXTN", BGNEXTN, kOn},
    {"BGNLIB", BGNLIB, kOn}, {"BGNSTR", BGNSTR, kOn}, {"BOUNDARY", BOUNDARY, kOn}, {"BOX", BOX, kOn},
    {"BOXTYPE", BOXTYPE, kOn}, {"COLROW", COLROW, kOn}, {"DATATYPE", DATATYPE, kOn}, {"ELFLAGS", ELFLAGS, kOn},
    {"ELKEY", ELKEY, kOn}, {"ENDEL", ENDEL, kOn}, {"ENDEXTN", ENDEXTN, kOn}, {"ENDLIB", ENDLIB, kOn},
    {"ENDMASKS", ENDMASKS, kOn}, {"ENDSTR", ENDSTR, kOn}, {"FLOAT", FLOAT, 0}, {"FONTS", FONTS, kOn},
    {"FORMAT", FORMAT, kOn}, {"GENERATIONS", GENERATIONS, kOn}, {"HEADER", HEADER, kOn},
    {"INTEGER", INTEGER, 0}, {"LAYER", LAYER, kOn}, {"LIBNAME", LIBNAME, kOn}, {"LINKKEYS", LINKKEYS, kOn},
    {"LINKTYPE", LINKTYPE, kOn}, {"MAG", MAG, kOn}, {"MASK", MASK, kOn}, {"NODE", NODE, kOn},
    {"NODETYPE", NODETYPE, kOn}, {"PATH", PATH, kOn}, {"PATHTYPE", PATHTYPE, kOn}, {"PLEX", PLEX, kOn},
    {"PRESENTATION", PRESENTATION, kOn}, {"PROPATTR", PROPATTR, kOn}, {"PROPVALUE", PROPVALUE, kOn},
    {"REFLIBS", REFLIBS, kOn}, {"RESERVED", RESERVED, kOn}, {"SNAME", SNAME, kOn}, {"SPACING", SPACING, kOn},
    {"SREF", SREF, kOn}, {"STRANS", STRANS, kOn}, {"STRCLASS", STRCLASS, kOn}, {"STRING", STRINGGDS, kOn},
    {"STRNAME", STRNAME, kOn}, {"STRTYPE", STRTYPE, kOn}, {"STYPTABLE", STYPTABLE, kOn},
    {"TAPECODE", TAPECODE, kOn}, {"TAPENUM", TAPENUM, kOn}, {"TEXT", TEXT, kOn}, {"TEXTNODE", TEXTNODE, kOn},
    {"TEXTTYPE", TEXTTYPE, kOn}, {"UINTEGER", UINTEGER, kOn}, {"UNITS", UNITS, kOn}, {"USTRING", USTRING, kOn},
    {"WIDTH", WIDTH, kOn}, {"XY", XY, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];
static_assert(kReserved == 60);

// Double-quoted texts, "#" comment lines and "/* */" comments.
constexpr int kStyle = YLEX_DQUOTES | YLEX_HASH_LINES | YLEX_C_COMMENTS;

YLEXVALUE lex_valueS;
gds_reader *activeS = nullptr;

// How many of the following words a record's keyword makes texts.
int texts_after(int token) {
  switch (token) {
    case LIBNAME: case STRNAME: case PRESENTATION: case STRINGGDS: case SNAME: return 1;
    case REFLIBS: return 2;
    case FONTS: return 4;
    default: return 0;
  }
}

// A text of the text form: the double quotes around a text with blanks are
// the form's, not the text's.
char *unquoted(const char *text) {
  size_t n = strlen(text);
  if (n < 2 || text[0] != '"' || text[n - 1] != '"') return gds_clone(text);
  char *copy = static_cast<char *>(Ymalloc_malloc(static_cast<long>(n) - 1));
  memcpy(copy, text + 1, n - 2);
  copy[n - 2] = '\0';
  return copy;
}

}  // namespace

void gds_reader_name(gds_reader *reader, const char *name) {
  gds_free(reader->name);
  reader->name = gds_clone(name);
}

int GDS_yylex(gds_reader *reader) {
  int token;
  if (reader->binary) {
    char *text = nullptr;
    token = gds_fast_lex(&reader->source, &GDS_yylval.integer, &GDS_yylval.number, &text);
    if (token == STRING) GDS_yylval.text = text;
  } else {
    token = Ylex_yylex(reader->lexer);
    if (token == INTEGER) GDS_yylval.integer = lex_valueS.integer;
    else if (token == FLOAT) GDS_yylval.number = lex_valueS.number;
    else if (token == STRING) GDS_yylval.text = unquoted(lex_valueS.text ? lex_valueS.text : "");
    if (int n = texts_after(token)) Ylex_genstring(reader->lexer, n);
  }
  return token < 0 ? 0 : token;
}

void GDS_yyerror(gds_reader *reader, const char *text) {
  const char *routine = reader->binary ? "gds_read" : "gds_read_ascii";
  if (reader->binary) {
    // A stream has no lines: its record number stands for one.
    Ygrammar_report(routine, reader->path, static_cast<int>(reader->source.records),
                    reader->source.record >= 0 ? calmaRecordName(reader->source.record) : "", text, 1);
  } else {
    Ygrammar_report(routine, reader->path, reader->lexer->line_number, yytext, text, 1);
  }
}

int gds_line() {
  if (!activeS) return 0;
  return activeS->binary ? static_cast<int>(activeS->source.records) : activeS->lexer->line_number;
}

void gds_xtract_placement(const char *cell) {
  gds_library *lib = gds_init();
  gds_free(lib->selected_cell);
  lib->selected_cell = cell ? gds_clone(cell) : nullptr;
}

int gds_read_ascii(const char *path, const char *cell, int binary) {
  const char *routine = binary ? "gds_read" : "gds_read_ascii";
  gds_reader reader;
  reader.binary = binary;
  reader.path = path;
  YMMAP *map = nullptr;
  FILE *fp = nullptr;
  if (binary) {
    struct stat st;
    if (stat(path, &st) == 0 && st.st_size < 1) {
      Ymessage_print2(YMSG_PLAIN, routine, "Zero length file:%s\n", path);
      return -1;
    }
    map = Ymmap_open(path, "r", YFILE_REPORT);
    if (!map) return -1;
    if (map->length < 1) {
      Ymessage_print2(YMSG_PLAIN, routine, "Zero length file:%s\n", path);
      Ymmap_close(map);
      return -1;
    }
    reader.source.start = reader.source.pos = reader.source.released =
        reinterpret_cast<const unsigned char *>(map->addr);
    reader.source.end = reader.source.start + map->length;
    reader.source.file = path;
  } else {
    fp = Yfile_open(path, "Zr", YFILE_REPORT);
    if (!fp) return -1;
    int c = fgetc(fp);
    if (c == EOF) {
      Ymessage_print2(YMSG_PLAIN, routine, "Zero length file:%s\n", path);
      Yfile_close(fp);
      return -1;
    }
    ungetc(c, fp);
    reader.lexer = Ylex_init(fp, YLEX_STREAM, path, &reservedS[0], &reservedS[kReserved - 1], STRING, &lex_valueS,
                             kStyle, nullptr);
    if (!reader.lexer) {
      Yfile_close(fp);
      return 1;
    }
  }
  gds_xtract_placement(cell);
  Ymessage_print2(YMSG_PLAIN, routine, binary ? "Parsing gds file:%s\n" : "Parsing gds intermediate file:%s\n", path);
  if (cell) Ymessage_print2(YMSG_PLAIN, "gds_read_ascii", "Extracting placement from:%s\n", cell);
  Ymessage_flush();
  gds_reader *outer = activeS;
  activeS = &reader;
  int result = GDS_yyparse(&reader) ? 1 : 0;
  activeS = outer;
  gds_free(reader.name);
  if (binary) {
    gds_fast_free();
    Ymmap_close(map);
  } else {
    Ylex_end(reader.lexer, 1 | 2);
  }
  // An element left open by a broken stream takes no further operations.
  gds_end_struct();
  if (gdS) gdS->current_structure = nullptr;
  if (result == 0) gds_end();
  return result;
}
