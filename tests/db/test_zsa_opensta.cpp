// Outside check against OpenSTA: a few gates with table delays, written as
// the suite's native library and circuit files and as Verilog with a Liberty
// file of the same tables, timed by the engine (after the native readers) and
// by `sta` at zero wire load; their arrivals, slews and slacks agree.  The
// SDF pieces of the engine, framed, are read back by `sta` and time the same.
#include <cmath>
#include <cstdio>
#include <regex>

#include "satime_timing_testkit.h"

namespace {

const std::vector<float> SLEWS = {0.05f, 0.2f, 0.5f}, CAPS = {0.001f, 0.01f, 0.05f};

// The nine values in each vector run row by row, input slew by row and output load by column, so
// entry r * 3 + c. INV's rise entry 5 (r = 1, c = 2) is 0.55, at slew 0.2 and load 0.05.
struct Tables {
  std::vector<float> rise, fall, rise_slew, fall_slew;  // by output edge, as Liberty has them
};
const Tables INV_TABLES = {{0.1f, 0.2f, 0.5f, 0.15f, 0.25f, 0.55f, 0.2f, 0.3f, 0.7f},
                           {0.08f, 0.15f, 0.4f, 0.1f, 0.2f, 0.45f, 0.15f, 0.25f, 0.6f},
                           {0.05f, 0.1f, 0.3f, 0.07f, 0.12f, 0.33f, 0.1f, 0.15f, 0.4f},
                           {0.04f, 0.08f, 0.25f, 0.06f, 0.1f, 0.28f, 0.09f, 0.13f, 0.35f}};
const Tables BUF_TABLES = {{0.2f, 0.3f, 0.6f, 0.25f, 0.35f, 0.7f, 0.3f, 0.42f, 0.8f},
                           {0.18f, 0.26f, 0.5f, 0.22f, 0.3f, 0.55f, 0.27f, 0.36f, 0.66f},
                           {0.06f, 0.11f, 0.32f, 0.08f, 0.13f, 0.35f, 0.11f, 0.16f, 0.42f},
                           {0.05f, 0.09f, 0.27f, 0.07f, 0.11f, 0.3f, 0.1f, 0.14f, 0.37f}};

// One cell as both writers need it: sense and function go to the Liberty file, unate to the native
// one. Name, tables and in_cap are shared, so a changed number reaches both sides.
struct Cell {
  const char *name, *sense, *unate, *function;
  const Tables &tables;
  float in_cap;
};
const Cell CELLS[] = {{"INV", "negative_unate", "NOT", "!A", INV_TABLES, 0.002f},
                      {"BUF", "positive_unate", "POS", "A", BUF_TABLES, 0.003f}};

// in1 -> u1 INV -n1-> u2 BUF -n2-> u3 INV -> out1, and n1 -> u4 INV -> out2.
const struct {
  // The last two fields are the nets on pins A and Z; equal net names make the connection. So u1
  // drives 0.003 + 0.002 = 0.005 on n1, between two load indices, while u3 and u4 drive no input
  // pin at all and fall below the first index, 0.001.
  const char *inst, *cell, *in, *out;
} GATES[] = {{"u1", "INV", "in1", "n1"}, {"u2", "BUF", "n1", "n2"}, {"u3", "INV", "n2", "out1"}, {"u4", "INV", "n1", "out2"}};

// A 3x3 table row by row: the native form "( ( a b c ) ... )", or Liberty's
// "\"a, b, c\", ...".
std::string rows(const std::vector<float> &v, bool liberty) {
  std::string out = liberty ? "" : "VALUES (";
  for (size_t r = 0; r < 3; ++r) {
    out += liberty ? (r ? ", \"" : "\"") : " (";
    // std::to_string writes six decimals, so both files carry the same digits for a table entry,
    // for instance 0.150000.
    for (size_t c = 0; c < 3; ++c) out += (liberty ? (c ? ", " : "") : " ") + std::to_string(v[r * 3 + c]);
    out += liberty ? "\"" : " )";
  }
  return liberty ? out : out + " )";
}
std::string native_values(const std::vector<float> &v) { return rows(v, false); }
std::string values(const std::vector<float> &v) { return rows(v, true); }

// The native library keeps an arc's tables by input edge: for an inverting
// arc the output's rise is its "fall" table.
void write_native_files() {
  FILE *lib = fopen("top.lib", "w");
  fputs("RULES\nLAYER metal1 0 0 HORIZONTAL METAL\nENDRULES\nLIBRARY\n"
        "TEMPLATE t2 VARIABLES INPUT_NET_TRANSITION TOTAL_OUTPUT_NET_CAPACITANCE\n"
        "  INDEX_1 ( 0.05 0.2 0.5 ) INDEX_2 ( 0.001 0.01 0.05 ) ENDTEMPLATE\n",
        lib);
  for (const Cell &c : CELLS) {
    const bool inverting = strcmp(c.unate, "NOT") == 0;
    const Tables &t = c.tables;
    // For INV a rising input makes the output fall, so RISETIME takes t.fall (starting 0.08) and
    // RISE_TRANSITION takes t.fall_slew. BUF keeps its edges, and its RISETIME takes t.rise
    // (starting 0.2).
    fprintf(lib,
            "MODEL %s TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 10) (10 10) (10 0)\n"
            "PIN A I CAPACITANCE %g PORT A (1 1) LAYER metal1\nPIN Z O PORT Z (2 2) LAYER metal1\n"
            "DELAY A Z %s\n  RISETIME t2 = %s\n  FALLTIME t2 = %s\n  RISE_TRANSITION t2 = %s\n"
            "  FALL_TRANSITION t2 = %s\nENDVERSION\nENDMODEL\n",
            c.name, c.in_cap, c.unate, native_values(inverting ? t.fall : t.rise).c_str(),
            native_values(inverting ? t.rise : t.fall).c_str(),
            native_values(inverting ? t.fall_slew : t.rise_slew).c_str(),
            native_values(inverting ? t.rise_slew : t.fall_slew).c_str());
  }
  fputs("ENDLIBRARY\n", lib);
  fclose(lib);
  FILE *ckt = fopen("top.ckt", "w");
  fputs("CIRCUIT top\n", ckt);
  for (const auto &g : GATES) fprintf(ckt, "INSTANCE %s %s ( %s A ) ( %s Z )\n", g.inst, g.cell, g.in, g.out);
  fputs("ENDCIRCUIT\n", ckt);
  fclose(ckt);
}

// Liberty names its tables by output edge, as Tables does, so nothing is swapped here for an
// inverting cell.
std::string liberty_cell(const char *name, const char *sense, const char *function, const Tables &t, float cap) {
  return std::string("  cell (") + name + ") {\n    pin (A) { direction : input; capacitance : " + std::to_string(cap) +
         "; }\n    pin (Z) { direction : output; function : \"" + function +
         "\";\n      timing () { related_pin : \"A\"; timing_sense : " + sense + ";\n        cell_rise (t2) { values (" +
         values(t.rise) + "); }\n        cell_fall (t2) { values (" + values(t.fall) +
         "); }\n        rise_transition (t2) { values (" + values(t.rise_slew) +
         "); }\n        fall_transition (t2) { values (" + values(t.fall_slew) + "); }\n      } } }\n";
}

void write_peer_files() {
  FILE *lib = fopen("cells.lib", "w");
  // Units of ns and pF let the table numbers go in unscaled. The two index lists must stay equal
  // to those of template t2 in write_native_files(), or the same values would belong to different
  // slews and loads.
  fputs("library (tiny) {\n  delay_model : table_lookup;\n  time_unit : \"1ns\";\n  capacitive_load_unit (1, pf);\n"
        "  voltage_unit : \"1V\";\n  current_unit : \"1mA\";\n  pulling_resistance_unit : \"1kohm\";\n"
        "  input_threshold_pct_rise : 50; input_threshold_pct_fall : 50;\n"
        "  output_threshold_pct_rise : 50; output_threshold_pct_fall : 50;\n"
        "  slew_lower_threshold_pct_rise : 20; slew_upper_threshold_pct_rise : 80;\n"
        "  slew_lower_threshold_pct_fall : 20; slew_upper_threshold_pct_fall : 80;\n"
        "  lu_table_template (t2) { variable_1 : input_net_transition; variable_2 : total_output_net_capacitance;\n"
        "    index_1 (\"0.05, 0.2, 0.5\"); index_2 (\"0.001, 0.01, 0.05\"); }\n",
        lib);
  for (const Cell &c : CELLS) fputs(liberty_cell(c.name, c.sense, c.function, c.tables, c.in_cap).c_str(), lib);
  fputs("}\n", lib);
  fclose(lib);
  FILE *v = fopen("top.v", "w");
  fputs("module top (in1, out1, out2);\n  input in1; output out1, out2; wire n1, n2;\n", v);
  for (const auto &g : GATES) fprintf(v, "  %s %s (.A(%s), .Z(%s));\n", g.cell, g.inst, g.in, g.out);
  fputs("endmodule\n", v);
  fclose(v);
}

// The design through the native readers.
void design() {
  // The files have to be written and closed before Ystructure_build() reads them by name from the
  // current directory.
  write_native_files();
  static YSTRUCTURE_FUNCS hooks{};
  ASSERT_EQ(Ystructure_build("top.lib", "top.ckt", &hooks), 0) << tk::captured();
  ASSERT_EQ(numinstsG, 4);
  Ystructure_circuit_name("top");
  // These three settings mirror SETUP: input slew 0.1, arrival 0 from the zero input delay, and
  // required time 10 from the period of 10 less a zero output delay. Change them together.
  Yscale_slewinG = 0.1;
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 10;
}

// Walks the instance's pins for the one whose model pin is named Z. The instance must exist, since
// the lookup result is dereferenced at once; a missing Z gives null.
YGPIN *output(const char *inst) {
  for (YGPIN *g = Ystructure_inst_find(inst)->pins; g; g = g->next)
    if (strcmp(g->mpin->name, "Z") == 0) return g;
  return nullptr;
}

std::string run_sta(const std::string &script) {
  FILE *fp = fopen("run.tcl", "w");
  fputs(script.c_str(), fp);
  fclose(fp);
  std::string out;
  // Standard error is merged in because the SDF test searches this text for errors and warnings.
  // The -exit flag ends sta after the script, which brings the read loop to end of file. If the
  // pipe can't be opened the result is empty, and the pin counts checked later fail.
  if (FILE *p = popen("sta -no_splash -exit run.tcl 2>&1", "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

const char *SETUP =
    "read_liberty cells.lib\nread_verilog top.v\nlink_design top\n"
    "create_clock -name vclk -period 10\nset_input_delay 0 -clock vclk [all_inputs]\n"
    "set_output_delay 0 -clock vclk [all_outputs]\nset_input_transition 0.1 [all_inputs]\n";

// The order is out1 rise, out1 fall, out2 rise, out2 fall, and expect_agreement() relies on it to
// match the slacks. The slew field supplies the first column that parse() expects, and five digits
// keep rounding below the 2e-5 tolerance.
const char *REPORTS =
    "foreach out {out1 out2} { report_checks -rise_to $out -fields {slew} -digits 5\n"
    "  report_checks -fall_to $out -fields {slew} -digits 5 }\n";

// Every pin line of the reports: (inst, pin, edge) -> {slew, arrival}, and the slacks by output and edge.
struct Peer {
  std::map<std::string, std::pair<double, double>> pins;
  std::vector<double> slacks;
};
Peer parse(const std::string &text) {
  Peer peer;
  // The three numbers are slew, stage delay and accumulated arrival; groups 1 and 3 are kept. Port
  // lines have no inst/pin name with a slash and so don't match.
  std::regex pin_line(R"(^\s*([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s+([v^])\s+(\w+)/(\w+) \()");
  std::regex slack_line(R"(^\s*(-?[0-9.]+)\s+slack)");
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    // A pin line becomes a key such as "u1.Z^". u1 lies on the paths to both outputs, so its
    // entries are written twice under the same key.
    if (std::regex_search(line, m, pin_line))
      peer.pins[m[5].str() + "." + m[6].str() + (m[4] == "^" ? "^" : "v")] = {std::stod(m[1]), std::stod(m[3])};
    else if (std::regex_search(line, m, slack_line))
      peer.slacks.push_back(std::stod(m[1]));
  }
  return peer;
}

class OpenSta : public tk::InTempDir {
 protected:
  void SetUp() override {
    tk::InTempDir::SetUp();
    // Skipping returns from SetUp() and keeps the test body from running, so a machine without sta
    // reports a skip instead of a failure.
    if (system("command -v sta >/dev/null 2>&1") != 0) GTEST_SKIP() << "OpenSTA (sta) is not installed";
    design();
    write_peer_files();
    zsa_general_init();
    ASSERT_NE(zsa_stateG, nullptr);
    for (const char *i : {"u3", "u4"}) zsa_process_pin(zsa_stateG, output(i), 10, 1, 0);
  }
  void expect_agreement(const Peer &peer) {
    // A rise at out1 passes u1 falling, u2 falling and u3 rising; a rise at out2 passes u1 falling
    // and u4 rising. The two falls give the opposite edges, eight distinct keys in all. Without
    // this check an empty report would pass the loop unnoticed.
    ASSERT_EQ(peer.pins.size(), 8u) << "u1/Z to u4/Z, each edge";
    for (const auto &[key, value] : peer.pins) {
      SCOPED_TRACE(key);
      const std::string inst = key.substr(0, key.find('.'));
      const bool rise = key.back() == '^';
      const ZSATIMES &t = *zsa_node(zsa_pin_node(output(inst.c_str())))->times;
      EXPECT_NEAR(rise ? t.rise_slew : t.fall_slew, value.first, 2e-5);
      EXPECT_NEAR(rise ? t.arr_rise : t.arr_fall, value.second, 2e-5);
    }
    ASSERT_EQ(peer.slacks.size(), 4u);
    // Follows the report order: u3 drives out1 and u4 drives out2, and an odd k is the falling
    // edge.
    const char *outs[] = {"u3", "u3", "u4", "u4"};
    for (int k = 0; k < 4; ++k) {
      const ZSANODE *n = zsa_node(zsa_pin_node(output(outs[k])));
      EXPECT_NEAR(k % 2 ? n->fall_slack : n->rise_slack, peer.slacks[static_cast<size_t>(k)], 2e-5) << k;
    }
  }
};

TEST_F(OpenSta, ArrivalsSlewsAndSlacksAgree) {
  zsa_timing_analysis(nullptr, 0, 1);
  expect_agreement(parse(run_sta(std::string(SETUP) + REPORTS)));
}

TEST_F(OpenSta, SdfPiecesAreReadBackAndTimeTheSame) {
  // The run with 1 comes last, as in the test above, so the arrivals compared below are read after
  // the same kind of run.
  zsa_timing_analysis(nullptr, 0, -1);
  zsa_timing_analysis(nullptr, 0, 1);
  FILE *fp = fopen("top.sdf", "w");
  fputs("(DELAYFILE\n  (SDFVERSION \"3.0\")\n  (DESIGN \"top\")\n  (TIMESCALE 1ns)\n", fp);
  for (const char *i : {"u1", "u2", "u3", "u4"}) {
    // The caller owns the returned object and deletes it once the piece is framed.
    ZSA_WRITTEN *written = zsa_output_sdf_delay_data(fp, output(i), 1, nullptr, nullptr, nullptr);
    ASSERT_NE(written, nullptr) << i;
    // Closes the three groups the engine's piece leaves open; the DELAYFILE group itself is closed
    // after the loop.
    fputs("      )\n    )\n  )\n", fp);
    delete written;
  }
  fputs(")\n", fp);
  // Closing flushes the file, which a separate sta process is about to read.
  fclose(fp);
  // The SDF is read after the design is linked, so its instances can be found, and before the
  // reports, so that they use the annotated delays.
  const std::string out = run_sta(std::string(SETUP) + "read_sdf top.sdf\n" + REPORTS);
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  // With the annotated delays the peer times the path as the engine did.
  Peer peer = parse(out);
  ASSERT_EQ(peer.pins.size(), 8u) << out;
  for (const auto &[key, value] : peer.pins) {
    const bool rise = key.back() == '^';
    const ZSATIMES &t = *zsa_node(zsa_pin_node(output(key.substr(0, key.find('.')).c_str())))->times;
    // SDF annotates delays, not slews, so arrivals alone are compared here.
    EXPECT_NEAR(rise ? t.arr_rise : t.arr_fall, value.second, 2e-5) << key;
  }
}

}  // namespace
