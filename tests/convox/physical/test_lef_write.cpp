// The LEF writer: a small library written as its exact text, the models it
// leaves out, and the failures that leave no file behind.
#include <gtest/gtest.h>

#include <string>

#include "lef_testkit.h"
#include "netlist.h"

namespace {

using leftest::LefTest;

const std::string kLibrary = R"(VERSION 5.5 ;
UNITS
  DATABASE MICRONS 1000 ;
END UNITS
MANUFACTURINGGRID 0.005 ;
LAYER metal1
  TYPE ROUTING ;
  DIRECTION HORIZONTAL ;
  WIDTH 0.2 ;
  SPACING 0.2 ;
  PITCH 0.56 ;
END metal1
LAYER metal2
  TYPE ROUTING ;
  DIRECTION VERTICAL ;
  WIDTH 0.28 ;
  SPACING 0.3 ;
  PITCH 0.66 ;
END metal2
VIA v12 DEFAULT
  LAYER metal1 ;
    RECT -0.15 -0.1 0.15 0.1 ;
  LAYER metal2 ;
    RECT -0.14 -0.14 0.14 0.14 ;
END v12
SITE core
  CLASS CORE ;
  SIZE 0.19 BY 2.8 ;
END core
MACRO INV
  CLASS CORE ;
  ORIGIN 1 1 ;
  SIZE 0.76 BY 2.8 ;
  SITE core ;
  PIN A
    DIRECTION INPUT ;
    PORT
      LAYER metal1 ;
        RECT -0.9 -0.5 -0.7 0.2 ;
    END
  END A
  PIN Y
    DIRECTION OUTPUT ;
    PORT
      LAYER metal1 ;
        POLYGON -0.5 -0.9 -0.3 -0.9 -0.3 0.5 -0.4 0.5 -0.4 -0.6 -0.5 -0.6 ;
      LAYER metal2 ;
        RECT -0.5 1.0 -0.3 1.2 ;
    END
  END Y
  PIN VDD
    USE POWER ;
    PORT
      LAYER metal1 ;
        RECT -1 1.5 -0.24 1.8 ;
    END
  END VDD
END INV
MACRO FH_LOAD
  SIZE 1 BY 1 ;
END FH_LOAD
MACRO RAM
  CLASS BLOCK ;
  SIZE 4 BY 5.6 ;
END RAM
)";

// What the writer gives for the library, with an obstruction rectangle and
// a four-point one added to RAM: the via without a cut gets a cut layer of
// its name, the origin moves the pin shapes, the polygon is cut into
// rectangles, FH_LOAD is left out and RAM finds no site of its type; the
// grid stays a MANUFACTURINGGRID, and layers without capacitance or
// resistance get no statement of them.
const std::string kWritten = R"(VERSION 5.3 ;
NAMESCASESENSITIVE ON ;
UNITS
  DATABASE MICRONS 1000 ;
END UNITS
MANUFACTURINGGRID 0.005 ;
LAYER metal1
    TYPE ROUTING ;
    WIDTH 0.200 ;
    SPACING 0.200 ;
    PITCH 0.560 ;
    DIRECTION HORIZONTAL ;
END metal1

LAYER metal2
    TYPE ROUTING ;
    WIDTH 0.280 ;
    SPACING 0.300 ;
    PITCH 0.660 ;
    DIRECTION VERTICAL ;
END metal2

LAYER v12
    TYPE CUT ; 
END v12

VIA v12 DEFAULT
    LAYER metal1 ;
        RECT -0.150 -0.100 0.150 0.100 ;
    LAYER metal2 ;
        RECT -0.140 -0.140 0.140 0.140 ;
END v12

SITE core
  CLASS CORE ;
  SIZE 0.190 BY 2.800 ;
END core

MACRO INV
   CLASS CORE ;
   SIZE 0.760 BY 2.800 ; 
   SITE core 0 0 N DO 4 BY 1 STEP 0.190 2.800 ;
   PIN A
     DIRECTION INPUT ;
     PORT
      LAYER  metal1 ;
        RECT 0.100 0.500 0.300 1.200  ;
       END
     END A
   PIN Y
     DIRECTION OUTPUT ;
     PORT
      LAYER  metal1 ;
        RECT 0.500 0.100 0.700 0.400  ;
        RECT 0.600 0.400 0.700 1.500  ;
      LAYER  metal2 ;
        RECT 0.500 2 0.700 2.200  ;
       END
     END Y
   PIN VDD
     USE POWER ;
     PORT
      LAYER  metal1 ;
        RECT 0 2.500 0.760 2.800  ;
       END
     END VDD
END INV

MACRO RAM
   CLASS BLOCK ;
   SIZE 4 BY 5.600 ; 
   OBS
    LAYER metal2 ;
     RECT 2 2 3 3 ;
     RECT 0.500 0.500 1.500 1 ;
   END
END RAM

END LIBRARY
)";

class LefWrite : public LefTest {
 protected:
  std::string write(int used_only = 0) {
    out_ = dir_.file("out.lef");
    messages_ = ztest::captured([&] { write_result_ = write_lef(out_.c_str(), used_only, nullptr); });
    return ztest::file_exists(out_) ? ztest::read_file(out_) : "";
  }
  // Two keepouts of RAM on metal2, in model coordinates.
  static void add_keepouts() {
    YMODEL *ram = Ystructure_model_find("RAM");
    Ystructure_model_setup(ram, ram, nullptr, nullptr);
    Ystructure_keepout_init(0);
    Ystructure_keepout_add(um(0.5), um(0.5));
    Ystructure_keepout_add(um(1.5), um(1));
    Ystructure_keepout_end(2);
    Ystructure_keepout_init(YKEEPOUT_POLYGON);
    for (auto [x, y] : {std::pair{2.0, 2.0}, {2.0, 3.0}, {3.0, 3.0}, {3.0, 2.0}}) Ystructure_keepout_add(um(x), um(y));
    Ystructure_keepout_end(2);
  }
  std::string out_, messages_;
  int write_result_ = -2;
};

TEST_F(LefWrite, LibraryIsWrittenAsItsExactText) {
  read(kLibrary);
  ASSERT_EQ(result_, 0);
  add_keepouts();
  std::string text = write();
  EXPECT_EQ(write_result_, 0) << messages_;
  EXPECT_EQ(text, kWritten);
  EXPECT_NE(messages_.find("WARNING[output_matching_site]:No site matches model:RAM.\n"), std::string::npos);
}

TEST_F(LefWrite, PolygonModeKeepsThePolygon) {
  read(kLibrary);
  bmodeG |= BMODE_LEF_POLYGONS;
  std::string text = write();
  bmodeG &= ~BMODE_LEF_POLYGONS;
  // The points in the store's order: from the lowest left corner clockwise.
  EXPECT_NE(text.find("      LAYER  metal1 ;\n        POLYGON 0.500 0.100 0.500 0.400 0.600 0.400 0.600 1.500 0.700 1.500 "
                      "0.700 0.100 ;\n      LAYER  metal2 ;\n        POLYGON 0.500 2 0.500 2.200 0.700 2.200 0.700 2 ;\n"),
            std::string::npos)
      << text;
}

TEST_F(LefWrite, UsedModelsWithoutANetlistWriteEveryMacro) {
  read(kLibrary);
  ASSERT_EQ(ICused_model_treeG, nullptr);
  std::string text = write(1);
  EXPECT_EQ(write_result_, 0);
  EXPECT_NE(messages_.find("used models requested but netlist was not output first.\n"), std::string::npos);
  EXPECT_NE(messages_.find("All cells will be output.\n"), std::string::npos);
  EXPECT_NE(text.find("MACRO RAM\n"), std::string::npos);
  EXPECT_NE(text.find("MACRO INV\n"), std::string::npos);
}

TEST_F(LefWrite, FailuresLeaveNoFileAndAnEarlierFileWhole) {
  std::string text = write();
  EXPECT_EQ(write_result_, 1);
  EXPECT_NE(messages_.find("No technology is present.  Aborted.\n"), std::string::npos) << messages_;
  EXPECT_FALSE(ztest::file_exists(out_));
  // Technology without models: the header and technology are not left half written.
  read(leftest::kTech);
  ztest::write_file(out_, "earlier\n");
  Ystructure_free_models();
  write();
  EXPECT_EQ(write_result_, 1);
  EXPECT_NE(messages_.find("No valid model information.  Aborted.\n"), std::string::npos) << messages_;
  EXPECT_EQ(ztest::read_file(out_), "earlier\n");
  std::string missing = dir_.file("no/such/dir.lef");
  messages_ = ztest::captured([&] { write_result_ = write_lef(missing.c_str(), 0, nullptr); });
  EXPECT_EQ(write_result_, 1);
  EXPECT_NE(messages_.find("ERROR[write_lef]:Could not open file:"), std::string::npos) << messages_;
}

}  // namespace
