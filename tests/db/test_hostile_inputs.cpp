// Hostile inputs for every reader: each row is read in a child process of
// its own (some readers end the program on a bad file, as a program would)
// and must end in a clear message and a failure the caller sees: never a
// hang, a crash or a read reported as good.
#include <gtest/gtest.h>

#include <string>

#include "testsupport.h"

namespace {

using ztest::TempDir;

enum Kind { kText, kMissing, kDirectory, kDevZero, kSelfInclude };

struct Row {
  const char *reader;
  Kind kind;
  std::string text;     // the file's text (kText, kSelfInclude: "%s" is the file's own name)
  const char *message;  // part of what must be said
};

std::string nuls(const std::string &head) { return head + std::string(64, '\0') + "\n"; }

TEST(HostileInputs, EveryRowEndsInAMessageAndAFailure) {
  // Built here, not at start-up: the program holds every test of its
  // folder, and each test runs in a process of its own.
  const Row rows[] = {
      {"def", kText, "", "is empty"},
      {"wiring", kText, "", "is empty"},
      {"def", kText, nuls("DESIGN d ;\nCOMPONENTS 1 ;\n- "), "NUL byte at line 3"},
      {"wiring", kText, nuls("DESIGN d ;\nCOMPONENTS 1 ;\n- "), "NUL byte at line 3"},
      {"block", kText, nuls("ROWS 1\n"), "NUL byte on line 2"},
      {"constraints", kText, nuls("NET n1\n"), "NUL byte on line 2"},
      {"library", kText, nuls("LIBRARY\n"), "NUL byte on line 2"},
      {"block", kText, "ROWS 1\n" + std::string(10 << 20, 'x') + "\n", "Expected ROW"},
      {"def", kText, "DESIGN " + std::string(10 << 20, 'x') + "\n", "Word longer than 2047"},
      {"block", kText, "ROWS 2000000000\nROW 0 0 10 10\n", "wrong number of rows specified"},
      {"block", kText, "ROWS 2147483647\nROW 0 0 10 10\n", "wrong number of rows specified"},
      {"constraints", kText, "ROWS 2147483647\nROW 0 0 10 10\nENDROWS\n", "wrong number of rows specified"},
      {"block", kText, "ROWS INTEGER\nROW 0 0 10 10\n", "near 'INTEGER' : Found STRING"},
      {"library", kText,
       "LIBRARY\nMODEL m TYPE STANDARD\nVERSION v\nPIN z O PORT z (1 1) LAYER metal1 FUNCTION " +
           std::string(100000, '(') + "\n",
       "yacc stack overflow"},
      {"def", kText, "&ALIAS &&a = &&a &&a &&a &ENDALIAS\nDESIGN &&a ;\nEND DESIGN\n", "Aliases expand more than"},
      {"def", kText, "DESIGN d ;\n&ALIAS &&a = 1 2\n", "End of file in &ALIAS"},
      {"constraints", kText, "/* a comment never closed\nNET n1\n", "is not ended"},
      {"block", kText, "ROWS 1 /* open\nROW 0 0 10 10\n", "is not ended"},
      {"def", kMissing, "", "could not open file"},
      {"block", kMissing, "", "could not open file"},
      {"def", kDirectory, "", "is a directory"},
      {"wiring", kDirectory, "", "is a directory"},
      {"constraints", kDirectory, "", "is a directory"},
      {"par", kDirectory, "", "is a directory"},
      {"def", kDevZero, "", "NUL byte"},
      {"wiring", kDevZero, "", "NUL byte"},
      {"block", kDevZero, "", "NUL byte"},
      {"constraints", kDevZero, "", "NUL byte"},
      {"library", kDevZero, "", "NUL byte"},
      {"circuit", kDevZero, "", "NUL byte"},
      {"rules", kDevZero, "", "NUL byte"},
      {"par", kDevZero, "", "NUL byte"},
      {"cluster", kDevZero, "", "Incorrect syntax on line:2"},
      {"constraints", kSelfInclude, "%%INCLUDE %s\nNET n1\n", "nested deeper than"},
  };
  TempDir dir;
  int n = 0;
  for (const Row &row : rows) {
    std::string path = dir.file("in" + std::to_string(++n));
    switch (row.kind) {
      case kText:
        ztest::write_file(path, row.text);
        break;
      case kMissing:
        path = dir.file("no/such/file");
        break;
      case kDirectory:
        path = dir.path();
        break;
      case kDevZero:
        path = "/dev/zero";
        break;
      case kSelfInclude: {
        char text[256];
        snprintf(text, sizeof text, row.text.c_str(), path.c_str());
        ztest::write_file(path, text);
        break;
      }
    }
    SCOPED_TRACE(std::string(row.reader) + " row " + std::to_string(n));
    // A hang is ended by timeout (status 124); the readers' memory is bounded too.
    ztest::RunResult r = ztest::run({"/usr/bin/prlimit", "--as=4000000000", "/usr/bin/timeout", "60",
                                     ztest::prog("hostile_read"), row.reader, path, TEST_DATA_DIR});
    std::string said = r.out + r.err;
    EXPECT_EQ(r.signal, 0) << said.substr(0, 2000);
    EXPECT_NE(r.status, 124) << "hung";
    EXPECT_TRUE(r.status == 1 || (r.status == 0 && said.find("result 1") != std::string::npos))
        << "status " << r.status << ": " << said.substr(0, 2000);
    EXPECT_NE(said.find(row.message), std::string::npos) << said.substr(0, 2000);
  }
}

}  // namespace
