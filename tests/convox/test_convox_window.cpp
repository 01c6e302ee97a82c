// The translator's window under Xvfb: the graphics contexts, the icdraw
// switches, and the parasitics view of a routed wire checked by pixels at
// known design points, with its menu driven by xdotool.  Every run is
// bounded in time.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "../pictrel/xvfb.h"
#include "convox_fixture.h"
#include "gds_streams.h"

namespace {

constexpr const char *kRed = "255,0,0", *kBlack = "0,0,0";

// Two inverters and one metal-1 wire from the first's output to the
// second's input (the wire runs at y 0.6 from x 0.245 to 1.285 microns).
const char kWire[] =
    "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN w ;\nUNITS DISTANCE MICRONS 2000 ;\n"
    "DIEAREA ( 0 0 ) ( 4000 4000 ) ;\nCOMPONENTS 2 ;\n- u1 INV_X1 + PLACED ( 0 0 ) N ;\n"
    "- u2 INV_X1 + PLACED ( 2280 0 ) N ;\nEND COMPONENTS\nNETS 1 ;\n- n ( u1 ZN ) ( u2 A )\n"
    "  + ROUTED metal1 ( 560 1200 ) ( 2500 * ) ;\nEND NETS\nEND DESIGN\n";

class ConvoxWindow : public ConvoxTest {
 protected:
  std::unique_ptr<ztest::Xvfb> xvfb;
  std::map<std::string, std::pair<int, int>> points;
  std::string def_file = "w.def";  // the design the runs read

  void SetUp() override {
    ConvoxTest::SetUp();
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/gui", icdir + "/tcl/common"});
    for (const char *f : {"gui/translate.tcl", "gui/window.tcl", "common/exit.tcl"})
      ztest::run({"/bin/cp", std::string(PICTREL_TCL_DIR) + "/" + f, icdir + "/tcl/" + f});
    ztest::write_file(dir.file("w.def"), kWire);
    xvfb = std::make_unique<ztest::Xvfb>("1024x768x24");
    if (xvfb->display().empty()) GTEST_SKIP() << "no X display: Xvfb could not be started";
  }

  // The translator in its window on the wire design; at most 120 seconds.
  std::string run(const std::string &text) {
    const std::string lef = std::string(TEST_DATA_DIR) + "/nangate45/";
    ztest::write_file(dir.file("run.tcl"), ztest::kScreenHelpers + ("icread_lef " + lef + "Nangate45_tech.lef\nicread_lef " + lef +
                                                       "Nangate45_stdcell.lef\nicread_def -squareplus " + def_file + "\n" + text +
                                                       "\nexit\n"));
    ztest::RunResult r = ztest::run({"/usr/bin/timeout", "120", CONVOX, "-Q", "-g", "-d", "run.tcl", "w"},
                                    {{"ICDIR", icdir}, {"HOME", dir.path()}, {"DISPLAY", xvfb->display()}},
                                    dir.path());
    points = ztest::at_points(r.out);
    return r.out + r.err;
  }
  std::string colour(const std::string &shot_file, const std::string &name) {
    ztest::Screenshot s;
    s.load(dir.file(shot_file));
    auto it = points.find(name);
    if (it == points.end()) return "missing " + name;
    return s.pixel(it->second.first, it->second.second);
  }
  static std::string value(const std::string &out, const std::string &key) {
    size_t at = out.find("\n" + key + "=");
    if (at == std::string::npos) return "missing " + key;
    at += key.size() + 2;
    return out.substr(at, out.find('\n', at) - at);
  }
};

TEST_F(ConvoxWindow, ContextsAndDrawSwitches) {
  std::string out = run(
      "puts \"first=[icgraphics_context]\"\n"
      "puts \"open=[icdraw fast] [icdraw boundary] [icdraw sboundary] [icdraw gdslayers] [icdraw multi_net_draw] "
      "[icdraw editmode] [icdraw pins]\"\n"
      "puts \"para=[icgraphics_context paragraph] $icmenu_shownG(parasitics) $icmenu_shownG(design)\"\n"
      "puts \"bogus=[catch {icgraphics_context bogus}]\"\n"
      "puts \"many=[catch {icgraphics_context a b c d}]\"\n"
      "puts \"sizer=[catch {icgraphics_context sizer} m] $m [icgraphics_context] $icmenu_shownG(parasitics)\"\n"
      "icgraphics_context para\n"
      "puts \"noname=[catch {icgraphics_context model} m] $m [catch {icgraphics_context model NOSUCH}]\"\n"
      "puts \"model=[icgraphics_context model INV_X1] [icgraphics_context] $icmenu_shownG(model) "
      "$icmenu_shownG(parasitics)\"\n"
      "puts \"unset=[icgraphics_context unset] $icmenu_shownG(parasitics)\"\n"
      "puts \"modes=[icdraw routing] [icdraw ports] [icdraw keepouts] [icdraw para_real]\"\n"
      "puts \"set=[icdraw ports solid] [icdraw KEEP border] [icdraw rou outline] $icmenuG(ports)\"\n"
      "puts \"pins=[catch {icdraw pins border}]\"\n"
      "puts \"axis=[icdraw AXI 1] [icdraw axis] $icmenuG(axis) [icdraw bordercolor 1]\"\n"
      "puts \"multi=[icdraw multi_net_draw 1] [icdraw multi_net_draw]\"\n"
      "puts \"para=[icdraw PARA_GRAPH 1] [icdraw para] $icmenuG(para_graph)\"\n"
      "puts \"mode=[icdraw mode] [icdraw mode zero] [icdraw mode]\"\n"
      "puts \"short=[catch {icdraw}] [catch {icdraw a b c d e}] [catch {icdraw nothing}]\"\n"
      "puts \"state=[iclayers state metal1] [iclayers ignore metal1][iclayers state metal1]\"\n"
      "icgraphics_context ioeditor\n"
      "puts \"io=[catch {icgraphics_context model NOSUCH}] [icgraphics_context] [llength [info commands iccore]] "
      "$icmenu_shownG(ioeditor)\"\n"
      "icgraphics_context design\nicfree_ckt\n"
      "puts \"nonet=[catch {icgraphics_context ioeditor} m] $m [icgraphics_context] $icmenu_shownG(design) "
      "$icmenu_shownG(ioeditor)\"\n");
  EXPECT_EQ(value(out, "first"), "unset") << out;
  // Opening: fast drawing and boundaries on, sboundary and edit mode off,
  // single-net drawing and GDS layers on, the pins as they were (off).
  EXPECT_EQ(value(out, "open"), "1 1 0 1 0 0 off");
  EXPECT_EQ(value(out, "para"), "parasitics 1 0");
  EXPECT_EQ(value(out, "bogus"), "1");
  EXPECT_EQ(value(out, "many"), "1");
  EXPECT_NE(out.find("ERROR[icgraphics_context]:Wrong # of args!\n"
                     "icgraphics_context [design | model | sizer | gds2 | ioeditor | parasitics] <modelName>\n"
                     "icgraphics_context tilemap <filename> [swapped] - draw a mapped file.\n"),
            std::string::npos);
  // The sizer view, without sizer layers, hides every menu.
  EXPECT_EQ(value(out, "sizer"), "0 sizer sizer 0");
  // The model view names its model; without a name or with an unknown one
  // the switch fails as the others do.
  EXPECT_EQ(value(out, "noname"), "1 parasitics 1");
  EXPECT_NE(out.find("ERROR[icgraphics_context]:Invalid # of arguments."), std::string::npos);
  EXPECT_NE(out.find("ERROR[icgraphics_context]:model:NOSUCH not found."), std::string::npos);
  EXPECT_EQ(value(out, "model"), "model INV_X1 model INV_X1 1 0");
  EXPECT_EQ(value(out, "unset"), "unset 0");
  // Opening: routing as it was (off), ports and keepouts off.
  EXPECT_EQ(value(out, "modes"), "off off off 0");
  EXPECT_EQ(value(out, "set"), "solid border outline solid");
  EXPECT_EQ(value(out, "pins"), "1");
  EXPECT_NE(out.find("ERROR[icdraw]:Invalid arguments to pins command."), std::string::npos);
  EXPECT_EQ(value(out, "axis"), "1 1 1 1");
  EXPECT_EQ(value(out, "multi"), "1 1");
  EXPECT_EQ(value(out, "para"), "parasitics 1 0");
  EXPECT_NE(out.find("\npara=1 0 1\n"), std::string::npos);
  EXPECT_EQ(value(out, "mode"), "expand zero zero");
  EXPECT_EQ(value(out, "short"), "1 1 1");
  EXPECT_NE(out.find("ERROR[icdraw]:wrong # of args!"), std::string::npos);
  EXPECT_NE(out.find("icdraw axis [on | off]\nicdraw bordercolor [off | on]\n"), std::string::npos);
  EXPECT_NE(out.find("icdraw fast [off | on]\n"), std::string::npos);
  EXPECT_NE(out.find("ERROR[icdraw]:Unknown option:nothing"), std::string::npos);
  EXPECT_EQ(value(out, "state"), "1 0");
  // A failed switch out of the I/O editor keeps its core command; one into
  // it without a netlist fails and keeps the design view.
  EXPECT_EQ(value(out, "io"), "1 ioeditor 1 1");
  EXPECT_EQ(value(out, "nonet"), "1 design design 1 0");
  EXPECT_NE(out.find("ERROR[icgraphics_context]:Need a valid netlist."), std::string::npos);
}

// The shapes of the wire's net in the display planes: the wire solid in
// the layer's colour, the pins outlined; the RC graph on top; a net switched
// off and a click on the menu's para_real entry take them away again.
TEST_F(ConvoxWindow, ParasiticsViewPaintsTheNetAndItsGraph) {
  std::string out = run(
      "iclayers color metal1 red\niclayers stipple metal1 none\n"
      "puts \"ctx=[icgraphics_context parasitics]\"\n"
      "icdraw routing solid\nicdraw ports outline\nicdraw para_real 1\nupdate\n"
      "at wire 0.8 0.6\nat inside_pin 0.2775 0.3\nat pin_edge 0.23 0.3\nat off 0.8 1.2\n"
      "shot shapes.ppm\n"
      "icdraw routing off\nshot no_routing.ppm\n"
      "set g [icnet parasitics -graph n]\n"
      "lassign [lindex $g 1] p1 p2\n"
      "at node1 [lindex $p1 6] [lindex $p1 7]\nat node2 [lindex $p2 6] [lindex $p2 7]\n"
      "at edge [expr {([lindex $p1 6] + [lindex $p2 6]) / 2}] [expr {([lindex $p1 7] + [lindex $p2 7]) / 2}]\n"
      "icdraw ports off\nicdraw para_graph 1\nshot graph.ppm\n"
      "icdraw net n off\nshot net_off.ppm\nicdraw net n on\nicdraw ports outline\nicdraw para_graph 0\n"
      // The menu's first entry is para_real: a click turns it off.
      "tk_popup .menubar.parasitics 400 400\nupdate\n"
      "set mx [expr {[winfo rootx .menubar.parasitics] + 30}]\n"
      "set my [expr {[winfo rooty .menubar.parasitics] + [.menubar.parasitics yposition 0] + 8}]\n"
      "exec sh -c \"sleep 0.8; xdotool mousemove $mx $my click 1\" &\n"
      "after 4000 {icmenu continue}\nicwait\n"
      "puts \"clicked=[icdraw para_real] $icmenuG(para_real)\"\n"
      "shot clicked.ppm\n");
  EXPECT_EQ(value(out, "ctx"), "parasitics") << out;
  EXPECT_EQ(colour("shapes.ppm", "wire"), kRed) << out;
  EXPECT_EQ(colour("shapes.ppm", "inside_pin"), kBlack);  // outlined only
  EXPECT_EQ(colour("shapes.ppm", "off"), kBlack);
  ztest::Screenshot shapes;
  shapes.load(dir.file("shapes.ppm"));
  ASSERT_TRUE(shapes.ok());
  // The pin's left edge lies within a pixel of its design point.
  auto [ex, ey] = points["pin_edge"];
  EXPECT_TRUE(shapes.pixel(ex, ey) == kRed || shapes.pixel(ex + 1, ey) == kRed || shapes.pixel(ex - 1, ey) == kRed);
  EXPECT_EQ(colour("no_routing.ppm", "wire"), kBlack);
  EXPECT_EQ(colour("no_routing.ppm", "pin_edge"), colour("shapes.ppm", "pin_edge"));
  // The pin nodes carry their crosses, the wire's resistor a thick line.
  const std::string node = colour("graph.ppm", "node1");
  EXPECT_NE(node, kBlack);
  EXPECT_EQ(colour("graph.ppm", "node2"), node);
  EXPECT_NE(colour("graph.ppm", "edge"), kBlack);
  for (const char *p : {"node1", "node2", "edge", "pin_edge"}) EXPECT_EQ(colour("net_off.ppm", p), kBlack) << p;
  EXPECT_EQ(value(out, "clicked"), "0 0");
  EXPECT_EQ(colour("clicked.ppm", "pin_edge"), kBlack);
}

// With every net's shapes in the view, a wire of another net over a pin
// hides it there: the pin's graph node still knows its pin.
TEST_F(ConvoxWindow, AGraphMadeAfterTheViewKnowsItsCoveredPins) {
  std::string two(kWire);
  two.replace(two.find("NETS 1 ;"), 8, "NETS 2 ;");
  two.replace(two.find("END NETS"), 8, "- m ( u1 A )\n  + ROUTED metal1 ( 2505 400 ) ( * 2000 ) ;\nEND NETS");
  ztest::write_file(dir.file("w.def"), two);
  std::string out = run("icgraphics_context parasitics\nputs \"n=[icnet index n] m=[icnet index m]\"\n"
                        "puts \"graph=[lindex [icnet parasitics -graph n] 1]\"\n");
  EXPECT_NE(out.find("\nn=1 m=2\n"), std::string::npos) << out;  // m's shapes go in after n's
  EXPECT_NE(out.find("\ngraph={PIN 1 u1 ZN O 0.0 "), std::string::npos) << out;
  EXPECT_NE(out.find("} {PIN 2 u2 A I 0.0 "), std::string::npos);
  EXPECT_EQ(out.find("can't reference global pin"), std::string::npos);
}

// The design view frames the placed instances with a tenth of the larger
// side around them and paints the shown nets' routing in the layer's
// colour, full width or as centre lines; a net switched off, the routing
// switched off or the layer hidden take the wire away.
TEST_F(ConvoxWindow, DesignViewFramesTheInstancesAndPaintsTheRouting) {
  std::string out = run(
      "iclayers color metal1 red\niclayers stipple metal1 none\n"
      "puts \"ctx=[icgraphics_context design] $icmenu_shownG(design) $icmenu_shownG(parasitics)\"\n"
      "icdraw routing solid\nupdate\n"
      "puts \"canvas=[winfo rootx .c] [winfo rooty .c] [winfo height .c]\"\n"
      "at left 0 0.7\nat right 1.52 0.7\nat bottom 0.76 0\nat top 0.76 1.4\n"
      "at wire 0.8 0.6\nat beside 0.8 0.625\nat off 0.8 1.2\nat u1_top 0.19 1.4\n"
      "shot expand.ppm\n"
      "icdraw mode zero\nshot zero.ppm\nicdraw mode expand\n"
      "icdraw net n off\nshot net_off.ppm\nicdraw net n on\n"
      "icdraw routing off\nshot routing_off.ppm\nicdraw routing solid\n"
      "iclayers ignore metal1\nshot hidden.ppm\n");
  EXPECT_EQ(value(out, "ctx"), "design 1 0") << out;
  int cx = 0, cy = 0, height = 0;
  std::istringstream(value(out, "canvas")) >> cx >> cy >> height;
  // The instances span 1.52 x 1.4 microns: the window adds a tenth of the
  // wider side on each side; the canvas's wider shape leaves the extra
  // width on the right.
  const int margin = (points["right"].first - points["left"].first) / 10;
  EXPECT_GT(margin, 10) << out;
  EXPECT_NEAR(points["left"].first - cx, margin, 2);
  EXPECT_NEAR(points["top"].second - cy, margin, 2);
  EXPECT_NEAR(cy + height - points["bottom"].second, margin, 2);
  ztest::Screenshot expand;
  expand.load(dir.file("expand.ppm"));
  ASSERT_TRUE(expand.ok());
  EXPECT_EQ(colour("expand.ppm", "wire"), kRed);
  EXPECT_EQ(colour("expand.ppm", "beside"), kRed);  // within the half width of 0.035
  EXPECT_EQ(colour("expand.ppm", "off"), kBlack);
  // The boundary of u1 runs along its top edge.
  auto [tx, ty] = points["u1_top"];
  EXPECT_TRUE(expand.pixel(tx, ty) != kBlack || expand.pixel(tx, ty + 1) != kBlack || expand.pixel(tx, ty - 1) != kBlack);
  ztest::Screenshot zero;
  zero.load(dir.file("zero.ppm"));
  auto [wx, wy] = points["wire"];
  EXPECT_TRUE(zero.pixel(wx, wy) == kRed || zero.pixel(wx, wy + 1) == kRed || zero.pixel(wx, wy - 1) == kRed);
  EXPECT_EQ(colour("zero.ppm", "beside"), kBlack);
  for (const char *shot : {"net_off.ppm", "routing_off.ppm", "hidden.ppm"}) {
    EXPECT_EQ(colour(shot, "wire"), kBlack) << shot;
    EXPECT_EQ(colour(shot, "beside"), kBlack) << shot;
  }
}

// The die options: the die area set, refused and given back, and its
// outline drawn in the die colour.  A refused area keeps the die and the
// user-die bit as they were.
TEST_F(ConvoxWindow, TheDieAreaAndItsColour) {
  std::string out = run(
      "icgraphics_context design\n"
      "puts \"set=[icdraw diearea {0 0 3 2}]\"\n"
      "icdraw diearea unset\n"
      "puts \"badx=[catch {icdraw diearea {3 0 1 2}}] [icdraw diearea]\"\n"
      "puts \"count=[catch {icdraw diearea {1 2 3}}]\"\n"
      "puts \"again=[icdraw diearea {-0.5 -0.5 2 1.9}]\"\n"
      "puts \"color=[icdraw diecolor 0]\"\n"
      "puts \"badcolor=[catch {icdraw diecolor 100000}]\"\n"
      "puts \"die=[icdraw die 1] [icdraw die]\"\n"
      "icdraw diecolor green\nicdraw boundary 0\n"
      "at die_left -0.5 0.7\nat inside 0.8 1.2\nshot die.ppm\n");
  EXPECT_EQ(value(out, "set"), "0 0 3 2 1") << out;
  EXPECT_NE(out.find("ERROR[icdraw]:invalid x coordinates."), std::string::npos);
  const std::string badx = value(out, "badx");
  EXPECT_EQ(badx.substr(0, 2), "1 ");
  EXPECT_EQ(badx.substr(badx.size() - 1), "0");  // the user bit stays clear
  EXPECT_EQ(value(out, "count"), "1");
  EXPECT_NE(out.find("ERROR[icdraw]:wrong number of arguments to icdraw diearea command."), std::string::npos);
  EXPECT_EQ(value(out, "again"), "-0.500 -0.500 2 1.900 1");
  EXPECT_EQ(value(out, "color"), "0");
  EXPECT_EQ(value(out, "badcolor"), "1");
  EXPECT_NE(out.find("ERROR[icdraw]:Invalid color: 100000"), std::string::npos);
  EXPECT_EQ(value(out, "die"), "1 1");
  ztest::Screenshot die;
  die.load(dir.file("die.ppm"));
  ASSERT_TRUE(die.ok());
  auto [dx, dy] = points["die_left"];
  EXPECT_TRUE(die.pixel(dx, dy) != kBlack || die.pixel(dx + 1, dy) != kBlack || die.pixel(dx - 1, dy) != kBlack) << out;
  EXPECT_EQ(colour("die.ppm", "inside"), kBlack);
}

// Choosing what the design view draws: cell types, one instance, the
// area report, and the instance highlighted through the typed dialogue
// (help, a name, then "ic-clear" and "cancel" typed by xdotool).
TEST_F(ConvoxWindow, CellTypesOneInstanceTheAreaReportAndTheHighlight) {
  std::string out = run(
      "icgraphics_context design\n"
      "puts \"types=[icdraw celltype {FEEDTHRU PMOS} off]\"\n"
      "puts \"bad=[catch {icdraw celltype {STANDARD bogus} on}] [icdraw celltype]\"\n"
      "puts \"one=[icdraw single_instance u2] [icdraw SINGLE_I]\"\n"
      "at u1_top 0.19 1.4\nat u2_top 1.33 1.4\nshot single.ppm\n"
      "puts \"all=<[icdraw single_instance all]>\"\n"
      "puts \"info=[icdraw info {0.1 0.5 0.3 0.7}]\"\n"
      "puts \"infobad=[catch {icdraw info {1 2 3}}]\"\n"
      "proc typed {args} { exec sh -c \"sleep 0.5; [join [lmap w $args {string cat \"xdotool type '$w'; xdotool key Return; sleep 0.3\"}] {; }]\" & }\n"
      "typed ? u2\n"
      "puts \"select=<[icdraw select_inst]>\"\n"
      "shot highlight.ppm\n"
      "typed ic-clear\nputs \"clear=[icdraw select_inst]\"\nshot cleared.ppm\n"
      "typed cancel\nputs \"cancel=[icdraw select_inst]\"\n"
      // Without a command entry the prompt cannot be asked: the dialogue ends, never asks again.
      "set keep $icsymbolicNameG(iccommand); unset icsymbolicNameG(iccommand)\n"
      "puts \"noentry=[catch {icdraw select_inst} m] $m\"\n"
      "set icsymbolicNameG(iccommand) $keep\n"
      "puts \"transcript=[string map {\\n |} [.transcript get 1.0 end-1c]]\"\n");
  EXPECT_EQ(value(out, "types"), "STANDARD PAD HARDCELL SOFTCELL NMOS GROUP SPACER ANTENNA COVERCELL SOFTCOVERCELL FPGA PORT") << out;
  EXPECT_EQ(value(out, "bad"), "1 STANDARD PAD HARDCELL SOFTCELL NMOS GROUP SPACER ANTENNA COVERCELL SOFTCOVERCELL FPGA PORT");
  EXPECT_NE(out.find("ERROR[icdraw]:unknown model type:bogus"), std::string::npos);
  EXPECT_EQ(value(out, "one"), "u2 u2");
  EXPECT_EQ(value(out, "all"), "<>");
  EXPECT_NE(out.find("\ninfo=\n"), std::string::npos);
  EXPECT_NE(out.find("\nu1\n1 n\n"), std::string::npos);
  EXPECT_NE(out.find("ERROR[icdraw]:wrong number of arguments to icdraw info command."), std::string::npos);
  const std::string transcript = value(out, "transcript");
  EXPECT_NE(transcript.find("(? for help)?|% # Help :|% #    Enter \"cancel\" to cancel command|"
                            "% #    Enter \"ic-clear\" to turn highlite off|% #  |"),
            std::string::npos) << transcript;
  EXPECT_EQ(value(out, "select"), "<>");
  EXPECT_EQ(value(out, "clear"), "0");
  EXPECT_EQ(value(out, "cancel"), "0");
  EXPECT_EQ(value(out, "noentry"), "1 Must abort command.");
  auto edge = [&](const std::string &shot, const std::string &point) {
    ztest::Screenshot s;
    s.load(dir.file(shot));
    auto [x, y] = points[point];
    for (int dy : {0, 1, -1})
      if (s.pixel(x, y + dy) != kBlack) return s.pixel(x, y + dy);
    return std::string(kBlack);
  };
  constexpr const char *kGreen = "0,128,0", *kMagenta = "255,0,255";
  EXPECT_EQ(edge("single.ppm", "u1_top"), kBlack);
  EXPECT_EQ(edge("single.ppm", "u2_top"), kGreen);
  EXPECT_EQ(edge("highlight.ppm", "u2_top"), kMagenta);  // colour 8
  EXPECT_EQ(edge("highlight.ppm", "u1_top"), kGreen);
  EXPECT_EQ(edge("cleared.ppm", "u2_top"), kGreen);
}

// The buffer-tree and datapath options before and after a constraints
// file gives one of each; a select without a datapath name is an error,
// and a buffer tree not found opens the dialogue ("cancel" typed).
TEST_F(ConvoxWindow, BufferTreesAndDatapaths) {
  ztest::write_file(dir.file("w.con"), "NET n BUFFER SKEW 0.5\nDATAPATH dp\nSTAGE s u1 , u2\nENDATAPATH\n");
  std::string out = run(
      "icgraphics_context design\n"
      "puts \"none=<[icdraw datapath name]> <[icdraw buffer name 1]>\"\n"
      "icread_con w.con\n"
      "puts \"noword=[catch {icdraw datapath select}] [catch {icdraw datapath name}]\"\n"
      "puts \"dp=[icdraw datapath select dp] [icdraw datapath name] [icdraw datapath numbits] [icdraw datapath numstages]\"\n"
      "puts \"bits=[icdraw datapath bit -3] [icdraw datapath bit 1] [icdraw datapath multibits 1] [icdraw datapath stage]\"\n"
      "puts \"dpbad=[catch {icdraw datapath select bogus}] [catch {icdraw datapath name}] [catch {icdraw datapath what}]\"\n"
      "puts \"buf=[icdraw buffer name n] [icdraw buffer name 1] [icdraw buffer loads n 1] [icdraw buffer nets 1]\"\n"
      "puts \"levels=[icdraw buffer numlevels n] [icdraw buffer max_depth n 5] [icdraw buffer stage n -2]\"\n"
      "puts \"bufbad=[catch {icdraw buffer loads}] [catch {icdraw buffer loads m}] [catch {icdraw buffer what x}]\"\n"
      "puts \"select=[icdraw buffer select n]\"\n"
      "exec sh -c {sleep 0.5; xdotool type cancel; xdotool key Return} &\n"
      "puts \"dialogue=[icdraw buffer select m]\"\n");
  EXPECT_EQ(value(out, "none"), "<> <>") << out;
  EXPECT_EQ(value(out, "noword"), "1 1");
  EXPECT_NE(out.find("ERROR[icdraw]:Not enough arguments to the icdraw datapath select command."), std::string::npos);
  EXPECT_NE(out.find("ERROR[icdraw]:Datapath not selected."), std::string::npos);
  EXPECT_EQ(value(out, "dp"), "dp dp 2 1");
  EXPECT_EQ(value(out, "bits"), "0 1 1 0");
  EXPECT_EQ(value(out, "dpbad"), "1 1 1");
  EXPECT_NE(out.find("ERROR[icdraw]:Datapath:bogus not found"), std::string::npos);
  EXPECT_NE(out.find("ERROR[icdraw]:Unknown option:what to the icdraw datapath command."), std::string::npos);
  EXPECT_EQ(value(out, "buf"), "n n 1 0");
  std::istringstream levels(value(out, "levels"));
  int numlevels = -1, depth = -1, stage = -1;
  levels >> numlevels >> depth >> stage;
  EXPECT_EQ(depth, std::min(5, numlevels));
  EXPECT_EQ(stage, 0);
  EXPECT_EQ(value(out, "bufbad"), "1 1 1");
  EXPECT_NE(out.find("ERROR[icdraw]:Not enough arguments to the icdraw buffer loads command."), std::string::npos);
  EXPECT_NE(out.find("ERROR[icdraw]:could not find buffered net index:m"), std::string::npos);
  EXPECT_NE(out.find("ERROR[icdraw]:Unknown option to the icdraw buffer command."), std::string::npos);
  EXPECT_EQ(value(out, "select"), "1");
  EXPECT_NE(out.find("ERROR[icdraw]:could not find buffer tree:m"), std::string::npos);
  EXPECT_EQ(value(out, "dialogue"), "0");
}

// Edit mode builds the tile database of the instances' ports: the tiles
// under a point on u1's input pin, all of them and the solid ones.
TEST_F(ConvoxWindow, EditModeTellsAndPicksTheTilesUnderAPoint) {
  std::string out = run(
      "puts \"before=[catch {ictell_tile 0 0} m] [string trim $m] [catch {icpick_tile 0 0}]\"\n"
      "icgraphics_context design\n"
      "puts \"edit=[icdraw editmode 1] metal1=[iclayers id metal1]\"\n"
      "puts \"tell=[string map {\\n |} [ictell_tile 0.1 0.6]]\"\n"
      "puts \"pick=[icpick_tile 0.1 0.6]\"\n"
      "puts \"one=[icpick_tile 0.1 0.6 [iclayers id metal1]] <[icpick_tile 0.1 0.6 1]>\"\n"
      "puts \"bad=[catch {icpick_tile 0 0 0}] <[icpick_tile 0.8 1.2]>\"\n"
      "icdraw mode off\nputs \"off=[string map {\\n |} [ictell_tile 0.1 0.6]]\"\n"
      "puts \"leave=[icdraw editmode 0] [catch {icpick_tile 0.1 0.6}]\"\n");
  EXPECT_EQ(value(out, "before"), "1 Must be in edit mode. 1") << out;
  EXPECT_NE(out.find("ERROR[icpick_tile]:Not in the Edit mode.  Please enter Edit Mode."), std::string::npos);
  const std::string edit = value(out, "edit");
  const std::string metal1 = edit.substr(edit.find('=') + 1);
  EXPECT_EQ(edit.substr(0, 1), "1");
  // The tile is the pin's own rectangle (RECT 0.06 0.525 0.165 0.7 of the
  // cell), not snapped to a coarser grid.
  const std::string pick = value(out, "pick");
  EXPECT_EQ(pick, "{0.060 0.525 0.165 0.700 PORT layer " + metal1 + "}");
  EXPECT_EQ(value(out, "tell").rfind("{LOC {0.100 0.600}| {LAYER ", 0), 0u);
  EXPECT_NE(value(out, "tell").find("| {LAYER " + metal1 + " {0.060 0.525 0.165 0.700} PORT} |"), std::string::npos);
  EXPECT_NE(value(out, "tell").find(" SPACE} |"), std::string::npos);
  EXPECT_EQ(value(out, "one"), pick + " <>");
  EXPECT_EQ(value(out, "bad"), "1 <>");
  EXPECT_NE(out.find("ERROR[icpick_tile]:Layer:0 out of bounds."), std::string::npos);
  EXPECT_EQ(value(out, "off"), "{LOC {0.100 0.600}|}||");
  EXPECT_EQ(value(out, "leave"), "0 1");
}

// On gcd, edit mode's tiles under points on cells' pins and on wires are
// the pins KLayout finds there, on the same layers: each solid tile holds
// the point, and the layers with one lie between those whose pins hold the
// point by a margin and those whose pins touch it.  Wires are not part of
// the tile database: a point on a wire alone has no solid tile.
TEST_F(ConvoxWindow, GcdEditModeTilesAreThePinsKlayoutFinds) {
  const std::string nangate = std::string(TEST_DATA_DIR) + "/nangate45/";
  ztest::run({"/bin/cp", nangate + "gcd_nangate45.def", dir.file("gcd.def")});
  def_file = "gcd.def";
  ztest::RunResult k = ztest::run(
      {"/usr/bin/klayout", "-b", "-r", TEST_SOURCE_DIR "/tools/layer_points.rb", "-rd",
       "lef=" + nangate + "Nangate45_tech.lef," + nangate + "Nangate45_stdcell.lef", "-rd", "def=" + dir.file("gcd.def"),
       "-rd", "every=97"},
      {{"HOME", dir.path()}});
  struct Point {
    std::string kind, x, y;
    std::set<std::string> inside, touch;
  };
  auto names = [](const std::string &list) {
    std::set<std::string> set;
    std::istringstream words(list);
    for (std::string name; std::getline(words, name, ',');)
      if (name != "-") set.insert(name);
    return set;
  };
  std::vector<Point> wanted;
  std::string script = "icgraphics_context design\nicdraw editmode 1\n"
                       "for {set i 1} {$i <= [iclayers number]} {incr i} { puts \"name $i=[iclayers name $i]\" }\n";
  std::istringstream lines(k.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, inside, touch, wires;
    Point p;
    if (!(words >> word >> p.kind >> p.x >> p.y >> inside >> touch >> wires) || word != "point") continue;
    p.inside = names(inside), p.touch = names(touch);
    script += "puts \"pick " + std::to_string(wanted.size()) + "=[icpick_tile " + p.x + " " + p.y + "]\"\n";
    wanted.push_back(p);
  }
  ASSERT_GT(wanted.size(), 80u) << k.out << k.err;
  const std::string out = run(script);
  int pins = 0, bare = 0;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const Point &p = wanted[i];
    SCOPED_TRACE(p.kind + " " + p.x + " " + p.y);
    const double x = std::stod(p.x), y = std::stod(p.y);
    std::string pick = value(out, "pick " + std::to_string(i));
    std::set<std::string> ours;
    for (size_t at = pick.find('{'); at != std::string::npos; at = pick.find('{', at + 1)) {
      double x1, y1, x2, y2;
      char kind[32];
      int layer = 0;
      ASSERT_EQ(sscanf(pick.c_str() + at, "{%lf %lf %lf %lf %31s layer %d}", &x1, &y1, &x2, &y2, kind, &layer), 6) << pick;
      EXPECT_STREQ(kind, "PORT");
      EXPECT_TRUE(x1 <= x && x <= x2 && y1 <= y && y <= y2) << pick;
      ours.insert(value(out, "name " + std::to_string(layer)));
    }
    EXPECT_TRUE(std::includes(ours.begin(), ours.end(), p.inside.begin(), p.inside.end())) << pick;
    EXPECT_TRUE(std::includes(p.touch.begin(), p.touch.end(), ours.begin(), ours.end())) << pick;
    pins += !p.inside.empty();
    bare += p.touch.empty();
  }
  EXPECT_GT(pins, 40);  // both kinds of point are there to compare
  EXPECT_GT(bare, 10);
}

// icmove_inst driven by xdotool: an instance picked at its centre, a
// reference point, and a new point; the instance lands where its box was
// dragged, its centre moved by the distance between the two points (within
// a pixel).  Where u3 overlaps u1 the pick shows each in index order and
// asks; "n" goes on to the next, cycling, and an empty line takes the one
// shown.
TEST_F(ConvoxWindow, MovedInstancesLandWherePickedAndOverlapsAreCycled) {
  std::string def = kWire;
  def.replace(def.find("COMPONENTS 2"), 12, "COMPONENTS 3");
  def.insert(def.find("END COMPONENTS"), "- u3 INV_X1 + PLACED ( 400 0 ) N ;\n");
  ztest::write_file(dir.file("overlap.def"), def);
  def_file = "overlap.def";
  const std::string out = run(
      "icgraphics_context design\nupdate\n"
      "proc act {args} {\n"
      "  set cmd \"sleep 0.8\"\n"
      "  foreach s $args {\n"
      "    switch [lindex $s 0] {\n"
      "      click { lassign [screen_of [lindex $s 1] [lindex $s 2]] x y; append cmd \"; xdotool mousemove $x $y click 1\" }\n"
      "      type { append cmd \"; xdotool type '[lindex $s 1]'; xdotool key Return\" }\n"
      "      enter { append cmd \"; xdotool key Return\" }\n"
      "    }\n"
      "    append cmd \"; sleep 0.4\"\n"
      "  }\n"
      "  exec sh -c $cmd &\n"
      "}\n"
      "puts \"pixel=[expr {1.0 / ([lindex [icposition screen 1 0] 0] - [lindex [icposition screen 0 0] 0])}]\"\n"
      "act {click 1.33 0.7} {click 1.3 0.6} {click 1.1 0.95}\nicmove_inst\n"
      "puts \"u2=[icinstance xpos u2] [icinstance ypos u2]\"\n"
      "act {click 0.3 0.7} {type n} {type n} {enter} {click 0.3 0.7} {click 0.5 1.2}\nicmove_inst\n"
      "puts \"u1=[icinstance xpos u1] [icinstance ypos u1]\"\nputs \"u3=[icinstance xpos u3] [icinstance ypos u3]\"\n"
      "act {click 0.45 0.7} {type n} {enter} {click 0.45 0.7} {click 0.45 0.3}\nicmove_inst\n"
      "puts \"u3moved=[icinstance xpos u3] [icinstance ypos u3]\"\n"
      "puts \"help=[catch {icmove_inst -help}]\"\n"
      "puts \"transcript=[string map {\\n |} [.transcript get 1.0 end-1c]]\"\n");
  const double pixel = std::stod(value(out, "pixel"));
  ASSERT_GT(pixel, 0) << out;
  ASSERT_LT(pixel, 0.01);
  auto near = [&](const std::string &name, double x, double y) {
    double gx = 0, gy = 0;
    EXPECT_EQ(sscanf(value(out, name).c_str(), "%lf %lf", &gx, &gy), 2) << out;
    EXPECT_NEAR(gx, x, 1.5 * pixel + 0.001) << name << "\n" << out;
    EXPECT_NEAR(gy, y, 1.5 * pixel + 0.001) << name;
  };
  near("u2", 1.33 - 0.2, 0.7 + 0.35);
  // n, n: u1, u3, u1 again; the empty line takes u1.  u3 stays.
  near("u1", 0.19 + 0.2, 0.7 + 0.5);
  EXPECT_EQ(value(out, "u3"), "0.390 0.700");
  // The moved u1 still covers 0.45 0.7: "n" passes over it to u3.
  near("u3moved", 0.39, 0.7 - 0.4);
  EXPECT_EQ(value(out, "help"), "1");
  EXPECT_NE(out.find("ERROR[icmove_inst]:Wrong # of args!\nicmove_inst\n"), std::string::npos);
  const std::string t = value(out, "transcript");
  EXPECT_NE(t.find("# More than one match.  Choose correct cell.|% # Selected cell:u1|"
                   "% # If correct, enter <CR>. Otherwise enter n<CR> for next cell:|n|% # Selected cell:u3|"
                   "% # If correct, enter <CR>. Otherwise enter n<CR> for next cell:|n|% # Selected cell:u1|"),
            std::string::npos)
      << t;
}

// The grid extracted from the pins of the model in the window, beside
// gcd's TRACKS.  Extraction gives a layer one pitch, its LEF PITCH, on both
// axes; the DEF's tracks run at the site width (0.19) across metal1 and
// metal3 and at 0.14 across metal2, so those three axes differ in pitch.
// Only metal1 has pins: the other layers get offset 0, where the tracks sit
// at the LEF OFFSET.  INV_X1's metal1 votes (model coordinates count from
// the cell's centre, 0.19 0.7): the four votes of the supply stubs at
// x 0.075 from the left edge make x offset 0.075 - 0.19 + 0.14 = 0.025; the
// rails' centre lines (y 0 and 1.4) and the A pin make y offset 0, half a
// pitch off the tracks, which run between the rails.
TEST_F(ConvoxWindow, GridExtractedFromTheModelsPinsBesideGcdsTracks) {
  const std::string nangate = std::string(TEST_DATA_DIR) + "/nangate45/";
  ztest::run({"/bin/cp", nangate + "gcd_nangate45.def", dir.file("gcd.def")});
  def_file = "gcd.def";
  const std::string out = run(
      "puts \"none=[icgrid extract]\"\n"
      "puts \"model=[icgraphics_context model INV_X1]\"\n"
      "icgrid extract\nforeach e [icgrid list] { puts \"extract [lindex $e 0]=[lrange $e 1 end]\" }\n"
      "icgrid layer metal2 {0.38 0.1 0.28 0.2}\nicgrid layer metal3 {0.5 0.1 0.5 0.2}\n"
      "icgrid offset -layer metal1\nputs \"only=[icgrid layer metal1] [icgrid layer metal2] [icgrid layer metal3]\"\n"
      "icgrid layer metal2 {0.38 0.1 0.28 0.2}\nicgrid layer metal3 {0.5 0.15 0.5 0.25}\n"
      "icgrid offset\nputs \"all=[icgrid layer metal2] [icgrid layer metal3]\"\n");
  // Outside the model view there is nothing to vote: nothing is printed.
  EXPECT_EQ(value(out, "none"), "") << out;
  EXPECT_LT(out.find("\nmodel="), out.find("[grid_origin]:layer metal1 xgrid:0.140 offset:0.025\n"));
  EXPECT_LT(out.find("\nmodel="), out.find("[grid_origin]"));
  EXPECT_EQ(value(out, "model"), "model INV_X1");
  std::map<std::string, double> pitch;
  std::istringstream lef(ztest::read_file(nangate + "Nangate45_tech.lef"));
  std::string layer;
  for (std::string line; std::getline(lef, line);) {
    if (line.rfind("LAYER ", 0) == 0) layer = line.substr(6);
    if (double p; sscanf(line.c_str(), " PITCH %lf", &p) == 1) pitch[layer] = p;
  }
  std::istringstream def(ztest::read_file(dir.file("gcd.def")));
  int compared = 0, pitch_differs = 0;
  for (std::string line; std::getline(def, line);) {
    char axis;
    double start, step;
    char name[32];
    if (sscanf(line.c_str(), "TRACKS %c %lf DO %*d STEP %lf LAYER %31s", &axis, &start, &step, name) != 4) continue;
    SCOPED_TRACE(line);
    double xp, xo, yp, yo;
    ASSERT_EQ(sscanf(value(out, std::string("extract ") + name).c_str(), "%lf %lf %lf %lf", &xp, &xo, &yp, &yo), 4);
    const double got_pitch = axis == 'X' ? xp : yp, got_offset = axis == 'X' ? xo : yo;
    EXPECT_DOUBLE_EQ(got_pitch, pitch[name]);
    pitch_differs += std::fabs(step / 2000 - got_pitch) > 1e-9;
    if (std::string(name) == "metal1") EXPECT_DOUBLE_EQ(got_offset, axis == 'X' ? 0.025 : 0.0);
    else EXPECT_EQ(got_offset, 0.0);
    EXPECT_GT(start, 0);  // every track set starts at the LEF OFFSET, off the origin
    compared++;
  }
  EXPECT_EQ(compared, 20);
  EXPECT_EQ(pitch_differs, 3);
  // The offset form keeps each layer's pitch.  With a layer named, only its
  // pins vote and the layers without votes take its offsets; without one,
  // a layer without votes takes the offsets of the layer below.
  EXPECT_EQ(value(out, "only"), "metal1 0.140 0.025 0.140 0 metal2 0.380 0.025 0.280 0 metal3 0.500 0.025 0.500 0");
  EXPECT_EQ(value(out, "all"), "metal2 0.380 0.025 0.280 0 metal3 0.500 0.025 0.500 0");
}

// Violations added by a script are browsed and the current one is drawn
// in colour 6 at its area; its text reaches the window script as one word,
// brackets and all.  A run says that no checker is there, as an error.
TEST_F(ConvoxWindow, ViolationsAddedAreBrowsedAndTheCurrentOneDrawn) {
  std::string out = run(
      "proc icdrc_text {text} { puts \"shown=<[string map {\\n |} $text]>\" }\n"
      "icgraphics_context design\nicdraw routing solid\n"
      "puts \"empty=[icdrc_error next] <[icdrc_error current]> [icdrc_error sort]\"\n"
      "icdrc_error add {0.9 0.5 0.5 0.8} 3 {short [a] {b}}\n"
      "icdrc_error add {0 0 0.1 0.1} 5 second\n"
      "icdrc_error first\n"
      "puts \"current=[string map {\\n |} [icdrc_error current]]\"\n"
      "icdrc_error current -graphical\n"
      "at edge 0.5 0.7\nat inside 0.7 0.75\nshot violation.ppm\n"
      "icdrc_error next\nputs \"next=[string map {\\n |} [icdrc_error current]]\"\n"
      "puts \"sort=[icdrc_error sort xy] [icdrc_error sort] [catch {icdrc_error sort zz}]\"\n"
      "puts \"addbad=[catch {icdrc_error add {1 2 3} 1 x}] [catch {icdrc_error add {1 2 3 4} 1}]\"\n"
      "puts \"run=[catch {icdrc_error run -graphical}] [icdrc_error sort]\"\n"
      "icdrc_error clear -graphical\nshot cleared.ppm\n");
  EXPECT_EQ(value(out, "empty"), " <> none") << out;
  EXPECT_EQ(value(out, "current"), "{            1 out of 2|short [a] {b}}");
  EXPECT_NE(out.find("shown=<            1 out of 2|short [a] {b}>"), std::string::npos);
  EXPECT_EQ(value(out, "next"), "{            2 out of 2|second}");
  EXPECT_EQ(value(out, "sort"), "xy xy 1");
  EXPECT_EQ(value(out, "addbad"), "1 1");
  EXPECT_NE(out.find("ERROR[icdrc_error]:Incorrectly specified area.  Wrong number of points."), std::string::npos);
  EXPECT_NE(out.find("ERROR[icdrc_error]:Wrong number of arguments to the add subcommand."), std::string::npos);
  EXPECT_EQ(value(out, "run"), "1 none");
  EXPECT_NE(out.find("ERROR[icdrc_error]:No design-rule checker is available"), std::string::npos);
  EXPECT_EQ(out.find("No errors"), std::string::npos);
  EXPECT_NE(out.find("shown=<>"), std::string::npos);
  ztest::Screenshot shot;
  shot.load(dir.file("violation.ppm"));
  ASSERT_TRUE(shot.ok());
  auto [ex, ey] = points["edge"];
  constexpr const char *kYellow = "255,255,0";
  EXPECT_TRUE(shot.pixel(ex, ey) == kYellow || shot.pixel(ex + 1, ey) == kYellow || shot.pixel(ex - 1, ey) == kYellow)
      << shot.pixel(ex, ey);
  EXPECT_NE(colour("cleared.ppm", "edge"), kYellow);
}

// Without a display the translator runs on without its window.
TEST_F(ConvoxWindow, NoDisplayNoWindow) {
  ztest::write_file(dir.file("run.tcl"), "puts \"g=[icgraphics 1]\"\nexit\n");
  ztest::RunResult r = ztest::run({"/usr/bin/timeout", "60", CONVOX, "-Q", "-g", "-d", "run.tcl", "w"},
                                  {{"ICDIR", icdir}, {"DISPLAY", ""}}, dir.path());
  EXPECT_NE((r.out + r.err).find("Can't get DISPLAY environment variable"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(value(r.out, "g"), "0");
}

// The sizer view after an execution in tile-map mode: the window frames
// the rule layers, a layer given solid red paints its tiles red, the next
// layer in its default blue stippled "gray50" paints every other pixel of
// its tiles over it, in full and in fast drawing; zero-width drawing and a
// hidden layer paint nothing.
TEST_F(ConvoxWindow, SizerLayersPaintTheirTiles) {
  using namespace gdsstream;
  ztest::write_file(dir.file("s.gds"), library(structure("TOP", box(1, 0, 0, 2000, 1000))));
  ztest::write_file(dir.file("s.rules"),
                    "LAYERIN 1:0 ENDLAYERS grown = 1:0 OVERSIZED 0.2 shrunk = 1:0 UNDERSIZED 0.3\n");
  // The shapes are loaded apart from the execution: one that loads them
  // empties the sizer when it ends.
  std::string out = run(
      "icread_gds2 -noconvert s.gds\nicsizer readrules s.rules\nicsizer loadgds TOP\nicsizer exec -out OUT\n"
      "puts \"ctx=[icgraphics_context sizer] [iclayers get] [iclayers state grown] [iclayers color shrunk]\"\n"
      "puts \"set=[iclayers colorstipple grown red none]\"\n"
      "at grown 2.1 1.1\nat outside 2.3 0.5\nat shrunk 1.0 0.5\nat left -0.2 0.5\nat right 2.2 0.5\n"
      "icdraw fast 0\nshot full.ppm\nicdraw fast 1\nshot fast.ppm\n"
      "icdraw mode zero\nshot zero.ppm\nicdraw mode expand\n"
      "iclayers ignore grown\nshot hidden.ppm\n");
  EXPECT_EQ(value(out, "ctx"), "sizer 1:0 grown shrunk 1 blue") << out;
  EXPECT_EQ(value(out, "set"), "red none");
  // The rule layers span 2.4 microns: a tenth of that on either side.
  const int span = points["right"].first - points["left"].first;
  EXPECT_GT(span, 100) << out;
  for (const char *shot : {"full.ppm", "fast.ppm"}) {
    SCOPED_TRACE(shot);
    EXPECT_EQ(colour(shot, "grown"), kRed);
    EXPECT_EQ(colour(shot, "outside"), kBlack);
    ztest::Screenshot s;
    s.load(dir.file(shot));
    ASSERT_TRUE(s.ok());
    auto [x, y] = points["shrunk"];
    std::set<std::string> seen;
    for (int dx = 0; dx < 2; dx++)
      for (int dy = 0; dy < 2; dy++) seen.insert(s.pixel(x + dx, y + dy));
    EXPECT_EQ(seen, (std::set<std::string>{kRed, "0,0,255"}));
  }
  for (const char *shot : {"zero.ppm", "hidden.ppm"}) EXPECT_EQ(colour(shot, "grown"), kBlack) << shot;
}

}  // namespace

// gcd's routed DEF shown one layer at a time in the design view, in full
// view and zoomed: every pixel the translator paints is one KLayout paints
// for the same DEF and LEF at the same view and size, and the other way
// round, but within one pixel of an edge.
TEST_F(ConvoxWindow, GcdLayersPaintWhatKlayoutPaints) {
  const std::string nangate = std::string(TEST_DATA_DIR) + "/nangate45/";
  std::string def = ztest::read_file(nangate + "gcd_nangate45.def");
  const size_t a = def.find("\nSPECIALNETS"), b = def.find("\nEND SPECIALNETS");
  def.erase(a, def.find('\n', b + 1) - a);
  ztest::write_file(dir.file("gcd.def"), def);
  def_file = "gcd.def";
  std::string out = run(
      "icgraphics_context design\n"
      "foreach switch {boundary rows core die} { icdraw $switch 0 }\n"
      "icdraw routing solid\nicdraw nets 1\n"
      "for {set i 1} {$i <= [iclayers number]} {incr i} { iclayers ignore [iclayers name $i] }\n"
      "update\nputs \"canvas [winfo rootx .c] [winfo rooty .c]\"\n"
      "foreach layer {metal2 metal3} {\n"
      "  iclayers draw $layer; iclayers color $layer red; iclayers stipple $layer none\n"
      "  icfullview; view_box ${layer}_full; shot ${layer}_full.ppm\n"
      "  iczoom fit 5 5 10 10; view_box ${layer}_zoom; shot ${layer}_zoom.ppm\n"
      "  iclayers ignore $layer\n"
      "}\n");
  ztest::expect_layer_shots_match_klayout(out, dir, TEST_SOURCE_DIR "/tools",
                                          nangate + "Nangate45_tech.lef," + nangate + "Nangate45_stdcell.lef",
                                          dir.file("gcd.def"));
}

// The sky130 inverter's stream in the gds2 view, one layer at a time
// through the view's own iclayers (li1 is a polygon, met1 rectangles), in
// full view and zoomed: every pixel painted is one KLayout paints for the
// same stream at the same view and size, and the other way round, but
// within one pixel of an edge.
TEST_F(ConvoxWindow, Sky130InverterLayersPaintWhatKlayoutPaints) {
  const std::string gds = std::string(TEST_DATA_DIR) + "/gds/sky130_fd_sc_hd__inv_1.gds";
  std::string out = run(
      "icread_gds2 -noconvert " + gds + "\n"
      "icgraphics_context gds2 sky130_fd_sc_hd__inv_1\n"
      "for {set i 1} {$i <= [iclayers number]} {incr i} { iclayers ignore $i }\n"
      "update\nputs \"canvas [winfo rootx .c] [winfo rooty .c]\"\n"
      "foreach {layer pair} {li1 67:20 met1 68:20} {\n"
      "  set i [iclayers id $pair]; iclayers draw $i; iclayers colorstipple $i red none\n"
      "  icfullview; view_box ${layer}_full; shot ${layer}_full.ppm\n"
      "  iczoom fit 0.2 0.0 0.9 1.0; view_box ${layer}_zoom; shot ${layer}_zoom.ppm\n"
      "  iclayers ignore $i\n"
      "}\n");
  ztest::expect_layer_shots_match_klayout(out, dir, TEST_SOURCE_DIR "/tools", "", gds,
                                          {{"li1", "67/20"}, {"met1", "68/20"}});
}
