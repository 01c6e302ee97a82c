// What the writers of the GDS area share (inside the area only): record
// primitives, the stream names of one write and the merge of reference
// streams.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gds.h"

void calma_record(FILE *fp, int record, int datatype, const void *data, size_t length);
void calma_i2(FILE *fp, int record, int value, int datatype);
void calma_i4(FILE *fp, int record, int value);
void calma_dates(FILE *fp, int record, time_t first, time_t second);
void _calma_write_rect(int layer, int datatype, double x1, double x2, double y1, double y2,
                       calma_property *properties, FILE *fp);
void calma_write_text(const char *text, int layer, int texttype, double x, double y, int font, double magnification,
                      int vertical, calma_property *properties, FILE *fp);
void calma_placement_transform(int orientation, const double box[4], double fx, double fy, int *strans,
                               double *angle, double *x, double *y);
void calma_write_struct(gds_structure *structure, FILE *fp, YHASH *substitutions);
// The user units the coordinates of a write are converted with.
double calma_output_user_units(const gds_library *header);
// The stream name of a structure in this write (safe, at most 32
// characters, unique); the names start afresh with each write.
const char *calma_struct_name(const char *name);
void calma_names_reset();
const char *calma_substituted(const char *name, YHASH *substitutions);

// The structures of reference streams on their way into the output: with
// conflict removal each goes to a temporary file of a private directory
// (named by a counter, never by the structure), so that the last definition
// of a name wins; the files are appended in the order their names came.
struct CalmaMerge {
  bool remove_conflicts = false;
  std::string directory;
  std::vector<std::string> order;            // names in insertion order
  std::map<std::string, std::string> files;  // name -> temporary file ("" for a name without one)
  std::set<std::string> names_from_references;
  int counter = 0;
  bool begin(int flags, const char *design);
  std::string file_for(const std::string &name);
  bool append(FILE *out, const std::string &name) const;
  ~CalmaMerge();
};
// A private temporary path under $TMPDIR (else /tmp): a directory made by
// mkdtemp, or a file made by mkstemp; empty after an error message.
std::string calma_temporary(const char *stem, bool directory, const char *routine);
int calma_copy_references(YDECK *references, const char *assemble, FILE *out, CalmaMerge &merge, double user_units,
                          double meters, const char *routine);
