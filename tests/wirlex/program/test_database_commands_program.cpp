// The commands that set what the router checks and builds with, in the
// router program on the chip design (nets a..e; layers M1 V1 M2 V2 M3, the
// metals routing layers 1 to 3): the verifier's switches, the database
// widths and spacings, reserved layers, and the words of the restore and
// delete commands.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "command_table.h"

namespace {

// What the first pin assignment of a run says.
#define BOX_NOTE                                                                                   \
  "\nNet routing constrained to be within bounding of the net's pins expanded by 15\ntrack pitches.  " \
  "Use the iccost bbox command to change the bounding box or use\niccost bbox inf to remove the "      \
  "bounding box constraint.\n\n"

// Each switch of the check table by the word that reaches it (its shortest
// prefix, in the case it is matched with), its state at start-up, and the
// state after it is switched the other way.
TEST_F(CommandTable, ReportSwitchesStartAsTheRouterStarts) {
  struct Switch {
    const char *word;
    bool on;
  };
  const Switch kSwitches[] = {
      {"ant", false}, {"blo", true},   {"cut", true},   {"diff", true},  {"edge", true},  {"forb", true},
      {"GLO", true},  {"PIN", false},  {"inter", true}, {"intra", false}, {"keepo", true}, {"minar", true},
      {"minen", true}, {"minjo", false}, {"offgr", false}, {"red", true}, {"sam", true},  {"sho", true},
      {"spa", true},  {"via", true},   {"wide", true},  {"widt", true},  {"wsam", true},  {"unu", true},
      {"EUC", true},
  };
  std::vector<Row> rows;
  std::vector<std::string> lines;  // the rows' texts, kept alive
  for (const Switch &s : kSwitches) {
    lines.push_back(std::string("icreport_errors ") + s.word);
    lines.push_back(std::string("icreport_errors ") + s.word + (s.on ? " off" : " on"));
    lines.push_back(std::string("icreport_errors ") + s.word);
  }
  const char *on = "=0<1>\n", *off = "=0<0>\n";
  for (size_t i = 0; i < std::size(kSwitches); i++)
    for (int k = 0; k < 3; k++)
      rows.push_back({lines[3 * i + k].c_str(), (k == 0) == kSwitches[i].on ? on : off});
  run_rows("chip", rows);
}

// The help's "Default:" lines stand as written, where they say otherwise
// than the start-up states above (minjog and pin_errors start off,
// reduction and wsamenet on).
TEST_F(CommandTable, ReportHelpKeepsItsDefaultLines) {
  ztest::write_file(dir.file("h.tcl"), "catch {icreport_errors -help}\n");
  const std::string command = "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d h.tcl chip 2>&1";
  const std::string out = ztest::run({"/bin/sh", "-c", command}, {}, dir.path()).out;
  for (const char *lines :
       {"icreport_errors minjog {on|off}\n   Reports minimum jog errors if enabled.\n   Default: enabled.\n",
        "icreport_errors pin_errors {on|off}\n   Reports pin to pin errors in input if enabled.\n   Default: enabled.\n",
        "icreport_errors reduction {on|off}\n   Redundant error algorithm is invoked if enabled.\n   Default: disabled.\n",
        "icreport_errors wsamenet {on|off}\n   Set/resets wide wire samenet spacing error reporting.\n"
        "   Default: disabled.\n"})
    EXPECT_NE(out.find(lines), std::string::npos) << lines << out;
}

TEST_F(CommandTable, ReportErrorWords) {
  run_rows("chip", {
      {"icreport_errors", "=0<0>\n"},
      {"icreport_errors on", "=0<1>\n"},
      {"icreport_errors", "=0<1>\n"},
      {"icreport_errors off", "=0<0>\n"},  // a boolean, not the offgrid switch
      {"icreport_errors net b", "=0<2>\n"},
      {"icreport_errors ALL", "=0<>\n"},
      {"icreport_errors net", "=0<0>\n"},
      {"icreport_errors net 0", "ERROR[icreport_errors]:Could not find net:0\n=1<>\n"},
      {"icreport_errors net 9", "ERROR[icreport_errors]:Net index is out of bounds:9\n=1<>\n"},
      {"icreport_errors Antenna", "ERROR[icreport_errors]:Unknown option to icreport_errors command: Antenna\n=1<>\n"},
      {"icreport_errors state", "ERROR[icreport_errors]:Unknown option to icreport_errors command: state\n=1<>\n"},
      {"icreport_errors antenna on cumulate", "=0<1>\n"},
      {"icreport_errors width maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"icreport_errors width", "=0<1>\n"},
  });
}

// The verifier's words on the chip design without net c's routing: clean,
// then with a wire of net a (1) forced beside net b's (2) pin and one of
// net d (3) over u1's keepout.  Options match by
// their leading letters in any case, the later word winning; words without
// a dash are passed over; any of -routes, -keepouts and -unused_pins in
// force chooses the net mode.  The answers alone are compared here (the
// full mode prints every violation).
TEST_F(CommandTable, VerifyOptionsChooseTheModeAndTheAnswer) {
  struct Case {
    const char *words, *answer;
  };
  const char *found = "ERROR:design rule violations were detected.";
  const Case kClean[] = {
      {"", "No design rule violations were detected."}, {"-bool", "0"}, {"-quiet", ""}, {"-routes", ""}};
  const Case kSeeded[] = {
      {"", found},
      {"-routes", "1 2"},
      {"-route", "1 2"},
      {"-ROUTES -keepouts", "1 2 3"},
      {"-rou -net b", "1 2"},
      {"-ro", found},  // too short for -routes: no option
      {"routes", found},
      {"-routes -noroutes -bool", "1"},
      {"-routes -norou -keepouts", "3"},
      {"-unused_pins", ""},
      {"-keepouts -nokeep", found},
      {"-bool -quiet", "1"},
      {"-quiet", ""},
      {"-display -quiet", ""},
      {"notchlist", ""},
      {"clean", ""},
  };
  std::string script = "icdelete_net -silent c\n";
  auto ask = [&script](const char *tag, const Case &c) {
    script += std::string("puts \"") + tag + " " + c.words + "=<[icverify " + c.words + "]>\"\n";
  };
  for (const Case &c : kClean) ask("clean", c);
  script += "set g [icgeometry create]; $g net a; $g layer M1; $g rect {0.2 1.5 0.6 1.7}; $g end -force -quiet -quiet\n"
            "set k [icgeometry create]; $k net d; $k layer M2; $k rect {0.9 1 1.1 2}; $k end -force -quiet -quiet\n";
  for (const Case &c : kSeeded) ask("seeded", c);
  ztest::write_file(dir.file("v.tcl"), script);
  const std::string command = "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d v.tcl chip 2>&1";
  const std::string out = ztest::run({"/bin/sh", "-c", command}, {}, dir.path()).out;
  for (const Case &c : kClean)
    EXPECT_NE(out.find(std::string("\nclean ") + c.words + "=<" + c.answer + ">\n"), std::string::npos) << c.words;
  for (const Case &c : kSeeded)
    EXPECT_NE(out.find(std::string("\nseeded ") + c.words + "=<" + c.answer + ">\n"), std::string::npos)
        << c.words << "\n" << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  // Without a window there is no store to show.
  EXPECT_NE(out.find("WARNING[icverify]:The -display has no meaning in non-graphical mode.\n"), std::string::npos);
}

// Two wide-metal rules of M2, metal at least 1 wide kept 0.5 from others
// and metal at least 2.2 wide kept 0.9, listed in either order: a plate
// 2.4 wide (net a) with b's wire 0.7 beside it breaks the second rule
// alone, and a plate 1.2 wide (c) with d's wire 0.4 beside it the first
// alone.  The wide-wire check finds those two pairs and no more.
TEST_F(CommandTable, WideMetalOfEachRuleIsFoundAlone) {
  const std::string par = ztest::read_file(dir.file("chip.par"));
  const std::string rule = "SPACING M2 M2 0.5 RANGE 1 5\n", wider = "SPACING M2 M2 0.9 RANGE 2.2 5\n";
  ASSERT_NE(par.find(rule), std::string::npos);
  for (const std::string &rules : {rule + wider, wider + rule}) {
    SCOPED_TRACE(rules);
    std::string p = par;
    ztest::write_file(dir.file("chip.par"), p.replace(p.find(rule), rule.size(), rules));
    std::string script = "icdelete_net -silent c\n";
    for (const char *shape : {"a {20 10 22.4 14}", "b {23.1 10 23.3 14}", "c {26 10 27.2 14}", "d {27.6 10 27.8 14}"})
      script += std::string("lassign {") + shape +
                "} n r\nset g [icgeometry create]; $g net $n; $g layer M2; $g rect $r; $g end -force -quiet -quiet\n";
    ztest::write_file(dir.file("w.tcl"), script + "icverify\n");
    const std::string command = "ICDIR=icdir '" + std::string(WIRLEX) + "' -n -d w.tcl chip 2>&1";
    const std::string out = ztest::run({"/bin/sh", "-c", command}, {}, dir.path()).out;
    std::set<std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ERROR[verify_wide_wires]:", 0) == 0) found.insert(line.substr(25, line.find(" xdist") - 25));
    EXPECT_EQ(found, (std::set<std::string>{"nets: a (1) & b (2)", "nets: c (4) & d (3)"})) << out;
  }
}

TEST_F(CommandTable, DatabaseWidthsAndSpacings) {
  run_rows("chip", {
      {"icdatabase width", "=0<>\n"},
      {"icdatabase width 0.4", "=0<{M1 0.40000} {M2 0.40000} {M3 0.40000}>\n"},
      {"icdatabase width normal", "=0<>\n"},
      {"icdatabase sPACING x M2 0.3", "=0<{M2 0.30000}>\n"},
      {"icdatabase spacing", "=0<{M2 0.30000}>\n"},
      {"icdatabase spacing 0", "ERROR[icdatabase]:Invalid spacing:0\n=1<>\n"},
      {"icdatabase spacing x M2", "ERROR[icdatabase]:Not enough arguments to icdatabase spacing command.\n=1<>\n"},
      // The layer forms refuse what the all-layer forms refuse.
      {"icdatabase width x M1 -1", "ERROR[icdatabase]:Invalid width:-1\n=1<>\n"},
      {"icdatabase width x V1 0.3", "ERROR[icdatabase]:Layer is not a routing layer:2\n=1<>\n"},
      {"icdatabase width x M9 0.3", "ERROR[icdatabase]:Layer [M9] is invalid or out of bounds\n=1<>\n"},
      {"icdatabase width x 3 0.3", "=0<{M2 0.30000}>\n"},
      // The rebuild stays.
      {"icdatabase update",
       BOX_NOTE
       "ERROR[icdatabase]:Not all routing layers have the same database state.\n"
       "ERROR[icdatabase]:Width layer 1:0 layer 2:1\n"
       "ERROR[icdatabase]:Database update unsuccessful.\n=1<>\n"},
      {"icdatabase width normal", "=0<>\n"},
      {"icdatabase update", "=0<>\n"},
      {"icdatabase Spacing", "ERROR[icdatabase]:Unknown option:Spacing\n=1<>\n"},
  });
}

TEST_F(CommandTable, ReservedLayers) {
  run_rows("chip", {
      {"icreserve_layer m2 ON", "=0<>\n"},
      {"icreserve_layer 3 off", "=0<>\n"},
      {"icreserve_layer M3", "=0<>\n"},
      {"icreserve_layer M3 maybe",
       "ERROR[icreserve_layer]:Unknown option:maybe\n=1<ERROR:icreserve_layer:Unknown option:maybe>\n"},
      {"icreserve_layer V1 on", "ERROR[icreserve_layer]:Layer is not a routing layer:2\n=1<>\n"},
      {"icreserve_layer M9", "ERROR[icreserve_layer]:Layer [M9] is invalid or out of bounds\n=1<>\n"},
      {"icreserve_layer",
       "ERROR[icreserve_layer]:Wrong # of args!\nicreserve_layer <layerid> [on|off]\n"
       "icreserve_layer <layername> [on|off]\n=1<>\n"},
  });
}

// Words that are refused leave the routing as it is.
TEST_F(CommandTable, DeleteAndRestoreWords) {
  run_rows("chip", {
      {"icdelete_routing 0 0 10", "ERROR[icdelete_routing]:Missing coordinate arguments.\n=1<>\n"},
      {"icdelete_routing 0 0 10 10 -noupdate",
       "ERROR[icdelete_routing]:Layer [-noupdate] is invalid or out of bounds\n=1<>\n"},
      {"icdelete_routing -truncate", "ERROR[icdelete_routing]:Boundary not given for deletion.\n=1<>\n"},
      {"icdelete_routing -noupdate -truncate 0 0 10 10 M1", "=0<>\n"},
      {"icdelete_net", "ERROR[icdelete_net]:Wrong # of args!\nicdelete_net [-thorough] [-all] <net>\n"
                       " deletes routing associated with net.\n -thorough searches all of database for net.\n"
                       " -all deletes all nets in the database.\n=1<>\n"},
      {"icdelete_net nosuch", "ERROR[icdelete_net]:Could not find net:nosuch\n=1<>\n"},
      {"icdelete_net 9", "ERROR[icdelete_net]:Net:9 is out of bounds\n=1<>\n"},
      {"icdelete_net -silent a", BOX_NOTE "=0<>\n"},
      {"icrestore -net", "ERROR[icrestore]:No net name supplied to -net commands.\n"
                         "[icrestore]:Restoring routing from chip.rte...\n"
                         "ERROR[Yfile_open]:could not open file chip.rte for reading.\n:\n\tNo such file or directory\n\n"
                         "=1<>\n"},
      {"icrestore -pins -net 9", "ERROR[icrestore]:Net index is out of bounds:9\n=1<>\n"},
      {"icrestore -unused -inst 99", "ERROR[icrestore]:Instance index is out of bounds:99\n=1<>\n"},
      {"icrestore -pins -net a", "=0<>\n"},
      // An option that acts at once ends the command: -pins is not read.
      {"icrestore -keepins -pins -net 9", "=0<>\n"},
      {"icrestore -contours", "=0<>\n"},
      {"icrestore [string repeat x 1100]",
       "ERROR[icrestore]:The routing file name is longer than 1023 characters.\n=1<>\n"},
      // No option: the file's name.
      {"icrestore -grid",
       "[icrestore]:Restoring routing from -grid...\n"
       "ERROR[Yfile_open]:could not open file -grid for reading.\n:\n\tNo such file or directory\n\n=1<>\n"},
  });
}

TEST_F(CommandTable, RowAndViaSubcommands) {
  run_rows("chip", {
      {"icrow density", "=0<-1>\n"},  // the parameters set none
      {"icrow density 1", "ERROR[icrow]:wrong number of arguments to the density subcommand.\n=1<>\n"},
      {"icrow initspacing 2t", "=0<>\n"},
      {"icrow initspacing -1", "ERROR[icrow]:spacing may not be negative.\n=1<>\n"},
      {"icrow ground", "ERROR[icrow]:wrong number of arguments to the ground subcommand.\n=1<>\n"},
      {"icrow power nosuch", "ERROR[icrow]:Could not find row instance:nosuch\n=1<>\n"},
      {"icrow atminspacing 1", "ERROR[icrow]:wrong number of arguments to the atminspacing subcommand.\n=1<>\n"},
      {"icvia grid_if_possible", "=0<0>\n"},
      {"icvia grid_if_possible 1", "=0<1>\n"},
      {"icvias grid_if_possible", "=0<1>\n"},
      {"icvia grid_if_possible 1 2",
       "ERROR[icvia]:Not enough arguments to icvias grid_if_possible command.\n=1<>\n"},
      {"icvia trace", "ERROR[icvia]:Not enough arguments to icvias trace command.\n=1<>\n"},
      {"icvia trace paranoid", "=0<0>\n"},
      {"icvia trace anything 1", "=0<1>\n"},
      {"icvia trace paranoid maybe", "=1<expected boolean value but got \"maybe\">\n"},
      {"icvia trace paranoid", "=0<1>\n"},
      // The via table of the technology summary, which the router's vias
      // fill; a via made inactive is no longer the pair's default, and
      // via12_bar is no default either.
      {"icvias available M1 M2", "=0<via12 via12_bar>\n"},
      {"icvias default_via M1 M2", "=0<via12>\n"},
      {"icvias state via12", "=0<1>\n"},
      {"icvias state via12 0", "=0<0>\n"},
      {"icvias default_via M1 M2", "=0<>\n"},
      {"icvias state via12 1", "=0<1>\n"},
      {"icvias state nosuch", "ERROR[icvia]:Could not find via:nosuch\n=1<>\n"},
      {"icvias default_up M2", "=0<via23>\n"},
  });
}

TEST_F(CommandTable, CompactChannelWords) {
  run_rows("chip", {
      {"iccompact_channel -depth 11", "ERROR[iccompact_channel]:Improperly specified -depth value:11\n=1<>\n"},
      {"iccompact_channel -depth", "ERROR[iccompact_channel]:Not enough argument to -depth option.\n=1<>\n"},
      {"iccompact_channel -grid_tracks 0.0001",
       "ERROR[iccompact_channel]:Improperly specified grid_track value:0.0001\n=1<>\n"},
      {"iccompact_channel -insts u1", "ERROR[iccompact_channel]:Not enough arguments to -insts option.\n=1<>\n"},
      {"iccompact_channel -insts u1 nosuch", "ERROR[iccompact_channel]:Could not find instance:nosuch\n=1<>\n"},
      {"iccompact_channel depth", "ERROR[iccompact_channel]:Unknown option depth to iccompact_channel.\n=1<>\n"},
      // No rows to compact between: false, with or without -force alone.
      {"iccompact_channel -force", "[iccompact_channel]:No standard cell rows present.  Aborted.\n=0<0>\n"},
  });
}

TEST_F(CommandTable, StrapWords) {
  run_rows("chip", {
      {"icstrap area {0 0 1 1} layers M1 M2", "ERROR[icstrap]:Not enough arguments to icconnect area command.\n=1<>\n"},
      {"icstrap area {0 0 1} layers M1 M2 net a",
       "ERROR[icstrap]:wrong number of arguments in area list.\n=1<>\n"},
      {"icstrap area {1 0 1 1} layers M1 M2 net a",
       "ERROR[icstrap]:invalid search area - x coordinates are invalid.\n=1<>\n"},
      {"icstrap area {0 1 1 0} layers M1 M2 net a",
       "ERROR[icstrap]:invalid search area - y coordinates are invalid.\n=1<>\n"},
      {"icstrap area {0 0 1 1} layers M9 M2 net a", "ERROR[icstrap]:layer:M9 is not defined.\n=1<>\n"},
      {"icstrap area {0 0 1 1} layers M1 V1 net a", "ERROR[icstrap]:Layer:V1 is not a routing layer.\n=1<>\n"},
      {"icstrap area {0 0 1 1} layers M1 M2 net nosuch", "ERROR[icstrap]:Could not find net:nosuch\n=1<>\n"},
      {"icstrap area {0 0 1 1} layers M2 M2 net a",
       "ERROR[icstrap]:two layers are identical.  No routing needed.\n=1<>\n"},
      {"icstrap area {0 0 1 1} layers M2 M1 net a -via", "ERROR[icstrap]:Missing via name for -via option\n=1<>\n"},
      {"icstrap area {0 0 1 1} layers M2 M1 net a -via nosuch", "ERROR[icstrap]:via:nosuch not found.\n=1<>\n"},
  });
}

}  // namespace
