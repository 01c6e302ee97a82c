// The foreign-format commands of the translator against stand-ins of their
// workers that print each call (convox_recording): one table of command
// lines with the calls, mode bits, results and messages each must give; the
// commands whose workers are not built yet, in the real program; the
// reordering of Verilog files and the words that must reach Tcl unevaluated.
#include <regex>

#include "convox_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One command line and what it must give.  calls: the worker calls in
// order ("*": not checked); bits: mode bits at the last call, "b12" set and
// "-b12" clear in bmodeG, "u5"/"-u5" in umodeG; say: a text the output holds;
// fail: the workers (or "worker:first-argument") that answer failure.
struct Case {
  // A semicolon may join several Tcl commands into one case; code and result are then those of the
  // last one run.
  std::string line;
  int code;
  // An empty text is a claim as well: no worker may have been called.
  std::string calls;
  std::string bits = "";
  std::string say = "";
  // Handed over in the Tcl variable fake_fail for this case alone; read_verilog:b.v fails the read
  // of b.v and lets a.v pass.
  std::string fail = "";
};

// What run() finds between two case marks: the calls joined by "; ", the remaining output lines,
// the Tcl result, and the mode words of the last call. A case the translator never reached keeps
// code -1, which matches no expected code.
struct Outcome {
  std::string calls, text, result;
  unsigned bmode = 0, umode = 0;
  int code = -1;
};

// 1024 characters is the shortest name refused; kLong.substr(1), with 1023, is the longest
// accepted, and the cases use both sides of that limit.
const std::string kLong(1024, 'a');

// For icread_sdl and sdl this gives the wrong-count error, the syntax line of icread_sdl and
// Default file: demo.sdl. The demo in it is the design name run() starts the translator with, so
// the two must change together.
const std::string usage_of(const std::string &name, const std::string &extension) {
  return "ERROR[" + name + "]:Wrong # of args!\n" + name + " [<filename>|-help]\nDefault file: demo." + extension + "\n";
}

}  // namespace

// A test hands a table of cases to check(), which has run() write them as one Tcl script, start
// the recording translator once and cut its output back into one Outcome a case. Since the cases
// share that process, settings, loaded models and Tcl variables carry over, and moving a case can
// change what later ones give.
class ConvoxFormats : public ConvoxTest {
 protected:
  // Runs the cases in one translator, in order: the switches one case
  // leaves are those the next one starts from.
  std::vector<Outcome> run(const std::vector<Case> &cases, std::string before = "") {
    // The preparation runs ahead of the first case mark, so its calls and messages land in no
    // outcome.
    std::string script = before;
    for (size_t i = 0; i < cases.size(); ++i) {
      // The failure list is set before the mark and emptied straight after the command, so it
      // touches neither the marks nor the next case.
      script += "set fake_fail {" + cases[i].fail + "}\nputs \"@case " + std::to_string(i) + "\"\n";
      // catch keeps a failing command from ending the script and leaves its message or return
      // value in result. The line goes into braces, so its own braces must balance; the cases
      // write a lone brace with a backslash before it, which Tcl leaves out of the count.
      script += "set code [catch {" + cases[i].line + "} result]\nset fake_fail {}\n";
      // The result is printed last because it may run over several lines; what follows @result up
      // to the next mark belongs to it.
      script += "puts \"@code $code\"\nputs \"@result $result\"\n";
    }
    script += "puts @end\n";
    ztest::write_file(dir.file("run.tcl"), script);
    auto r = ztest::run({"/bin/sh", "-c", std::string("exec ") + CONVOX_RECORDING + " -Q -d run.tcl demo 2>&1"},
                        {{"ICDIR", icdir}}, dir.path());
    EXPECT_THAT(r.out, HasSubstr("@end\n")) << r.out;
    std::vector<Outcome> outcomes(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      std::string mark = "@case " + std::to_string(i) + "\n";
      size_t from = r.out.find(mark);
      // Later marks would be missing as well, so the remaining outcomes keep code -1 and fail in
      // check().
      if (from == std::string::npos) break;
      from += mark.size();
      // Searching from the present case on, the segment ends at the next case mark or, for the
      // last case, at @end. If neither came, to is npos and substr takes the rest of the output.
      size_t to = r.out.find(i + 1 < cases.size() ? "@case " + std::to_string(i + 1) + "\n" : "@end\n", from);
      std::string segment = r.out.substr(from, to - from);
      Outcome &o = outcomes[i];
      // The first @result splits the segment: the lines before it are sorted into calls, code and
      // text, and the 8 characters of the mark are skipped to reach the result.
      size_t result_at = segment.find("@result ");
      o.result = segment.substr(result_at + 8);
      // puts added one newline; a newline of the result itself stays, as with messages that end in
      // one.
      if (!o.result.empty() && o.result.back() == '\n') o.result.pop_back();
      std::istringstream in(segment.substr(0, result_at));
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("call: ", 0) == 0) {
          // A line such as call: read_sdl(demo.sdl) b=3000 u=0 is cut at its last b= so that an
          // argument holding the same letters does not shorten it. The 6 passes over call: and the
          // blank, which leaves read_sdl(demo.sdl).
          size_t words = line.rfind(" b=");
          o.calls += (o.calls.empty() ? "" : "; ") + line.substr(6, words - 6);
          // Both words are hexadecimal, so b=3000 means bits 12 and 13. Each call overwrites them,
          // and after the loop they belong to the last call.
          sscanf(line.c_str() + words, " b=%x u=%x", &o.bmode, &o.umode);
        } else if (line.rfind("@code ", 0) == 0) {
          o.code = std::stoi(line.substr(6));
        } else {
          o.text += line + "\n";
        }
      }
    }
    return outcomes;
  }

  void check(const std::vector<Case> &cases, const std::string &before = "") {
    auto outcomes = run(cases, before);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case &c = cases[i];
      const Outcome &o = outcomes[i];
      SCOPED_TRACE(c.line);
      EXPECT_EQ(o.code, c.code) << o.text << o.result;
      if (c.calls != "*") {
        EXPECT_EQ(o.calls, c.calls) << o.text;
      }
      if (!c.say.empty()) {
        // The calls, the output and the result are joined into one text, so say may look in any of
        // them; writing @result before the words ties them to the start of the result.
        EXPECT_THAT(o.calls + "\n" + o.text + "@result " + o.result, HasSubstr(c.say));
      }
      std::istringstream bits(c.bits);
      for (std::string b; bits >> b;) {
        // clear serves as a position too: in -b12 it is 1, so b[1] is the letter and the number
        // starts at 2; in u5 it is 0, the letter is b[0] and the number starts at 1.
        bool clear = b[0] == '-';
        unsigned word = b[clear] == 'b' ? o.bmode : o.umode;
        int bit = std::stoi(b.substr(clear + 1));
        EXPECT_EQ((word >> bit) & 1u, clear ? 0u : 1u) << b;
      }
    }
  }
};

// These commands differ in how they treat extra words: icread_sdl refuses two names, icread_yal
// takes the last of two and refuses three, icwrite_edif keeps the first, and icread_edif hands its
// words on unchanged to translate_edif. Several are also run without a name and must fall back to
// the design name with their own extension, as in demo.pif.
TEST_F(ConvoxFormats, OneFileCommandsAndTheirUsage) {
  // icforeign_ignore_failures outlives the case that sets it, so the case that puts it back to 0
  // has to stay behind the two that use it. The errors procedure at the end reads the count out of
  // icstatus; the cases compare the count before and after, so errors from earlier cases do not
  // matter.
  check({
      {"icread_sdl", 0, "read_sdl(demo.sdl)"},
      {"icread_sdl a.sdl b.sdl", 1, "", "", usage_of("icread_sdl", "sdl")},
      {"icread_sdl -help", 1, "", "", usage_of("icread_sdl", "sdl")},
      // Only the whole word asks for help.
      {"icread_sdl -helpme", 0, "read_sdl(-helpme)"},
      {"icread_cdl x.cdl", 1, "read_cdl(x.cdl)", "", "", "read_cdl"},
      {"icread_tdl t.tdl", 0, "read_tdl(t.tdl)"},
      {"icwrite_pif -help", 1, "", "", usage_of("icwrite_pif", "pif")},
      {"icread_srf -help", 1, "", "", usage_of("icread_srf", "srf")},
      {"icread_pif", 0, "read_pif(demo.pif)"},
      {"icread_pdl -notarget", 0, "svr_target_only(0); read_pdl(-notarget)"},
      {"icread_pdl p.pdl -notarget", 0, "svr_target_only(0); read_pdl(p.pdl)"},
      {"icread_pdl p.pdl", 0, "svr_target_only(1); read_pdl(p.pdl)"},
      {"icread_yal a.yal b.yal", 0, "read_yal(b.yal)", "", "[icread_yal]:b.yal read.\n"},
      {"icread_yal y.yal", 1, "read_yal(y.yal)", "", "[icread_yal]:y.yal read.\n", "read_yal"},
      {"icread_yal a b c", 1, "", "", usage_of("icread_yal", "yal")},
      {"icread_ctgen -x c.scr", 0, "read_ctgen(c.scr)"},
      {"icread_ctgen c.scr --help", 1, "", "", "Default files: demo.scr"},
      {"icread_edif -f in.edif -top x", 0, "translate_edif(icread_edif, -f, in.edif, -top, x)"},
      // A failed translation or write is a failed command, unless the old
      // results are asked for.
      {"icread_edif in.edif", 1, "translate_edif(icread_edif, in.edif)", "", "", "translate_edif"},
      {"set icforeign_ignore_failures 1; icread_edif in.edif", 0, "translate_edif(icread_edif, in.edif)", "", "",
       "translate_edif"},
      {"set icforeign_ignore_failures 1; icwrite_sdl", 0, "write_sdl(demo.sdl)", "", "", "write_sdl"},
      {"set icforeign_ignore_failures 0; icwrite_sdl", 1, "write_sdl(demo.sdl)", "", "", "write_sdl"},
      {"icwrite_tdl o.tdl", 0, "write_tdl(o.tdl)"},
      {"icwrite_cdl", 0, "write_cdl(demo.cdl)"},
      {"icwrite_pdl", 0, "write_pdl(demo.pdl)"},
      {"icwrite_edif out.edif extra", 0, "write_edif(out.edif)"},
      {"icwrite_vhdl", 0, "write_vhdl(demo.vhdl)"},
      {"icwrite_vhdl v.vhdl more words", 0, "write_vhdl(v.vhdl)"},
      // Names of 1024 characters or more are refused before any worker runs.
      {"icread_sdl " + kLong, 1, "", "", "ERROR[icread_sdl]:File name of 1024 characters refused"},
      {"icwrite_edif " + kLong, 1, "", "", "ERROR[icwrite_edif]:File name of 1024 characters refused"},
      {"icread_edif " + kLong, 1, "", "", "File name of 1024 characters refused"},
      {"icread_sdl " + kLong.substr(1), 0, "read_sdl(" + kLong.substr(1) + ")"},
      // Asking for help, or a wrong word count, counts as one error.
      {"set n [errors]; catch {icread_sdl -help}; expr {[errors] - $n}", 0, "", "", "@result 1"},
      {"set n [errors]; catch {icread_sdl a b}; expr {[errors] - $n}", 0, "", "", "@result 1"},
      {"set n [errors]; catch {icwrite_def -routing --help}; expr {[errors] - $n}", 0, "", "", "@result 1"},
  }, "proc errors {} {regexp {errors:(\\d+)} [icstatus] - n; return $n}\n");
}

// The library timing read: a corner switch brackets the parse with the
// corner exchange (1 before, 0 after); -quiet sets bit 13 of the mode word.
TEST_F(ConvoxFormats, LibraryTimingReadAndItsCorners) {
  const char *usage = "ERROR[icread_synopsys]:Wrong # of args!\nicread_synopsys [-quiet] [<filename>|-help]\n"
                      "Default file: demo.syn\nThe -quiet option silences model warnings.\n";
  // -slow, -nomi and -fast reach sdf_time_mode as 1, 0 and -1. The last case makes the parse fail
  // and still expects the closing call with 0, so a failed read does not leave the corners
  // exchanged. The read without -quiet follows the one with it to show that bit 13 is cleared
  // again.
  check({
      {"icread_synopsys", 0, "synopsys_parse(demo.syn)", "", "[icread_synopsys]:reading demo.syn...\n"},
      {"icread_synopsys -help", 1, "", "", usage},
      {"icread_synopsys -quiet a.lib", 0, "synopsys_parse(a.lib)", "b13"},
      {"icread_synopsys a.lib", 0, "synopsys_parse(a.lib)", "-b13"},
      {"icread_synopsys -slow a.lib", 0, "sdf_time_mode(1, 1); synopsys_parse(a.lib); sdf_time_mode(1, 0)"},
      {"icread_synopsys -nomi a.lib", 0, "sdf_time_mode(0, 1); synopsys_parse(a.lib); sdf_time_mode(0, 0)"},
      {"icread_synopsys -fast", 0, "sdf_time_mode(-1, 1); synopsys_parse(demo.syn); sdf_time_mode(-1, 0)"},
      {"icread_synopsys -fast b.lib", 1, "sdf_time_mode(-1, 1); synopsys_parse(b.lib); sdf_time_mode(-1, 0)", "",
       "", "synopsys_parse"},
  });
}

// Case order carries meaning here. The first two run before a library was read and must be refused
// with no worker called. Then the sections chosen for icread_lef stay for the next read, while
// icwrite_lef starts from all three again: -macro leaves bit 2 alone, and the -models call after
// it has bits 0, 1 and 2 set.
TEST_F(ConvoxFormats, PhysicalExchangeCommands) {
  const std::string lef = data("lef/tech_and_cells.lef");
  ztest::write_file(dir.file("demo.gds"), "");
  // The third argument of write_def is a mask of sections: 127, seven set bits, when -sections is
  // absent, 96 = 64 + 32 for pins and nets, 17 = 16 + 1 for site and comp. The second is the
  // units, 1000 unless -units gives another; 0 is refused. Some options may be cut short or run
  // on, so -sec and -routX are taken, but -unitsX and the section pin are unknown.
  check({
      {"icwrite_gds2 a.gds", 1, "", "", "ERROR[write_gds]:No model information found.  Did you read in a library?\n"},
      {"icread_def top.def", 1, "", "", "ERROR[read_def]:read_lef must preceed read_def.  Aborted.\n"},
      {"icread_lef " + lef, 0, "Start_Scale(); read_lef(" + lef + ")", "b0 b1 b2 -b19 u4 -u5 -u6 -u20 -u21"},
      // The section bits are reset only by a section option.
      {"icread_lef -macro c.lef", 0, "Start_Scale(); read_lef(c.lef)", "b2 -b0 -b1"},
      {"icread_lef d.lef", 0, "Start_Scale(); read_lef(d.lef)", "b2 -b0 -b1"},
      {"icread_lef -tech -site -macro -v -swap -model_obs wire -sca -merge -rem -wires t.lef", 0,
       "Start_Scale(); read_lef(t.lef)", "b0 b1 b2 -b13 b19 u5 u6 -u4 u20 u21 u28",
       "Options: -model_obs wire -scale -merge_layers -wires_touching_pins -remove_pin_obs -swap -verbose\n"},
      {"icread_lef -model_obs bloated b.lef", 0, "Start_Scale(); read_lef(b.lef)", "u5 -u6 -b19 u4 -u20 -u21 u28"},
      {"icread_lef -model_obs wired x.lef", 1, "", "", "ERROR[icread_lef]:Unknown -model_obs option : wired\n"},
      {"icread_lef -model_obs", 1, "", "", "ERROR[icread_lef]:Not enough arguments to the -model_obs option.\n"},
      {"icwrite_lef -macro -use m.lef", 0, "write_lef(m.lef, 1, none)", "b2 -b0 -b1 -b11 -b15"},
      {"icwrite_lef -models {INV NOSUCH}", 0, "write_lef(demo.lef, 0, models:1)", "b0 b1 b2 b15 -b11",
       "ERROR[icwrite_lef]:model:NOSUCH not found.  Ignored.\n"},
      {"icwrite_lef", 1, "write_lef(demo.lef, 0, none)", "", "", "write_lef"},
      {"icread_def -multiple -swap -unordered -exact -no_pad -routed_as_ripup a.def", 0, "read_def(a.def, 0)",
       "b18 b19 -u17 u18 u16 u15 -u22 u19"},
      // Without arguments -multiple and -swap stay; the pad switches are reset.
      {"icread_def", 0, "read_def(demo.def, 0)", "b18 b19 -u15 -u16 -u17 -u18 u19 u22"},
      {"icread_def -squareplus -relative -no_orient b.def", 0, "read_def(b.def, 1)", "-b18 -b19 u17 u18 -u19"},
      {"icwrite_def -sections {pins nets} -units 2000 out.def", 0, "write_def(out.def, 2000, 96)", "b14 -b10 -b15"},
      {"icwrite_def -routing -placed -gate -subchip", 0, "write_def(demo.def, 1000, 127)", "b10 -b14 b15 b31"},
      {"icwrite_def -toplevel", 0, "write_def(demo.def, 1000, 127)", "-b31 -b10 b14"},
      {"icwrite_def -units 0", 1, "", "", "ERROR[icwrite_def]:Invalid def units:0\n"},
      {"icwrite_def -units", 1, "", "", "ERROR[icwrite_def]:Missing argument to -units option.\n"},
      {"icwrite_def -sections {pins wires}", 1, "", "", "ERROR[icwrite_def]:unknown section: wires\n"},
      {"icwrite_def -sections \\{a", 1, "", "", "ERROR[icwrite_def]:Incorrect format for section list.\n"},
      {"icwrite_def x.def", 1, "write_def(x.def, 1000, 127)", "", "", "write_def"},
      {"icwrite_def -sec {site comp} -routX o.def", 0, "write_def(o.def, 1000, 17)", "b10"},
      {"icwrite_def -unitsX 2", 1, "", "", "ERROR[icwrite_def]:Unknown option:-unitsX\n"},
      {"icwrite_def -sections {pin}", 1, "", "", "ERROR[icwrite_def]:unknown section: pin\n"},
      {"icread_cif a.cif b.cif", 0, "read_cif(b.cif)", "", "[icread_cif]:b.cif read.\n"},
      {"icread_cif", 1, "read_cif(demo.cif)", "", "", "read_cif"},
      {"iccif_define layer CM metal1", 0, "cif_def_layer(CM, metal1)"},
      {"iccif_define LAYER CM", 1, "", "",
       "ERROR[iccif_define]:Wrong # of args!\niccif define <command> \n  where command is one of the following:\n"
       "  LAYER ciflayer fernhollow_layer_name\n    translates the layer to Zorvex layers.\n"
       "Multiple definitions are permissible.\n"},
      // The verbose bit is put back after the read.
      {"icread_magic -verbose -model_obs keep m.mag", 0, "read_magic(m.mag, 1)", "b17 -u5 -u6"},
      {"icread_magic -noconvert", 0, "read_magic(demo.mag, 0)", "-b17 u5 -u6"},
      {"icread_magic -model_obs x", 1, "", "",
       "ERROR[icread_magic]:Unknown -model_obs option : x\n"},
      {"icread_magic", 1, "read_magic(demo.mag, 1)", "", "", "read_magic"},
      {"icread_cct -tech x.dsn", 0, "cct_init_lib(32); read_cct(x.dsn, 32)", "b0 -b2"},
      {"icread_cct -notplaced -ignore_prBoundary -nocreate_nets", 0, "cct_init_lib(24); read_cct(demo.dsn, 24)",
       "b0 b2"},
      {"icwrite_cct", 0, "write_cct(demo.dsn, 5, none, 0)", "b0 b2 b4 b5 b7 b8 b9 -b10"},
      {"icwrite_cct -routing", 0, "write_cct_wiring(demo.w, 0)", "b10 b0 b2"},
      {"icwrite_cct -tech -netl -resolution 10 -modelnames {INV NAND} d.dsn", 0, "write_cct(d.dsn, 2, {INV NAND}, 10)",
       "b0 b5 -b2 -b4 -b10"},
      {"icwrite_cct -resolution", 1, "", "", "ERROR[icwrite_cct]:Not enough arguments to -resolution option.\n"},
      {"icwrite_cct -help", 1, "", "",
       "ERROR[icwrite_cct]:Wrong # of args!\nicwrite_cct [-help]  [-technology] [-library] [-netlist] [-placement]\n"
       " [-foreign] [-routing] [filename]\nDefault file: demo.dsn\n-routing will output the CCT routing file format\n"},
  });
}

// Conversion needs a placed design: two LEF files and a DEF file are read first, which gives the
// cases the instance _533_ to convert. The zorvex case with -noplace checks just the start of the
// cct2ic call, up to the instance name, and leaves the numbers after it open.
TEST_F(ConvoxFormats, CctPositionsAndTexts) {
  // The string holds the path of the first file, a newline and a second icread_lef command; with
  // the icread_lef put before it at the end of the test it becomes two Tcl lines.
  const std::string lefs = data("nangate45/Nangate45_tech.lef") + "\nicread_lef " + data("nangate45/Nangate45_stdcell.lef");
  // iccct pad_constraints without a value returns the present setting, so the off case reads back
  // 0, and yes is answered with 1. -help is found after other words too: iccct placed _533_ -help
  // prints the texts and converts nothing.
  check({{"iccct constants", 0, "cct_get_constants()", "", "@result {PCB_UNITS 1000} {WIDTH 0.2}"},
         {"iccct cct_orient 0", 0, "zorvex_to_cct_orient(0)"},
         {"iccct cct_orient 3", 0, "zorvex_to_cct_orient(3)", "", "{mirror y} {rotate 180}"},
         {"iccct cct_orient", 1, "", "", "ERROR[icct]:Not enough arguments to iccct cct_orient command.\n"},
         {"iccct pad_constraints off; iccct pad_constraints", 0, "", "", "@result 0"},
         {"iccct pad_constraints yes", 0, "", "", "@result 1"},
         {"iccct placed", 1, "", "", "ERROR[icct]:Not enough arguments to the place option.\n"},
         {"iccct placed _533_", 0, "ic2cct(_533_)", "", " XY 90.0"},
         {"iccct zorvex _533_ 1 2 q 0", 1, "", "", "ERROR[icct]:Unknown mirror option: q\n"},
         {"iccct zorvex _533_ 1 2 XY 90 -noplace", 0, "*", "", "cct2ic(_533_, "},
         {"iccct zorvex _533_ 1 2", 1, "", "", "ERROR[icct]:Not enough arguments to the zorvex option.\n"},
         {"iccct bogus", 1, "", "", "ERROR[icct]:Unknown option to iccct:bogus\n"},
         {"iccct", 1, "", "",
          "ERROR[icct]:Wrong # of args!\niccct constants : returns the parsed cct constants.\n"},
         {"iccct placed _533_ -help", 1, "", "", "iccct placed <instname |instnum> : returns the instance in cct "
                                                  "coordinates.\n"}},
        "icread_lef " + lefs + "\nicread_def " + data("nangate45/gcd_nangate45.def") + "\n");
}

// Reading runs file by file and stops at the first failure: with b.v failing, c.v is not read and
// verilog_rebind() is not called. The conversion by Verilog_to_zorvex follows when -module or
// -flatten asks for it; -globals alone draws a warning, and -noflat takes back an earlier -flatX.
TEST_F(ConvoxFormats, NetlistCommands) {
  // This library is read near the end of the table: an earlier case needs icflatten_netlist to
  // find no models, and the flattening cases after it need some.
  const std::string lef = data("lef/tech_and_cells.lef");
  // Some answers depend on the cases before: the first scan returns icref1 and the next icref2,
  // because the reference bit stays set for a call without arguments and is cleared by one that
  // names a file. The apr_stop settings build up too, u1 ending at 0 and u2 at 1 in the final
  // listing. The option words 39, 641 and 1041 of the spice readers are compared whole, so one
  // wrong bit fails: 39 is 32 + 4 + 2 + 1.
  check({
      {"icread_verilog a.v b.v c.v", 1, "read_verilog(a.v, none); read_verilog(b.v, none)", "", "[icread_verilog]:b.v read.\n",
       "read_verilog:b.v"},
      {"icread_verilog -module top -globals {VDD GND} -tieoff_lo lo -alias_module buf -literal -big_endian -toplevel x.v",
       0, "verilog_tieoff_lo(lo); verilog_add_alias(buf); read_verilog(x.v, none); verilog_rebind(); "
          "Verilog_to_zorvex(top, {GND VDD}, 1, 0)",
       "b12 b13 b16 u7 u8 -u11 -u26"},
      {"icread_verilog -out_of_order -scan_references a.v", 1, "", "",
       "ERROR[icread_verilog]:The flags -out_of_order and -scan_reference may both not referenced.\n"},
      {"icread_verilog -globals {VDD} -partial -noauto -verbose g.v", 0, "read_verilog(g.v, none); verilog_rebind()",
       "u26 -b16 -b13", "WARNING[icread_verilog]:the -global_nets option should be used with the -flatten option.\n"},
      {"icread_verilog -module top x.v", 1, "*", "", "", "Verilog_to_zorvex"},
      {"icread_verilog -module", 1, "", "", "ERROR[icread_verilog]:Not enough argument to the -module option.\n"},
      // The shortest prefixes beside longer options of the same letter; one letter short is unknown.
      {"icread_verilog -to -v -flatX -noflat -tieoff_hi hi x.v", 0,
       "verilog_tieoff_hi(hi); read_verilog(x.v, none); verilog_rebind()", "u8 -b13"},
      {"icread_verilog -little x.v", 1, "", "", "ERROR[icread_verilog]:Unknown option:-little\n"},
      {"icread_verilog -transcmdx x.v", 1, "", "", "ERROR[icread_verilog]:Unknown option:-transcmdx\n"},
      {"icread_verilog -header {h.v}", 1, "", "", "ERROR[icread_verilog]:Wrong number of arguments to the -header option.\n"},
      {"icread_verilog -header {h.v top} -flat -allow_empty", 0,
       "verilog_header(h.v, top); read_verilog(demo.v, none); verilog_rebind(); Verilog_to_zorvex(none, none, 1, 1)"},
      {"icread_verilog -scan_references s.v", 0, "read_verilog(s.v, none); verilog_rebind()", "u11", "@result icref1"},
      // The reference scan stays set for a call without arguments.
      {"icread_verilog", 0, "read_verilog(demo.v, none); verilog_rebind()", "u11", "@result icref2"},
      {"icread_verilog v.v", 0, "read_verilog(v.v, none); verilog_rebind()", "-u11"},
      {"icref1 models", 0, "", "", "@result sub top"},
      {"icref1 bogus", 1, "", "", "bad option \"bogus\": must be free or models"},
      {"icref1 free; info commands icref1", 0, "reference_free()"},
      {"icref2 models", 1, "", "", "ERROR[icref2]:no graph present.\n"},
      {"icread_verilog -transcmd {puts INJECTED;#} t.v", 1, "", "",
       "ERROR[icread_verilog]:You must define the transcmd puts INJECTED;# before you use it.\n"},
      {"proc tr {id kind} {return $id}; icread_verilog -transcmd tr t.v", 0, "read_verilog(t.v, tr); verilog_rebind()"},
      {"icread_verilog " + kLong, 1, "", "", "File name of 1024 characters refused"},
      {"icflatten_netlist apr_stop u1 off", 0, "", "", "@result 0"},
      {"icflatten_netlist apr_stop u1", 0, "", "", "@result 0"},
      {"icflatten_netlist APR_STOP u2 on; icflatten_netlist apr_stop u2", 0, "", "", "@result 1"},
      {"icflatten_netlist apr_stop u1 yes; icflatten_netlist apr_stop u1 no; icflatten_netlist apr_stop", 0, "", "",
       "@result {u1 0} {u2 1}"},
      {"icflatten_netlist apr_model_stop INV maybe", 1, "", "", "expected boolean value but got \"maybe\""},
      {"icflatten_netlist -globals {A} top", 1, "", "", "ERROR[icflatten_netlist]:No model information has been read.\n"},
      {"icvector_format <%d>", 0, "", "", "@result <%d>"},
      {"icvector_format bad", 1, "", "", "ERROR[icvector_format]:Format string must contain %d\n"},
      {"icvector_format", 0, "", "", "@result <%d>"},
      {"icverilog_used_models top", 0, "verilog_used_models(top)"},
      {"icverilog_used_models a b", 1, "", "", "icverilog_used_models [top_module_name]\n"},
      {"icwrite_verilog -ignore -header h.v -filter f o.v", 0, "write_verilog(interp, o.v, h.v, f, 1, 0)"},
      {"icwrite_verilog -implicit", 1, "write_verilog(interp, demo.v, none, none, 0, 1)", "", "", "write_verilog"},
      {"icwrite_verilog -header", 1, "", "", "ERROR[icwrite_verilog]:Missing argument to -header option.\n"},
      {"icwrite_verilog escape_string {a[1]}", 0, "verilog_escape_name(a[1])", "", "@result {\\a[1] }"},
      {"icwrite_verilog dictionary dump -all", 0, "verilog_dictionary_dump(demo.idict, 1, 0)"},
      {"icwrite_verilog dictionary dump -sort_by_modified d.dict", 0, "verilog_dictionary_dump(d.dict, 0, 1)"},
      {"icwrite_verilog dictionary bogus", 1, "", "", "ERROR[icwrite_verilog]:unknown option to dictionary command.\n"},
      {"icwrite_verilog_assignments", 0, "write_verilog_assigns(demo.assign)", "",
       "[write_verilog_assignments]:demo.assign written.\n"},
      {"icread_vhdl -case -top -supply_binding {'1' VDD} -module top a.vhdl", 0,
       "vhdl_read(a.vhdl, {'1'=VDD}, 1, 0); Verilog_to_zorvex(top, none, 0, 0)", "u8 u25 b13",
       "[icread_vhdhl]:a.vhdl read.\n"},
      {"icread_vhdl -globals {G} -v", 0, "vhdl_read(demo.vhdl, none, 0, 0)", "-u25 -u8 -b13",
       "WARNING[icread_vhdhl]:the -global_nets option should be used with the -flatten option.\n"},
      {"icread_vhdl -flat b.vhdl", 1, "vhdl_read(b.vhdl, none, 0, 0); Verilog_to_zorvex(none, none, 0, 0)", "", "",
       "Verilog_to_zorvex"},
      {"icread_spice -ignore_caps -ignore_r -soft -ignore_submodels {A B} -mod m.lib d.cir", 0,
       "read_spice_deck(d.cir, m.lib, none, 39, none, none, none, none, {A B})"},
      {"icread_spice -glob {}", 1, "", "", "ERROR[icread_spice]:Incorrectly supplied list for global nets.\n"},
      {"icread_spice -dummy_comp -nowarn_model -glob {VDD}", 1,
       "read_spice_deck(demo.cir, none, none, 641, none, none, none, {VDD}, none)", "", "[icread_spice]:demo.cir read.\n",
       "read_spice_deck"},
      {"icread_spice2 -model_file {a.lib b.lib} -model_file c.lib -module top -exit_on_error -toplevel x.cir", 0,
       "read_spice2_deck(x.cir, [a.lib b.lib c.lib], none, top, 1041, none, none)", "u8"},
      {"icread_spice2 -model_file {}", 1, "", "", "ERROR[icread_spice2]"},
      {"icread_spice2 -model_file {a.lib " + kLong + "} x.cir", 1, "", "",
       "ERROR[icread_spice2]:File name of 1024 characters refused"},
      {"icwrite_cmos n.net dir", 0, "write_cmos(n.net, dir)", "", "[icwrite_cmos]:n.net written.\n"},
      {"icwrite_cmos n.net dir extra", 0, "write_cmos(n.net, .)"},
      {"icwrite_cmos a b c d", 1, "", "", "icwrite_cmos [<filename>|-help] [<net-dirname>]\nDefault file: demo.net\n"},
      {"icwrite_cmos", 1, "write_cmos(demo.net, .)", "", "", "write_cmos"},
      // With models loaded the flattener runs; its failure fails the command.
      // The switch for the old results gives back icread_verilog's TCL_OK,
      // but icflatten_netlist always failed with its flattener.
      {"icread_lef " + lef + "; icflatten_netlist -glob {VDD} top", 0,
       "Start_Scale(); read_lef(" + lef + "); Verilog_to_zorvex(top, {VDD}, 1, 0)", "", "Module converted.\n"},
      {"icflatten_verilog top", 1, "Verilog_to_zorvex(top, none, 1, 0)", "", "Module converted.\n", "Verilog_to_zorvex"},
      {"icflatten_netlist -globals", 1, "", "", "ERROR[icflatten_netlist]:Not enough argument to the -globals option.\n"},
      {"set icforeign_ignore_failures 1; icflatten_netlist", 1, "Verilog_to_zorvex(none, none, 1, 0)", "", "",
       "Verilog_to_zorvex"},
      {"icread_verilog -module top x.v", 0, "read_verilog(x.v, none); verilog_rebind(); Verilog_to_zorvex(top, none, 1, 0)",
       "", "", "Verilog_to_zorvex"},
      {"set icforeign_ignore_failures 0; icread_verilog -module top x.v", 1, "*", "", "", "Verilog_to_zorvex"},
  });
}

// icread_gds2 keeps a library between calls. boundary=2, the reference object and the ignored pins
// set by one case show up again in the next plain read, whereas depth falls back from 3 to 0; for
// the same reason a later -pin_ignore is refused as a second one, although that command line has
// just one.
TEST_F(ConvoxFormats, GdsStreamCommandsAndTheLayerMap) {
  const std::string lib = "depth=0 boundary=0 reference=none pins=none version=0 generations=0 meters=-1 user=-1";
  // -dump opens its input before a worker gets it, as the nosuch.gds case shows, so the default
  // file demo.gds has to exist; an empty one is enough.
  ztest::write_file(dir.file("demo.gds"), "");
  // KEEPOUT lengths are passed on times 1000: 0.5 becomes 500 and 2.0 becomes 2000. The form ON
  // 2:0 DUETO 1:0 names the layers in reverse, yet must give the same 1:0, 2:0 as the short form.
  // LAYER turns words into numbers: horizontal, vertical and none are 1, 2 and 0; metal, poly and
  // boundary are 1, 2 and 12. CONNECTS defines a port in both directions, so two calls are
  // expected.
  check({
      {"icread_gds2 -noconvert -cell inv c.gds", 0, "gds_init(); gds_read_ascii(c.gds, inv, 1, " + lib + ")",
       "b22 b24 -b23 -b17 -b21 u5 -u6 -u1 -u10", "ERROR[icread_gds2]:conflicting options:-cell option forces conversion.\n"},
      {"icread_gds2 -dump", 0, "gds_init(); CalmaReadFile(file, file)", "", "[gds_dump_ascii]:Dumped demo.gds to demo.gdstxt.\n"},
      {"icread_gds2 -dumpfile d.txt nosuch.gds", 1, "gds_init()", "", "ERROR[icread_gds2]:Cannot open file nosuch.gds"},
      {"icread_gds2 -ignore {a b} x.gds", 1, "", "", "ERROR[icread_gds2]:The -ignore option is not supported.\n"},
      {"icread_gds2 x.gds -ignore", 1, "", "", "ERROR[icread_gds2]:Missing list argument to -ignore option.\n"},
      {"icread_gds2 -reference icmodel x.gds", 1, "", "", "ERROR[icread_gds2]:icmodel is not a GDS or geometry object.\n"},
      {"icread_gds2 -reference nosuch x.gds", 1, "", "", "ERROR[icread_gds2]:Cannot find reference object nosuch.\n"},
      {"icgds_view object obj1; icread_gds2 -reference obj1 -depth 3 -boundary_depth 2 -pin_ignore {VDD GND} "
       "-replace -undef -conv -model_obs keepout x.gds",
       0,
       "gds_view_func(); gds_init(); gds_read_ascii(x.gds, none, 1, depth=3 boundary=2 reference=gds-object "
       "pins={GND VDD} version=0 generations=0 meters=-1 user=-1)",
       "u1 u10 b21 -u5 -u6"},
      // The depth limit is reset at every call; the library keeps the rest.
      {"icread_gds2 z.gds", 0,
       "gds_init(); gds_read_ascii(z.gds, none, 1, depth=0 boundary=2 reference=gds-object pins={GND VDD} "
       "version=0 generations=0 meters=-1 user=-1)",
       "-u1 -u10 -b21 u5"},
      {"icread_gds2 -pin_ignore {A} y.gds", 1, "gds_init()", "", "ERROR[icread_gds2]:Multiple -pin_ignore options.\n"},
      {"icread_gds2 -pin_ignore \\{a", 1, "", "", "ERROR[icread_gds2]:Incorrectly supplied list for -pin_ignore option.\n"},
      // Words of the syntax line and its examples that are no options.
      {"icread_gds2 -sizer x.gds", 1, "", "", "ERROR[icread_gds2]:Unknown option:-sizer\n"},
      {"icwrite_gds2 -abstract", 1, "", "", "ERROR[icwrite_gds2]:Unknown option:-abstract\n"},
      {"icread_gds -help", 1, "", "", "ERROR[icread_gds2]:Wrong # of args!\n"},
      {"icread_gds2 -process", 0, "gds_init(); gds_end()"},
      {"icread_gds2 -ascii t.txt -top chip", 0, "*", "b23 -b24"},
      {"icread_gds2 -two_pass -quiet -verbose", 0, "*", "b13 b17",
       "Generating gds intermediate file:demo.gdstxt\n"},
      {"icread_gds2 -depth", 1, "", "", "ERROR[icread_gds2]:Missing file name argument to -depth option.\n"},
      {"icread_gds2 bad.gds", 1, "*", "", "", "gds_read_ascii"},
      {"icwrite_gds2 -all -struct top -nowarn a.gds", 0,
       "gds_init(); calma_write_top_struct(none, zorvex, a.gds, 20, none, none, none)", "u3"},
      {"icwrite_gds2 -struct top -libname L -reference r.gds -reference s.gds -no_defs {X} -substitute {A B} b.gds", 0,
       "gds_init(); calma_write_top_struct(top, L, b.gds, 20, [r.gds s.gds], {X}, {A=B})", "-u3"},
      {"icwrite_gds2 -generations 1", 1, "", "", "ERROR[icwrite_gds2]:Invalid generations:1 given.  Must be >=2 <= 99.\n"},
      {"icwrite_gds2 -generations 100", 1, "", "", "Invalid generations:100 given."},
      {"icwrite_gds2 -version -1", 1, "", "", "ERROR[icwrite_gds2]:Invalid version:-1 given.  Must be >= 0.\n"},
      {"icwrite_gds2 -substitute {a b c}", 1, "", "", "ERROR[icwrite_gds2]:Number of substitute models must be even.\n"},
      {"icwrite_gds2 -include {a} -ignore {b}", 1, "", "", "ERROR[icwrite_gds2]:Multiple -include and/or -ignore options.\n"},
      {"icwrite_gds2 -net {a} -net {b}", 1, "", "", "ERROR[icwrite_gds2]:Multiple -net_labels options.\n"},
      {"icwrite_gds2 -metersPerDBUnit", 1, "", "",
       "ERROR[icwrite_gds2]:Missing units argument to the -metersPerDBUnit option.\n"},
      {"icwrite_gds2 -H", 1, "", "", "ERROR[icwrite_gds2]:Wrong # of args!\n"},
      {"icgds_define KEEPOUT 1:0 2:0 0.5", 0, "gds_def_keepout(1:0, 2:0, 500, -1, -1, 0); gds_layer_def_info_func(KEEPOUT)",
       "", "@result listing"},
      {"icgds_define keepout 1:0 2:0 0.5 HOLLOW 0", 1, "", "", "ERROR[icgds_define]:KEEPOUT shrink must be positive.  Given :0\n"},
      {"icgds_define KEEPOUT 1:0 2:0 0.5 HOLLOW 2.0", 0,
       "gds_def_keepout(1:0, 2:0, 500, 2000, -1, 0); gds_layer_def_info_func(KEEPOUT)"},
      {"icgds_define KEEPOUT ON 2:0 DUETO 1:0 SPACING 0.3", 0,
       "gds_def_keepout(1:0, 2:0, 300, -1, -2.251799814e+15, 0); gds_layer_def_info_func(KEEPOUT)"},
      {"icgds_define KEEPOUT on 2:0 due 1:0 over 0.1 hollow 1 simplify", 0,
       "gds_def_keepout(1:0, 2:0, -2.251799814e+15, 1000, 100, 1); gds_layer_def_info_func(KEEPOUT)"},
      {"icgds_define KEEPOUT ON 2:0 DUETO 1:0 SIMPLIFY HOLLOW 1", 1, "", "",
       "ERROR[icgds_define]:Improperly specified icgds_define KEEPOUT command.\n"},
      {"icgds_define KEEPOUT ON 2:0 DUETO 1:0 SIMPLIFY OVERHANG", 1, "", "",
       "ERROR[icgds_define]:Missing argument to KEEPOUT OVERHANG option.\n"},
      {"icgds_define KEEPOUT ON 2:0 DUETO 1:0 FOO 1", 1, "", "",
       "ERROR[icgds_define]:Unknown argument to icgds_define KEEPOUT command:FOO\n"},
      {"icgds_define KEEPOUT a b", 0, "gds_layer_def_info_func(KEEPOUT)"},
      {"icgds_define KEEPOUT a", 1, "", "", "ERROR[icgds_define]:Improper number of arguments to icgds_define KEEPOUT command\n"},
      {"icgds_define STAIRSTEP 0.5 -adaptive", 0, "gds_layer_def_info_func(STAIR)", "u12"},
      {"icgds_define STAIRSTEP 0.5 -noadaptive", 0, "gds_layer_def_info_func(STAIR)", "-u12"},
      {"icgds_define STAIRSTEP 0", 1, "", "", "ERROR[icgds_define]:stairstep is invalid\n"},
      {"icgds_define LAYER 1:0 poly VERTICAL POLY color red spacing 5 width 5", 0, "*", "",
       "gds_def_layer(1:0, poly, 2, 2, red, "},
      {"icgds_define LAYER 1:0 m1 diagonal metal", 1, "", "", "ERROR[icgds_define]:Unknown layer orient:diagonal\n"},
      {"icgds_define LAYER 1:0 m1 hori wire", 1, "", "", "ERROR[icgds_define]:Unknown layer type:wire\n"},
      {"icgds_define LAYER 1:0 m1 horiz Metal bogus nooutput merge", 0,
       "gds_def_layer(1:0, m1, 1, 1, DEFAULT_COLOR, -1, -1, 0, 1)", "", "ERROR[icgds_define]:Unknown option to icgds_define LAYER:bogus\n"},
      {"icgds_define LAYER 1:0 b none boundary", 0, "gds_def_layer(1:0, b, 0, 12, DEFAULT_COLOR, -1, -1, 1, 0)"},
      {"icgds_define LAYER 1:0 m1 vert metal color", 1, "", "", "ERROR[icgds_define]:Missing argument to LAYER COLOR option.\n"},
      {"icgds_define LAYER 1:0 m1", 1, "", "", "ERROR[icgds_define]:Incorrect arguments to icgds_define LAYER command.\n"},
      {"icgds_define LAYER 1:0", 0, "gds_layer_def_info_func(LAYER, 1:0)"},
      {"icgds_define PORT 8 TEXT 60:1", 0, "gds_def_port(8, 60:1); gds_layer_def_info_func(PORT)"},
      {"icgds_define port 8 CONNECTS 9", 0,
       "gds_def_infer_port(8, 9); gds_def_infer_port(9, 8); gds_layer_def_info_func(PORT)"},
      {"icgds_define PORT LIST 8", 0, "gds_layer_def_info_func(PORT, LIST, 8)"},
      {"icgds_define PORT 8", 1, "", "", "ERROR[icgds_define]:Improper number of arguments to icgds_define PORT command\n"},
      {"icgds_define RULE m1 -gds 5 -nooutput -nosubst spacing", 0, "gds_def_rule(interp, m1, spacing, 5, 0, 0)"},
      {"icgds_define RULE", 1, "", "", "ERROR[icgds_define]:Improper number of arguments to icgds_define RULE command\n"},
      {"icgds_define SUBSTITUTE a b c", 0, "gds_def_substitute(interp, a, c)"},
      {"icgds_define BOUNDARY 62 -hier -MCR_include", 0, "gds_def_boundary(62, 1, 1); gds_layer_def_info_func(BOUN)"},
      {"icgds_define BOUNDARY 62 -x", 1, "", "", "ERROR[icgds_define]:Unknown argument to BOUNDARY function:-x\n"},
      {"icgds_define SHAREDBOUNDARY 63", 0, "gds_def_shared_boundary(63); gds_layer_def_info_func(SHARE)"},
      {"icgds_define TEXT 60 N 2 -assoc 8", 0, "gds_def_text(60, N, 2, 8); gds_layer_def_info_func(TEXT)"},
      {"icgds_define TEXT 60 N", 1, "", "", "ERROR[icgds_define]:Missing magnification argument.\n"},
      {"icgds_define FOO", 1, "", "",
       "ERROR[icgds_define]:Unknown option:FOO to icgds_define command.\nERROR[icgds_define]:Wrong # of args!\n"},
      {"icgds_define", 1, "", "", "Note: layer definitions should precede all other gds definitions."},
      {"icgds_undefine PORT 8 TEXT 60:1", 0, "gds_undef_port(8, 60:1)"},
      {"icgds_undef PORT 8", 1, "", "", "ERROR[icgds_undefine]:Improper number of arguments to icgds_undefine PORT command\n"},
      {"icgds_undef LAYER 8", 1, "", "", "ERROR[icgds_undefine]:Unknown option:LAYER to icgds_undefine command.\n"},
  });
}

// A write of the whole design needs models, so the library is read in the preparation; without one
// icwrite_gds2 is refused. These lines reach CalmaWrite because they have no -struct, which would
// lead to calma_write_top_struct.
TEST_F(ConvoxFormats, GdsWritesOfTheDesign) {
  const std::string lef = data("lef/tech_and_cells.lef");
  // -generations 99 and -version 0 sit on the edge of the accepted ranges, 2 to 99 and 0 upwards.
  // The options arrive as one number, 197461 or 262309, compared whole. Limits and units left out
  // arrive as -1, and the units given change places: userUnitsPerDBUnit, 0.001, comes before
  // metersPerDBUnit, 1e-09.
  check({{"icwrite_gds2 -generations 99 -version 0 -dummy_models {-all} -include {u1 u2} -net {n1} -limit_labels 5 "
          "-metersPerDBUnit 1e-9 -userUnitsPerDBUnit 0.001 -internalize c.gds",
          0,
          "gds_init(); CalmaWrite(demo, zorvex, c.gds, 197461, none, none, none, {u1 u2}, none, {n1}, 5, 0.001, 1e-09, "
          "none)"},
         {"icwrite_gds2 -dummy_models {X Y} -avoid -zorvex -no_remove -ignore {u3} -assemble_dir asm d.gds", 0,
          "gds_init(); CalmaWrite(demo, zorvex, d.gds, 262309, none, [X Y], asm, {u3}, none, none, -1, -1, -1, none)", "",
          "[write_gds]:d.gds written.\n"},
         {"icwrite_gds2 e.gds", 1, "*", "", "", "CalmaWrite"}},
        "icread_lef " + lef + "\n");
}

// Registration is checked from Tcl: a script asks info commands for the name and for its alias and
// prints one line a name. A few calls through run() then show which handler and which name answer.
TEST_F(ConvoxFormats, EveryNameIsRegisteredWithItsAlias) {
  static const char *const kNames[] = {
      "iccct", "iccif_define", "icflatten_netlist", "icflatten_verilog", "icgds", "icgds_def_info", "icgds_define", "icgds_undef",
      "icgds_undefine", "icgds_view", "icread_cct", "icread_cdl", "icread_cif", "icread_ctgen", "icread_def",
      "icread_edif", "icread_gds", "icread_gds2", "icread_lef", "icread_magic", "icread_pdef", "icread_pdl",
      "icread_pif", "icread_sdf", "icread_sdl", "icread_skill", "icread_skil", "icread_spice", "icread_spice2",
      "icread_srf", "icread_synopsys", "icread_tdl", "icread_verilog", "icread_vhdl", "icread_yal", "icspice",
      "icvector_format", "icverilog_used_models", "icwrite_cct", "icwrite_cdl", "icwrite_cmos", "icwrite_def",
      "icwrite_edif", "icwrite_gds2", "icwrite_lef", "icwrite_pdef", "icwrite_pdl", "icwrite_pif",
      "icwrite_routing_cif", "icwrite_routing_gds", "icwrite_routing_sdf", "icwrite_sdl", "icwrite_tdl",
      "icwrite_verilog", "icwrite_verilog_assignments", "icwrite_vhdl"};
  // Keeps the table from losing or gaining a name unnoticed: the build stops until the number is
  // changed with it.
  static_assert(sizeof kNames / sizeof *kNames == 56);
  std::string script;
  for (const char *name : kNames) {
    // name + 2 skips the leading ic, so iccct gives fhcct and icread_gds gives fhread_gds.
    std::string fh = std::string("fh") + (name + 2);
    script += "puts \"" + std::string(name) + " [llength [info commands " + name + "]] [llength [info commands " + fh +
              "]]\"\n";
  }
  ztest::write_file(dir.file("run.tcl"), script);
  auto r = ztest::run({CONVOX_RECORDING, "-Q", "-B", "-d", "run.tcl", "demo"}, {{"ICDIR", icdir}}, dir.path());
  for (const char *name : kNames) EXPECT_THAT(r.out, HasSubstr(std::string(name) + " 1 1\n"));
  // The object commands take help from any word, the shared handlers answer
  // under one name, the alias runs the same handler.
  auto outcomes = run({{"icspice a b", 0, "objfunc(icspice, a, b)"},
                       {"icread_skil x", 0, "objfunc(icread_skil, x)"},
                       {"icgds_view", 0, "gds_view_func()"},
                       {"icflatten_verilog -help", 1, ""},
                       {"icwrite_def -routing --help", 1, ""}});
  EXPECT_EQ(outcomes[0].calls, "objfunc(icspice, a, b)");
  EXPECT_EQ(outcomes[1].calls, "objfunc(icread_skil, x)");
  EXPECT_THAT(outcomes[3].text, HasSubstr("ERROR[icflatten_netlist]:Wrong # of args!"));
  EXPECT_THAT(outcomes[4].text, HasSubstr("ERROR[icwrite_def]:Wrong # of args!\n"));
}

// Every command that takes a file refuses a name of 1024 characters, as its
// file or as the file of an option, before any worker runs.
TEST_F(ConvoxFormats, EveryFileCommandRefusesALongNameBeforeItsWorker) {
  std::string lines;
  // An entry without a dollar sign gets $L added as its last word, which makes icread_cct into
  // {icread_cct $L}; the others place $L themselves, as in -dumpfile $L x.gds. The braces keep an
  // entry one element of the Tcl list in spite of its blanks.
  for (const char *command :
       {"icread_cct", "icread_cdl", "icread_cif", "icread_ctgen", "icread_def", "icread_edif", "icread_gds2",
        "icread_lef", "icread_magic", "icread_pdef", "icread_pdl", "icread_pif", "icread_sdf", "icread_sdl",
        "icread_spice", "icread_spice2", "icread_srf", "icread_synopsys", "icread_tdl", "icread_verilog",
        "icread_vhdl", "icread_yal", "icwrite_cct", "icwrite_cdl", "icwrite_cmos", "icwrite_def", "icwrite_edif",
        "icwrite_gds2", "icwrite_lef", "icwrite_pdef", "icwrite_pdl", "icwrite_pif", "icwrite_routing_cif",
        "icwrite_routing_gds", "icwrite_routing_sdf", "icwrite_sdl", "icwrite_tdl", "icwrite_verilog",
        "icwrite_verilog_assignments", "icwrite_vhdl", "icread_gds2 -dumpfile $L x.gds", "icread_gds2 -ascii",
        "icread_gds2 -two_pass", "icwrite_gds2 -reference $L x.gds", "icwrite_gds2 -assemble_dir $L x.gds",
        "icwrite_cmos n.net", "icwrite_verilog dictionary dump", "icread_spice2 -model_file $L x.cir"})
    lines += std::string("{") + command + (strchr(command, '$') ? "" : " $L") + "}\n";
  ztest::write_file(dir.file("demo.gds"), "");
  // The first case sets L to 1024 characters and reads a library, so that a refusal for want of
  // models, which icwrite_gds2 gives, cannot take the place of the expected message. In the
  // second, subst puts the long name in place of $L and catch runs the line; the answer line holds
  // the command name and the code.
  auto outcomes = run({{"set L [string repeat a 1024]; icread_lef " + data("lef/tech_and_cells.lef"), 0, "*"},
                       {"foreach line {\n" + lines + "} {puts \"@ [lindex $line 0] [catch [subst $line]]\"}", 0, ""}});
  const Outcome &o = outcomes[1];
  EXPECT_EQ(o.calls, "");
  // An entry takes one line and has one opening brace, so the lines with a brace number the
  // commands; adding a command raises the expected count by itself.
  const size_t count = lines_with(lines, "{").size();
  EXPECT_EQ(lines_with(o.text, "File name of 1024 characters refused").size(), count) << o.text;
  auto answers = lines_with(o.text, "@ ");
  EXPECT_EQ(answers.size(), count);
  // The answer ends in the catch code, as in @ icread_cct 1, so its last character tells success
  // from failure.
  for (const std::string &answer : answers) EXPECT_EQ(answer.back(), '1') << answer;
}

// In the real program every worker is present now: each command parses its
// words first and fails with its own error, and none says a worker is not
// built; nothing runs and nothing crashes.
TEST_F(ConvoxFormats, CommandsWithoutTheirWorkersSaySoAndFail) {
  struct Missing {
    std::string line, error;
  } cases[] = {
      {"icgds_view", "ERROR[icgds_view]:Wrong # of args!"},
      // The words are parsed first: their errors come before any worker runs.
      {"icread_verilog -module", "ERROR[icread_verilog]:Not enough argument to the -module option.\n"},
      {"icwrite_gds2 -generations 1", "ERROR[icwrite_gds2]:Invalid generations:1 given."},
  };
  std::string script;
  for (const Missing &c : cases) script += "puts \"code [catch {" + c.line + "}]\"\n";
  script += "puts end\n";
  ztest::write_file(dir.file("run.tcl"), script);
  // CONVOX is started here, not CONVOX_RECORDING, with both streams joined so that the errors and
  // the code lines can be searched in one text.
  auto r = ztest::run({"/bin/sh", "-c", std::string("exec ") + CONVOX + " -Q -d run.tcl demo 2>&1"},
                      {{"ICDIR", icdir}}, dir.path());
  EXPECT_THAT(r.out, HasSubstr("end\n"));
  for (const Missing &c : cases) EXPECT_THAT(r.out, HasSubstr(c.error)) << c.line;
  EXPECT_EQ(lines_with(r.out, "code 1").size(), std::size(cases)) << r.out;
  EXPECT_EQ(lines_with(r.out, "is not built yet").size(), 0u) << r.out;
}

// The reordering procedure of the installation gets the reference command,
// the files and the temporary file as three words, and the temporary file
// goes on every road unless it is to be kept.
TEST_F(ConvoxFormats, OutOfOrderVerilogReadsThroughTheReorderingProcedure) {
  // This replacement procedure prints what it receives, calls $ref to show that the reference
  // command works while it runs, and raises an error when the first file is fail.v.
  const std::string proc =
      "namespace eval ::icverilog {}\n"
      "proc ::icverilog::reorder_files {ref files tmp} {\n"
      "  puts \"reorder ref=$ref models=[$ref models] exists=[file exists $tmp]\"\n"
      "  foreach f $files {puts \"file=$f\"}\n"
      "  if {[lindex $files 0] eq {fail.v}} {error \"reordering failed\"}\n"
      "}\n";
  // Evaluated as Tcl, the first name would end the program with [exit 7], the second would ask for
  // a variable x, and the third would run puts; passed as plain words they come out unchanged. The
  // glob cases after the reads count the temporary files left in the folder; once k.v has kept
  // one, a later count would include it.
  auto outcomes = run({{"icread_verilog -out_of_order {a[exit 7].v} {$x.v} {c;puts INJECTED.v}", 0, "*"},
                       {"llength [glob -nocomplain {#zorvex.*}]", 0, "", "", "@result 0"},
                       {"icread_verilog -out_of_order fail.v b.v", 1, "*"},
                       {"llength [glob -nocomplain {#zorvex.*}]", 0, "", "", "@result 0"},
                       {"icread_verilog -out_of_order -keep_reordered k.v", 0, "*"},
                       {"llength [glob -nocomplain {#zorvex.*}]", 0, "", "", "@result 1"},
                       {"icread_verilog -out_of_order s.v", 1, "*", "", "", "read_verilog:s.v"}},
                      proc);
  const Outcome &first = outcomes[0];
  EXPECT_EQ(first.code, 0) << first.text;
  EXPECT_THAT(first.text, HasSubstr("reorder ref=icref1 models=sub top exists=1\n"
                                    "file=a[exit 7].v\nfile=$x.v\nfile=c;puts INJECTED.v\n"));
  // The newline is part of the search because the file name itself contains INJECTED; a line that
  // begins with the word could come just from a puts that ran.
  EXPECT_THAT(first.text, Not(HasSubstr("\nINJECTED")));
  // The scan reads each file with the reference bit, then the temporary file is read alone.
  std::regex calls(R"(read_verilog\(a\[exit 7\]\.v, none\); read_verilog\(\$x\.v, none\); )"
                   R"(read_verilog\(c;puts INJECTED\.v, none\); read_verilog\(#zorvex\.\d+\.\w{6}__\.v, none\); )"
                   R"(verilog_rebind\(\))");
  // regex_match has to cover the whole text, so an extra read would fail. The pattern leaves open
  // the digits and the six characters of the temporary name, as in #zorvex.123.aB3xYz__.v, which
  // the test cannot know beforehand.
  EXPECT_TRUE(std::regex_match(first.calls, calls)) << first.calls;
  EXPECT_THAT(first.text, HasSubstr("__.v read.\n"));
  // The procedure's error is the command's result; nothing is read after it.
  EXPECT_EQ(outcomes[2].calls, "read_verilog(fail.v, none); read_verilog(b.v, none)");
  EXPECT_THAT(outcomes[2].result, HasSubstr("reordering failed"));
  // The number counts on over a failed reading as well: the first command had icref1, and the one
  // with fail.v used up icref2.
  EXPECT_THAT(outcomes[4].text, HasSubstr("reorder ref=icref3"));
  for (int i : {1, 3, 5}) EXPECT_EQ(outcomes[i].code, 0) << outcomes[i].result;
  EXPECT_EQ(outcomes[1].result, "0");
  EXPECT_EQ(outcomes[3].result, "0");
  EXPECT_EQ(outcomes[5].result, "1");
  // The scan of s.v fails, so no read of a temporary file follows and verilog_rebind() is not
  // reached.
  EXPECT_EQ(outcomes[6].calls, "read_verilog(s.v, none)");
}
