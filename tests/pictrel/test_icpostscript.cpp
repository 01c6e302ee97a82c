// Printing through the "zorvex" canvas item: the PostScript text and what
// ghostscript renders from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "demo.h"

using ztest::RunResult;

namespace {

using PictrelPostscript = ztest::WindowTest;

TEST_F(PictrelPostscript, FilledRectangleWithoutBorderIsPathColourAndFill) {
  RunResult r = demo({{"DEMO_DRAW", "psrect"},
                      {"DEMO_EVAL", "list [icpostscript install -scale 1] [icpostscript install] [.c postscript]"}});
  std::string text = ztest::eval_answer(r);
  // The first install answers the item's id, the second nothing.
  EXPECT_EQ(text.substr(0, 6), "0 2 {}") << text;
  EXPECT_NE(text.find("40 40 moveto 120 0 rlineto 0 120 rlineto -120 0 rlineto closepath\n"
                      "1.000 0.000 0.000 setrgbcolor AdjustColor\nfill\ngrestore"),
            std::string::npos)
      << text;
}

class PictrelPrint : public ztest::WindowTest {
 protected:
  // Prints the demo's drawing and renders the page with ghostscript: the
  // canvas at the page's lower left corner, one point per pixel.
  ztest::Screenshot print(const char *draw) {
    std::string ps = dir_.file("out.ps"), page = dir_.file("out.ppm");
    RunResult r = demo({{"DEMO_DRAW", draw},
                        {"DEMO_EVAL", "icpostscript install -scale 1; .c postscript -file " + ps +
                                          " -pagex 0 -pagey 0 -pageanchor sw -pagewidth 500p"}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    RunResult gs = ztest::run({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=ppmraw", "-r72",
                               "-g500x400", "-sOutputFile=" + page, ps});
    EXPECT_EQ(gs.status, 0) << gs.out << gs.err;
    ztest::Screenshot image;
    image.load(page);
    return image;
  }
};

TEST_F(PictrelPrint, GhostscriptRendersTheDrawing) {
  ztest::Screenshot page = print("rects");
  ASSERT_TRUE(page.ok());
  // PostScript x = x * 40 and y = y * 40 from the bottom, as on the screen.
  EXPECT_EQ(page.pixel(100, 300), "255,0,0");
  EXPECT_EQ(page.pixel(300, 120), "0,0,255");
  EXPECT_EQ(page.pixel(200, 300), "255,255,255");  // paper: the background is not printed
  ztest::Screenshot shapes = print("shapes");
  ASSERT_TRUE(shapes.ok());
  EXPECT_EQ(shapes.pixel(100, 130), "0,128,0");    // the triangle, filled even-odd
  EXPECT_EQ(shapes.pixel(100, 380), "255,0,255");  // the trapezoid
  EXPECT_EQ(shapes.pixel(100, 30), "255,255,255");
}

TEST_F(PictrelPostscript, StippledRectangleIsClippedAndStippled) {
  RunResult r = demo({{"DEMO_DRAW", "stipple"}, {"DEMO_EVAL", "icpostscript install; .c postscript"}});
  std::string text = ztest::eval_answer(r);
  size_t path = text.find("40 40 moveto 120 0 rlineto 0 120 rlineto -120 0 rlineto closepath\n"
                          "1.000 0.000 0.000 setrgbcolor AdjustColor\nclip ");
  ASSERT_NE(path, std::string::npos) << text;
  size_t fill = text.find("StippleFill", path);
  ASSERT_NE(fill, std::string::npos) << text;
  // Then the outline in the border colour (white on the black background).
  EXPECT_NE(text.find("grestore gsave\n40 40 moveto", fill), std::string::npos) << text;
  EXPECT_NE(text.find("1 setlinewidth 0 setlinejoin 0 setlinecap\n1.000 1.000 1.000 setrgbcolor AdjustColor\nstroke\n",
                      fill),
            std::string::npos)
      << text;
}

TEST_F(PictrelPostscript, PrintAreaScalesThePrintAndIsOutlinedOnTheScreen) {
  // The print area (0,0)-(5,5): 500 pixels over 5 units, scale 100.
  RunResult r = demo({{"DEMO_DRAW", "psrect"},
                      {"DEMO_EVAL", "icpostscript install; icpostscript printarea {0 0 5 5}; "
                                    "set before [demo_redraws]; set ps [.c postscript]; "
                                    "list [expr {[demo_redraws] - $before}] $ps"}});
  std::string text = ztest::eval_answer(r);
  // The redraw runs for the prepass too, which writes nothing.
  EXPECT_EQ(text.substr(0, 4), "0 2 ") << text;
  EXPECT_NE(text.find("100 100 moveto 300 0 rlineto 0 300 rlineto -300 0 rlineto closepath\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("40 40 moveto"), std::string::npos) << text;
  // On the screen the area is outlined in blue (colour 5) until cleared.
  ztest::Screenshot outlined = shot({{"DEMO_EVAL", "icpostscript printarea {0 0 5 5}; icredraw; update"}});
  EXPECT_EQ(outlined.pixel(200, 300), "0,0,255");
  ztest::Screenshot cleared = shot({{"DEMO_EVAL", "icpostscript printarea {0 0 5 5}; icredraw; icpostscript clear; "
                                                  "icredraw; update"}});
  EXPECT_EQ(cleared.pixel(200, 300), "0,0,0");
}

TEST_F(PictrelPostscript, PrintAreaAndCommandErrors) {
  struct Case {
    const char *command;
    const char *expected;
  };
  const Case cases[] = {
      {"icpostscript printarea {0 0 10 20}", "0 1 {0.000000 0.000000 10.000000 20.000000}"},
      {"icpostscript printarea {0 0 10 20}; icpostscript clear; icpostscript printarea",
       "0 0 {0.000000 0.000000 10.000000 20.000000}"},
      {"icpostscript printarea {0 0 10}", "1 "},
      {"icpostscript install -scale", "1 "},
      {"icpostscript -help", "1 "},
      {"icpostscript bogus", "0 "},
  };
  for (const Case &c : cases) {
    RunResult r = demo({{"DEMO_EVAL", std::string("demo_setwindow 0 0 10000 10000 1000 0; ") + c.command}});
    EXPECT_EQ(ztest::eval_answer(r).substr(0, strlen(c.expected)), c.expected) << c.command << "\n" << r.out;
  }
  RunResult r = demo({{"DEMO_EVAL", "icpostscript printarea {0 0 10}"}});
  EXPECT_NE((r.out + r.err).find("Improperly specified print rectangle."), std::string::npos) << r.out << r.err;
  r = demo({{"DEMO_EVAL", "icpostscript install -scale"}});
  EXPECT_NE((r.out + r.err).find("Not enough arguments to the -scale option."), std::string::npos) << r.out << r.err;
}

}  // namespace
