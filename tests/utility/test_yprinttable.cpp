/*
 * Prints a three-column table to a file and compares the text exactly, covering alignment, missing
 * cells and an unknown column.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testsupport.h"
#include "yprinttable.h"

TEST(PrintTable, ColumnsAlignToTheWidestTextWithTheColumnSpace) {
  ztest::TempDir dir;
  YPRINTTABLE *t = Yprint_table_init();
  Yprint_table_column_space(t, 2);
  Yprint_table_add_field(t, "Node", YPRINT_RIGHT, 1);
  Yprint_table_add_field(t, "Instance", YPRINT_LEFT, 2);
  Yprint_table_add_field(t, "Slack", 'c', 3);
  Yprint_new_record(t);
  Yprint_table_data(t, 1, "1");
  Yprint_table_data(t, 2, "u1");
  Yprint_table_data(t, 3, "-0.5");
  Yprint_new_record(t);
  // This record is filled out of column order and never gets column 2, which must print as blanks.
  Yprint_table_data(t, 3, "12.25");
  Yprint_table_data(t, 1, "123456");
  EXPECT_EQ(Yprint_table_data(t, 9, "x"), 0);  // no such column
  std::string path = dir.file("t.txt");
  FILE *fp = std::fopen(path.c_str(), "w");
  Yprint_table(t, fp);
  std::fclose(fp);
  Yprint_table_free(t);
  // The widths are 6 from "123456", 8 from "Instance" and 5 from "Slack", with 2 spaces between
  // columns.
  EXPECT_EQ(ztest::read_file(path),
            "  Node  Instance  Slack\n"
            "------  --------  -----\n"
            "     1  u1        -0.5\n"
            "123456            12.25\n");
}
