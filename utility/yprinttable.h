// Column-aligned text tables for reports.
//
// Layout: a line of the column titles, a line of dashes under each title as
// wide as its column, then one line per record.  A column is as wide as its
// widest title or text; columns are parted by the column space (default 1);
// trailing blanks are dropped.
#pragma once
#include <cstdio>

enum {
  YPRINT_LEFT = 0,
  YPRINT_RIGHT = 1,
  YPRINT_CENTER = 2,
};

struct YPRINTTABLE;
YPRINTTABLE *Yprint_table_init();
void Yprint_table_column_space(YPRINTTABLE *table, int n);
// A new column at the right; key names it for Yprint_table_data.  The
// justification is YPRINT_LEFT, YPRINT_RIGHT or YPRINT_CENTER ('l', 'r' and
// 'c' are read the same way).
void Yprint_table_add_field(YPRINTTABLE *table, const char *title, int justification, int key, int unused = 0);
void Yprint_new_record(YPRINTTABLE *table);  // starts the next line
// The text of a column of the current record (copied); 0 for an unknown key.
int Yprint_table_data(YPRINTTABLE *table, int key, const char *text);
void Yprint_table(YPRINTTABLE *table, FILE *stream);
void Yprint_table_free(YPRINTTABLE *table);
