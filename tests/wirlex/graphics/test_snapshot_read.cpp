// The placement snapshot reader without a window: row runs and offsets,
// lines checked one by one (also those longer than a line buffer, which
// are read in pieces), a name filed twice, a read that replaces the table
// or, failing, leaves it, compressed files, and where the file is sought.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "../input/input_seams.h"
#include "graphics.h"
#include "testsupport.h"
#include "yscale.h"

namespace test_snapshot_read {

namespace {

// Reads (the search without a path) and answers what was printed.
std::string read_capturing(const char *path, SnapshotTable **table, int verbose = 1) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  *table = read_placement_file(path, verbose);
  const std::string out = testing::internal::GetCapturedStdout();
  return out + testing::internal::GetCapturedStderr();
}

TEST(SnapshotRead, RowRunsGiveOffsetsAndBadLinesAreSkippedByNumber) {
  ztest::TempDir dir;
  // A name of 2100 characters: a line of three pieces (1022, 1022 and the
  // rest), each its own line for the count and none of 9 fields.
  const std::string long_name(2100, 'x');
  ztest::write_file(dir.file("a.pl2"),
                    "a PT v 100 2 150 3 0 3\n"
                    "b PT v 250 2 300 3 0 3\n"
                    "c PT v 40 9 60 10 1 4\n"
                    "\n"
                    "d PT v 400 2 420 3 0 3\n"
                    "e PT v 1e 2 2 3 0 4\n" +
                        long_name + " PT v 1 2 3 4 0\n"
                    "f PT v 7 2 8 3 0 5\n"
                    "a PT v 500 2 510 3 7 3\n"
                    "g\tPT  v 600 2 610 3 0 +3\n");
  SnapshotTable *table = nullptr;
  const std::string out = read_capturing(dir.file("a.pl2").c_str(), &table);
  ASSERT_NE(table, nullptr);
  for (int line : {6, 7, 8, 9})
    EXPECT_NE(out.find("Syntax error on line:" + std::to_string(line) + "\n"), std::string::npos) << line << out;
  for (int line : {1, 2, 3, 4, 5, 10, 11, 12})
    EXPECT_EQ(out.find("Syntax error on line:" + std::to_string(line) + "\n"), std::string::npos) << line << out;
  const struct {
    const char *name;
    double llx, offset;
    int row, orientation;
  } kCells[] = {{"b", 250, 150, 3, 0}, {"c", 40, 0, 4, 1}, {"d", 400, 0, 3, 0},
                {"f", 7, 0, 5, 0},     {"a", 500, 0, 3, 7}, {"g", 600, 100, 3, 0}};
  for (const auto &k : kCells) {
    SCOPED_TRACE(k.name);
    const SnapshotCell *c = snapshot_cell(k.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->llx, k.llx);
    EXPECT_EQ(c->offset, k.offset);
    EXPECT_EQ(c->row, k.row);
    EXPECT_EQ(c->orientation, k.orientation);
    EXPECT_STREQ(c->name, k.name);
    EXPECT_STREQ(c->model, "PT");
  }
  EXPECT_EQ(snapshot_cell("a")->urx, 510);  // the later line of a name is the one filed
  EXPECT_EQ(snapshot_cell("e"), nullptr);
  EXPECT_EQ(snapshot_size(table), 6u);

  // A file that is not there leaves the table; one that is replaces it.
  EXPECT_NE(read_capturing(dir.file("none.pl2").c_str(), &table).find("Could not open file:"), std::string::npos);
  EXPECT_EQ(table, nullptr);
  ASSERT_NE(snapshot_cell("g"), nullptr);
  ztest::write_file(dir.file("b.pl2"), "h PT v 1 2 3 4 0 1");  // no newline at the end
  read_capturing(dir.file("b.pl2").c_str(), &table);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(snapshot_cell("g"), nullptr);
  ASSERT_NE(snapshot_cell("h"), nullptr);
  EXPECT_EQ(snapshot_cell("h")->ury, 4);
  EXPECT_EQ(snapshot_size(table), 1u);
  // An empty file gives an empty table.
  ztest::write_file(dir.file("c.pl2"), "");
  EXPECT_EQ(read_capturing(dir.file("c.pl2").c_str(), &table), "");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(snapshot_size(table), 0u);
  EXPECT_EQ(snapshot_cell("h"), nullptr);
}

// Lines of a cell as short as they come (nine one-character fields), over
// more than one stretch of the file: each stretch holds as many cells as
// it has lines.
TEST(SnapshotRead, TheShortestLinesAreAllCells) {
  ztest::TempDir dir;
  std::string text;
  constexpr int kLines = 70000;
  for (int i = 0; i < kLines; i++) text += "a b c 1 2 3 4 5 " + std::to_string(i % 10) + "\n";
  ztest::write_file(dir.file("short.pl2"), text);
  SnapshotTable *table = nullptr;
  EXPECT_EQ(read_capturing(dir.file("short.pl2").c_str(), &table), "");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(snapshot_size(table), 1u);
  ASSERT_NE(snapshot_cell("a"), nullptr);
  EXPECT_EQ(snapshot_cell("a")->row, (kLines - 1) % 10);
  EXPECT_EQ(snapshot_cell("a")->offset, 0);
}

// Each number word read three ways (as a urx, as the next line's llx where
// it repeats the urx before, and as a lly) gives the C library's value or
// the line's syntax error; a NUL ends a line's text.  At a scale of 10^6
// the fraction's digits show in the internal units.
TEST(SnapshotRead, NumbersReadAsTheCLibraryReadsThemAlsoWhenRepeated) {
  const struct {
    const char *word;
    bool ok;
    double value;
  } kWords[] = {
      {"0", true, 0},           {"-0", true, -0.0},           {"7", true, 7},
      {"+3", true, 3},          {"007", true, 7},             {"-.5", true, -0.5},
      {".25", true, 0.25},      {"5.", true, 5},              {"12345678", true, 12345678},
      {"123456789", true, 123456789}, {"1.5e2", true, 150},   {"1e5", true, 1e5},
      {"-12.000001", true, -12.000001}, {"87654321.4", true, 87654321.4},
      {"1234567.12345678", true, 1234567.12345678}, {"123456789012345", true, 123456789012345.0},
      {"1234567890.1234567", true, 1234567890.1234567}, {"0.000001", true, 1e-6},
      {"4.25000000000000000000", true, 4.25},
      {".", false, 0},          {"-", false, 0},              {"+", false, 0},
      {"+-3", false, 0},        {"--1", false, 0},            {"1.2.3", false, 0},
      {"1,5", false, 0},        {"12a", false, 0},            {"a12", false, 0},
      {"0x10", false, 0},       {"inf", false, 0},            {"nan", false, 0},
      {"1e400", false, 0},      {"1234567/", false, 0},       {"1234:", false, 0},
  };
  // The scale, given back however the test ends.
  struct Scale {
    double scale = Yscale_get(), modifier = Yscale_modifier(0);
    int power = Yscale_power();
    Scale() { Yscale_set(1e6 / modifier, 6); }
    ~Scale() { Yscale_set(scale / modifier, power); }
  } million;
  ztest::TempDir dir;
  std::string text;
  for (size_t i = 0; i < std::size(kWords); i++) {
    const std::string w = kWords[i].word, n = std::to_string(i);
    text += "a" + n + " PT v 0.5 0 " + w + " 1 0 1\n";
    text += "b" + n + " PT v " + w + " 0 9 1 0 1\n";
    text += "c" + n + " PT v 1 " + w + " 2 1 0 1\n";
  }
  text += std::string("n1 PT v 1 2\0 3 4 0 1\n", 21) + std::string("n2 PT v 1 2 3 4 0 1\0 junk\n", 26);
  ztest::write_file(dir.file("numbers.pl2"), text);
  SnapshotTable *table = nullptr;
  const std::string out = read_capturing(dir.file("numbers.pl2").c_str(), &table);
  ASSERT_NE(table, nullptr);
  for (size_t i = 0; i < std::size(kWords); i++) {
    const auto &k = kWords[i];
    SCOPED_TRACE(k.word);
    const std::string n = std::to_string(i);
    for (int line = 1; line <= 3; line++)
      EXPECT_EQ(out.find("Syntax error on line:" + std::to_string(3 * i + line) + "\n") == std::string::npos, k.ok)
          << line;
    const SnapshotCell *a = snapshot_cell(("a" + n).c_str()), *b = snapshot_cell(("b" + n).c_str()),
                       *c = snapshot_cell(("c" + n).c_str());
    if (!k.ok) {
      EXPECT_TRUE(!a && !b && !c);
      continue;
    }
    ASSERT_TRUE(a && b && c);
    const double expected = Yscale_in(k.value);
    EXPECT_EQ(a->urx, expected);
    EXPECT_EQ(b->llx, expected);
    EXPECT_EQ(c->lly, expected);
    EXPECT_EQ(b->urx, Yscale_in(9));
  }
  EXPECT_NE(out.find("Syntax error on line:" + std::to_string(3 * std::size(kWords) + 1) + "\n"), std::string::npos);
  ASSERT_NE(snapshot_cell("n2"), nullptr);
  EXPECT_EQ(snapshot_cell("n2")->row, 1);
}

// Many cells, every seventh name given again further on: each name finds
// its latest line's cell, the table counts each name once, and a walk over
// the table meets each of those cells once, in the order of the file.
TEST(SnapshotRead, ManyNamesFindTheirLatestCells) {
  ztest::TempDir dir;
  constexpr int kCells = 100000;
  std::string text;
  for (int i = 0; i < kCells; i++) {
    const int name = i % 7 == 6 ? i / 2 : i;  // i / 2 is a name of an earlier line, or of this one
    text += "cell" + std::to_string(name) + " PT v " + std::to_string(i) + " 0 " + std::to_string(i + 1) +
            " 1 0 " + std::to_string(1 + i / 1000) + "\n";
  }
  ztest::write_file(dir.file("many.pl2"), text);
  SnapshotTable *table = nullptr;
  EXPECT_EQ(read_capturing(dir.file("many.pl2").c_str(), &table), "");
  ASSERT_NE(table, nullptr);
  std::vector<int> latest(kCells, -1);  // by name: the line of its cell
  for (int i = 0; i < kCells; i++) latest[i % 7 == 6 ? i / 2 : i] = i;
  size_t names = 0;
  for (int name = 0; name < kCells; name++) {
    const SnapshotCell *c = snapshot_cell(("cell" + std::to_string(name)).c_str());
    if (latest[name] < 0) {
      EXPECT_EQ(c, nullptr) << name;
      continue;
    }
    names++;
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->llx, latest[name]) << name;
  }
  EXPECT_EQ(snapshot_size(table), names);
  std::vector<double> walked;
  snapshot_each(
      table, [](const SnapshotCell *c, void *data) { static_cast<std::vector<double> *>(data)->push_back(c->llx); },
      &walked);
  std::vector<double> expected;
  for (int i = 0; i < kCells; i++)
    if (latest[i % 7 == 6 ? i / 2 : i] == i) expected.push_back(i);
  EXPECT_TRUE(walked == expected);
}

// A file of some megabytes, read in stretches at once, plain and through
// gzip: row runs, syntax errors, a line of three pieces and names given
// again far on come out as a read line by line gives them.  The expected
// cells and error lines are worked out here the plain way.
TEST(SnapshotRead, ALargeFileReadsAsItsLinesOneByOneGiveIt) {
  ztest::TempDir dir;
  constexpr int kLines = 110000;
  std::string text;
  struct Cell {
    std::string name;
    double llx, offset;
    int row;
  };
  std::vector<Cell> cells;  // the good lines' cells, in file order
  std::vector<int> errors;
  int line = 0, run_row = -1;
  double origin = 0;
  for (int i = 0; i < kLines; i++) {
    line++;
    if (i == 31000) {  // three pieces, none a line of nine fields
      text += std::string(2100, 'x') + " PT v 1 2 3 4 0\n";
      errors.insert(errors.end(), {line, line + 1, line + 2});
      line += 2;
      continue;
    }
    if (i % 1009 == 5) {
      text += "\n";
      continue;
    }
    const int row = (i / 7919) % 3 + 1;  // runs of 7919 lines, across the stretches
    const std::string name = "c" + std::to_string(i % 13 == 0 && i >= 40000 ? i - 40000 : i);
    const bool bad = i % 997 == 3;
    text += name + " PT v " + std::to_string(i) + (bad ? "x" : "") + " 2 " + std::to_string(i + 1) + " 3 0 " +
            std::to_string(row) + "\n";
    if (bad) {
      errors.push_back(line);
      continue;
    }
    if (row != run_row) origin = i, run_row = row;
    cells.push_back({name, double(i), i - origin, row});
  }
  ASSERT_GT(text.size(), size_t(3) << 20);
  std::unordered_map<std::string, size_t> latest;
  for (size_t k = 0; k < cells.size(); k++) latest[cells[k].name] = k;
  std::vector<const Cell *> kept;  // each name's latest cell, in file order
  for (size_t k = 0; k < cells.size(); k++)
    if (latest[cells[k].name] == k) kept.push_back(&cells[k]);
  ztest::write_file(dir.file("big.pl2"), text);
  ASSERT_EQ(ztest::run({"/bin/sh", "-c", "gzip -c " + dir.file("big.pl2") + " > " + dir.file("zipped.pl2.gz")}).status, 0);
  for (const char *file : {"big.pl2", "zipped.pl2.gz"}) {
    SCOPED_TRACE(file);
    SnapshotTable *table = nullptr;
    const std::string out = read_capturing(dir.file(file).c_str(), &table);
    ASSERT_NE(table, nullptr);
    std::vector<int> said;
    for (size_t at = 0; (at = out.find("Syntax error on line:", at)) != std::string::npos; at++)
      said.push_back(atoi(out.c_str() + at + strlen("Syntax error on line:")));
    EXPECT_EQ(said, errors);
    std::vector<const SnapshotCell *> walked;
    snapshot_each(
        table,
        [](const SnapshotCell *c, void *data) { static_cast<std::vector<const SnapshotCell *> *>(data)->push_back(c); },
        &walked);
    ASSERT_EQ(walked.size(), kept.size());
    EXPECT_EQ(snapshot_size(table), kept.size());
    int wrong = 0;
    for (size_t k = 0; k < kept.size(); k++) {
      const SnapshotCell *c = walked[k];
      if (c->name != kept[k]->name || c->llx != kept[k]->llx || c->offset != kept[k]->offset ||
          c->row != kept[k]->row || snapshot_cell(c->name) != c)
        if (wrong++ < 5) ADD_FAILURE() << kept[k]->name << " llx " << c->llx << " offset " << c->offset;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A compressed snapshot reads as the plain one: named with its suffix, named
// without it (the ".gz" or ".Z" file beside the name is taken), and found
// by the search under the design's name.
TEST(SnapshotRead, CompressedSnapshotsAreReadAsThePlainOnes) {
  ztest::TempDir dir;
  const char *kCell = "c PT v 40 9 60 10 1 4\n";
  ztest::run({"/bin/mkdir", "-p", dir.file("groute/output")});
  const struct {
    const char *file;  // the compressed file made
    const char *tool;
    const char *read;  // the name given to the reader, or null to search
  } kCases[] = {
      {"a.pl2.gz", "gzip", "a.pl2.gz"},
      {"b.pl2.gz", "gzip", "b.pl2"},
      {"c.pl2.Z", "compress -f", "c.pl2"},
      {"groute/output/top.pl2.gz", "gzip", nullptr},
  };
  // The folder and the design name are given back however the test ends.
  struct InFolder {
    char here[4096];
    char design[4] = "top";
    bool ok;
    explicit InFolder(const std::string &folder) {
      ok = getcwd(here, sizeof here) && chdir(folder.c_str()) == 0;
      cktNameG = design;
    }
    ~InFolder() {
      cktNameG = nullptr;
      if (ok) EXPECT_EQ(chdir(here), 0);
    }
  } in_folder(dir.path());
  ASSERT_TRUE(in_folder.ok);
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.file);
    ztest::write_file("plain", kCell);
    ASSERT_EQ(ztest::run({"/bin/sh", "-c", std::string(c.tool) + " -c plain > " + c.file}).status, 0);
    unlink("plain");
    SnapshotTable *table = nullptr;
    const std::string out = read_capturing(c.read, &table);
    ASSERT_NE(table, nullptr) << out;
    EXPECT_EQ(out.find("Syntax error"), std::string::npos) << out;
    EXPECT_EQ(snapshot_size(table), 1u);
    const SnapshotCell *cell = snapshot_cell("c");
    ASSERT_NE(cell, nullptr) << out;
    EXPECT_EQ(cell->urx, 60);
    EXPECT_EQ(cell->row, 4);
    unlink(c.file);
  }
}

// Without a name the snapshot is sought under the design's name in
// groute/output and one folder up, then under the name cut at its last
// '_'; each file here holds one cell named after where it lies.
TEST(SnapshotRead, TheFileIsSoughtByTheDesignNameThenByTheNameCutAtItsLastUnderscore) {
  ztest::TempDir dir;
  const std::string work = dir.file("up/work");
  ztest::run({"/bin/mkdir", "-p", work + "/groute/output", dir.file("up/groute/output")});
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(work.c_str()), 0);
  char design[] = "top_v1", plain[] = "top";
  const struct {
    const char *files;  // blank-separated paths from the working folder
    char *design;
    const char *cell;   // the cell read, or the message
  } kCases[] = {
      {"groute/output/top_v1.pl2 ../groute/output/top_v1.pl2 groute/output/top.pl2", design, "here_full"},
      {"../groute/output/top_v1.pl2 groute/output/top.pl2", design, "up_full"},
      {"groute/output/top.pl2 ../groute/output/top.pl2", design, "here_cut"},
      {"../groute/output/top.pl2", design, "up_cut"},
      {"", design, "Could not file a placement file."},
      {"", plain, "Could not find a placement file."},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.files);
    for (const char *f : {"groute/output/top_v1.pl2", "../groute/output/top_v1.pl2", "groute/output/top.pl2",
                          "../groute/output/top.pl2"})
      unlink(f);
    std::string files = c.files;
    for (size_t at = 0; at < files.size();) {
      const size_t end = std::min(files.find(' ', at), files.size());
      const std::string path = files.substr(at, end - at);
      const std::string cell = std::string(path.rfind("..", 0) == 0 ? "up" : "here") +
                               (path.find("top_v1") != std::string::npos ? "_full" : "_cut");
      ztest::write_file(path, cell + " PT v 1 2 3 4 0 1\n");
      at = end + 1;
    }
    cktNameG = c.design;
    SnapshotTable *table = nullptr;
    std::string out = read_capturing(nullptr, &table);
    if (*c.files) {
      ASSERT_NE(table, nullptr) << out;
      EXPECT_NE(snapshot_cell(c.cell), nullptr) << out;
      EXPECT_EQ(snapshot_size(table), 1u);
    } else {
      EXPECT_EQ(table, nullptr);
      EXPECT_NE(out.find(std::string("ERROR[read_placement_file]:") + c.cell), std::string::npos) << out;
      // Quietly the same search only says the file is not there.
      out = read_capturing(nullptr, &table, 0);
      EXPECT_EQ(table, nullptr);
      EXPECT_NE(out.find("Placement file is not present."), std::string::npos) << out;
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    }
  }
  cktNameG = nullptr;
  ASSERT_EQ(chdir(here), 0);
}

}  // namespace

}  // namespace test_snapshot_read
