// PDEF cluster files: the reader, which checks a file against the grammar
// and builds nothing, and the writer of the placed design as one cluster.
#include <cstdio>
#include <cstring>
#include <string>

#include "assembly.h"
#include "pdef_read.h"
#include "satime.h"
#include "structure.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ymessage.h"
#include "yscale.h"
#include "ysystem.h"
#include "ytextcursor.h"

// Reads and writes PDEF text. Reading loads the whole file, hands it to the scanner and runs the
// parser, whose complaints come back through pdef_report_syntax with the file name kept in fileS.
// Writing prints a fixed header and then one cluster, named after the design, with a cell and
// location per instance.
extern char *cktNameG;
int PDEF_yyparse();

namespace {
std::string fileS;
}  // namespace

void pdef_report_syntax(const char *text) {
  Ygrammar_report("readpdef", fileS.c_str(), pdef_line(), pdef_token_text(), text);
}

// Returns -1 when the file cannot be opened, 1 when parsing fails and 0 when it succeeds.
int read_pdef(const char *path) {
  fileS = path;
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!fp) return -1;
  std::string text;
  ytext::read_all(fp, text);
  Yfile_close(fp);
  // Resets the scanner's text and line count, so it must come before the parse.
  pdef_scan_start(text);
  return PDEF_yyparse() ? 1 : 0;
}

int write_pdef(const char *path) {
  FILE *fp = Yfile_open(path, "w", 0);
  if (!fp) {
    Ymessage_print2(YMSG_ERROR, "icwrite_pdef", "Couldn't open:%s\n", path);
    return 1;
  }
  const char *design = cktNameG ? cktNameG : "";
  fprintf(fp, "(CLUSTERFILE\n");
  fprintf(fp, "  (PDEFVERSION %c2.0%c)\n", '"', '"');
  fprintf(fp, "  (DESIGN %c%s%c)\n", '"', design, '"');
  fprintf(fp, "  (DATE %c%s%c)\n", '"', YcurTime(nullptr), '"');
  fprintf(fp, "  (VENDOR \"Halcyra\")\n");
  fprintf(fp, "  (PROGRAM %czorvex%c)\n", '"', '"');
  fprintf(fp, "  (VERSION %c%s%c)\n", '"', "d2.0.0edu40d", '"');
  fprintf(fp, "  (DIVIDER %s)\n", SAtime_divider(nullptr));
  fprintf(fp, "  (CLUSTER (NAME %c%s%c)\n", '"', design, '"');
  char x[64], y[64];
  // Instances are numbered from 1, and empty slots are skipped.
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst) continue;
    fprintf(fp, "    (CELL (NAME %s)(LOC %s %s))\n", inst->name, Yscale_out_string(x, inst->x, 0),
            Yscale_out_string(y, inst->y, 0));
  }
  fprintf(fp, "  )\n");
  fprintf(fp, ")\n");
  // Buffered output may fail only at the close, so success is reported after it.
  if (Yfile_close(fp) != 0) {
    Ymessage_print2(YMSG_ERROR, "icwrite_pdef", "Couldn't write:%s\n", path);
    return 1;
  }
  Ymessage_print2(YMSG_PLAIN, "icwrite_pdef", "%s written.\n", path);
  return 0;
}
