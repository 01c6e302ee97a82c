// The constraints file's pad, floorplan, placement and grouping statements:
// what each applies to the stores, what it echoes, its syntax (part orders,
// keyword contexts, value classes) and the messages for bad names and values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "constraints.h"
#include "native.h"
#include "pads.h"
#include "structure.h"
#include "testsupport.h"
#include "ycons_testkit.h"
#include "yhash.h"
#include "ystructure_testkit.h"

namespace {

// printf formatting into a std::string. The arguments go through C varargs, so pass numbers and C
// strings, never a std::string. Text beyond 255 characters is cut off.
std::string format(const char *fmt, auto... args) {
  char text[256];
  snprintf(text, sizeof text, fmt, args...);
  return text;
}

// Placement groups as the group hook sees them.
std::vector<std::string> groupsS;
// Logs the kind number and strength with the name. GROUP gives kind 0, SOFTGROUP gives 3 and
// SOFTGROUP with GROUPY gives 2; without STRENGTH the strength is 1.
void group_start(YGROUP_RECORD *r, void *) {
  groupsS.push_back(format("start %s %d %g", r->name, r->kind, cons_group_strength(r)));
}
void group_add(YGROUP_RECORD *r, YINST *inst) { groupsS.push_back(format("add %s %s", r->name, inst->name)); }
void group_end(YGROUP_RECORD *r, void *) { groupsS.push_back(format("end %s", r->name)); }
// The initialisers are positional and must stay in the order start, add, end.
YGROUP_OPS group_opsS = {group_start, group_add, group_end};

// Slot 25 and slot 3.
std::vector<std::string> slotsS;
// Logs the options as the reader passes them: FEED is bit 4 and SPACER bit 16, so both together
// give 20. The distance is -1 without UNIFORMLY, and the tolerance is 1 unless given.
int spare_slot(void *, const char *model, int bits, double distance, double tolerance) {
  slotsS.push_back(format("%s %d %g %g", model, bits, distance, tolerance));
  return 0;
}
// Refuses u9; fixes the others itself, standing in for the builder.
int fixed_slot(void *, const char *inst) {
  slotsS.push_back(format("fixed %s", inst));
  // Returning 0 before the fix is begun leaves u9 without any record, which is what the refusal
  // test looks for.
  if (std::string(inst) == "u9") return 0;
  Ystructure_fix_init(inst);
  return 1;
}

// Everything one read produced, taken before the next read reuses the files and the message log.
struct Reading {
  int result = -1;
  std::string echo;  // without the banner line
  std::string messages;
};

// Fixture for the placement statements. The design is built once and shared, and SetUp resets only
// the globals listed there, so pads and instances keep what earlier tests applied to them. A test
// that expects default values, as those on pb3 and u9 do, needs a name that no other test
// constrains.
class ConsPlace : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Yscale_set(100.0, 2);
    Yreadpar_context_free(0);
    // Static, so only the first test to run builds the design. A second build would add the same
    // cells and instances again.
    static bool built = false;
    if (!built) build_design();
    built = true;
    // Takes away the messages left by the setup, so that the first read reports only its own.
    heard();
    Ystructure_group_install(&group_opsS, nullptr);
    groupsS.clear();
    slotsS.clear();
    SApad_modeG = 0;
    SApadalignG = 0;
    SApadspacingG = SAPAD_SPACING_UNIFORM;
    // A value no statement here would give, so a test can tell an unset spacing from one that was
    // read.
    SAmin_pad_spacingG = -1;
    SAchipaspectG = 0;
  }
  void TearDown() override {
    Yreadpar_context_free(0);
    ICreadcons_free();
    DbTest::TearDown();
  }

  // Pads pa1..pa6 and pb1..pb4 (model IOC); cells u1..u9, NET and
  // ENDCLUSTER (model STD, pins A and Z); u7 of model MV with versions a, b.
  static void build_design() {
    YMODEL *pad = cell("IOC", YMODEL_PAD);
    pad->extent[0] = 100;  // what a CELL_ORIGIN shifts a relative pad by: half the depth
    // Half of this depth is 30, which is why RELATIVE 12.50 with CELL_ORIGIN puts pa4 at 1250 + 30
    // = 1280.
    pad->extent[1] = 60;
    Ystructure_version_end();
    Ystructure_end_model();
    cell("STD");
    pin_with_port("A", "I");
    pin_with_port("Z", "O");
    Ystructure_version_end();
    Ystructure_end_model();
    cell("MV");
    Ystructure_version_end();
    // Ends the first version of MV and opens b with a boundary of its own. The model needs both so
    // that VERSION u7 b has something to switch to.
    Ystructure_version_init("b");
    Ystructure_boundary_init();
    Ystructure_add_pt(0, 0);
    Ystructure_add_pt(50, 100);
    Ystructure_boundary_end();
    Ystructure_version_end();
    Ystructure_end_model();
    for (const char *pad : {"pa1", "pa2", "pa3", "pa4", "pa5", "pa6", "pb1", "pb2", "pb3", "pb4"}) {
      Ystructure_inst_init(pad, "IOC", 0);
      Ystructure_inst_end();
    }
    int n = 0;
    // NET and ENDCLUSTER are keywords of the file as well as instance names here. They let the
    // GROUP test show that keywords are plain names inside a member list.
    for (const char *inst : {"u1", "u2", "u3", "u4", "u5", "u6", "u8", "u9", "NET", "ENDCLUSTER"}) {
      Ystructure_inst_init(inst, "STD", 0);
      // Chains the cells: the first has A on n0 and Z on n1, the next A on n1 and Z on n2. Each
      // output so drives the next input, as the SCANPATH pairs u1 Z to u2 A need.
      Ystructure_signal_bind(format("n%d", n++).c_str(), "A");
      Ystructure_signal_bind(format("n%d", n).c_str(), "Z");
      Ystructure_inst_end();
    }
    Ystructure_inst_init("u7", "MV", 0);
    Ystructure_inst_end();
    Ystructure_instance_end();
  }

  // By default everything is applied and everything is echoed. Tests of syntax or echo alone pass
  // 0 for flags and apply, so that the stores do not change.
  Reading read(const std::string &body, int flags = CONS_APPLY, unsigned apply = CONS_ALL_KINDS,
               unsigned echomask = CONS_ALL_KINDS) {
    std::string path = dir_.file("d.con");
    ztest::write_file(path, body);
    return read_path(path, flags, apply, echomask);
  }

  Reading read_path(const std::string &path, int flags, unsigned apply, unsigned echomask) {
    // The spare cell slot is set for each read, so SPARECELL always ends up in slotsS.
    ConsReaderCallbacks *cb = ICreadcons_callback_funcs(1);
    cb->sparecell = spare_slot;
    // Without this slot the store's own fix builder runs. A test must set use_fixed_slot_ before
    // it reads.
    if (use_fixed_slot_) cb->fixed_instance = fixed_slot;
    Reading r;
    std::string out_path = dir_.file("echo.out");
    FILE *out = echomask ? fopen(out_path.c_str(), "w") : nullptr;
    r.result = ICreadcons(path.c_str(), flags, apply, out, echomask);
    if (out) {
      // The echo is complete on disk only after the close. The banner is then cut at the first
      // newline, and a text without a newline is kept whole because npos + 1 wraps to 0.
      fclose(out);
      std::string all = ztest::read_file(out_path);
      r.echo = all.substr(all.find('\n') + 1);
    }
    r.messages = heard();
    // Cleared after every read, so that a row with bad input does not affect the row after it.
    Ystructure_abortG = 0;
    return r;
  }

  static std::string fixture(const char *name) { return std::string(TEST_DATA_DIR) + "/cons/" + name; }

  ztest::TempDir dir_;
  bool use_fixed_slot_ = false;
};

std::string describe_pad(const char *name) {
  YPAD *p = _Ystructure_io(name);
  if (!p) return "missing";
  // Writes the allowed sides in the fixed order L, T, R, B, whatever order the file used. A star
  // stands for a pad that may go on any side.
  std::string sides = std::string(p->left ? "L" : "") + (p->top ? "T" : "") + (p->right ? "R" : "") +
                      (p->bottom ? "B" : "") + (p->any_side ? "*" : "");
  return format("sides %s side %d space %g-%g at %g,%g exact %d base %d flags %02x orient %d", sides.c_str(),
                p->side, p->low, p->high, p->x, p->y, p->exact_orient, p->base_orient, p->flags,
                p->inst->orient);
}

std::string describe_group(const char *name) {
  YPAD *g = _Ystructure_io_pg(name);
  if (!g) return "missing";
  // PERMUTE shows as value 1 and NOPERMUTE as 0. Only the left and any-side marks are printed,
  // since the groups tested here use no other side.
  std::string text = format("value %d sides %s%s space %g-%g:", g->group_value, g->left ? "L" : "",
                            g->any_side ? "*" : "", g->low, g->high);
  // Members are numbered from 1. After the name comes the order flag, 1 for FIXED and 0 for
  // NONFIXED. A member that is itself a group has no instance, so its own name is used.
  for (int i = 1; i <= g->nummembers; i++) {
    YPAD *m = g->members[i];
    text += format(" %s/%d/%d", m->kind == YPAD_GROUP ? m->name : m->inst->name, m->order, m->membership);
  }
  return text;
}

std::string describe_fix(const char *name) {
  YINST *inst = Ystructure_inst_find(name);
  // Flag 0x20 tells whether valid_orient was set at all. The value is a bit mask with one bit per
  // orientation: VALID_ORIENTS 0 2 gives 1 + 4 = 5.
  std::string text = format("valid %s", inst->flags & 0x20 ? format("%d", inst->valid_orient).c_str() : "-");
  YFIXCONS *fc = inst->fixcons;
  // VALID_ORIENTS lives on the instance and needs no fix record, so u4 can read "valid 5 unfixed".
  if (!fc) return text + " unfixed";
  text += format(" type %d orient %d", fc->type, fc->orient);
  for (YFIXLOC *loc = fc->locs; loc; loc = loc->next)
    text += format(" (%g %g %g %g ref %02x %02x origin %02x %02x)", loc->x1, loc->y1, loc->x2, loc->y2, loc->xref,
                   loc->yref, loc->xorigin, loc->yorigin);
  return text;
}

// Used twice, as the echo of the fixture and as the echo of that echo. Words are kept as written,
// so PADSPACING stays "Abutted" here although the writer later puts ABUT.
const char *kPadEcho =
    "PAD pa1\n\tRESTRICT SIDE LB\n\tSIDESPACE 2.500e-01 7.500e-01\n\tORIENT 6\n\tBASE_ORIENT 1\nENDPAD\n"
    "PAD pa2\n\tEXACT 10 20\n\tORIENT 3\n"
    "PAD pa3\n\tRESTRICT SIDE T\n\tEXACT 1 2 3 4.50\n"
    "PAD pa4\n\tRESTRICT SIDE L\n\tRELATIVE 12.50 CELL_ORIGIN B\n\tORIENT 7\n"
    "PAD pa5\n\tRELATIVE 4 6\n\tRESTRICT SIDE R\n\tBASE_ORIENT 2\n"
    "PAD pa6\nENDPAD\n"
    "PADGROUP left PERMUTE\n\tpa1 FIXED\n\tpa6 NONFIXED\n\tRESTRICT SIDE L\n\tSIDESPACE 5.000e-01\n"
    "PADGROUP all NOPERMUTE\n\tleft NONFIXED\n\tpa2 FIXED\n"
    "CORE 0 0 100 200\nPADRING -10 -10 110 210\nDIEAREA -20 -20 120 220\n"
    "ASPECT 1.5\nPAD_ALIGN CENTER\nPADSPACING Abutted\nMINIMUM_PAD_SPACE 2.50\n";

TEST_F(ConsPlace, PadAndFloorplanStatementsFillTheStoresAndEchoThemselves) {
  // A second argument of 0 clears the mark of a kind and -1 only asks for it. Clearing first makes
  // the later check prove that this read set the mark.
  ICreadcons_present(CONS_PAD, 0);
  Reading r = read_path(fixture("place_pad.con"), CONS_APPLY, CONS_ALL_KINDS, CONS_ALL_KINDS);
  ASSERT_EQ(r.result, 0) << r.messages;
  EXPECT_EQ(r.echo, kPadEcho);
  EXPECT_EQ(ICreadcons_present(CONS_PAD, -1), 1);

  // Lengths in internal units (scale 100); side-space values as written.
  struct {
    const char *pad, *expected;
  } pads[] = {
      {"pa1", "sides LB side 0 space 0.25-0.75 at 0,0 exact 6 base 1 flags 80 orient 6"},
      {"pa2", "sides * side 0 space 0-1 at 1000,2000 exact 3 base 0 flags 85 orient 3"},
      {"pa3", "sides T side 2 space 0-1 at 200,325 exact -1 base 0 flags 05 orient 3"},
      {"pa4", "sides L side 1 space 0-1 at 1280,1280 exact 7 base 0 flags 50 orient 7"},
      {"pa5", "sides R side 3 space 0-1 at 600,600 exact -1 base 2 flags 40 orient 6"},
      {"pa6", "sides * side 0 space 0-1 at 0,0 exact -1 base 0 flags 80 orient 0"},
  };
  // A position is the centre of an EXACT box: for pa3 the corners (1, 2) and (3, 4.50) give (2,
  // 3.25), stored as 200,325. For pa5 the second number of RELATIVE 4 6 is the one that counts,
  // stored as 600.
  for (auto &row : pads) EXPECT_EQ(describe_pad(row.pad), row.expected) << row.pad;
  // A single SIDESPACE value sets both ends of the range, hence 0.5-0.5.
  EXPECT_EQ(describe_group("left"), "value 1 sides L space 0.5-0.5: pa1/1/1 pa6/0/1");
  EXPECT_EQ(describe_group("all"), "value 0 sides * space 0-1: left/0/2 pa2/1/1");

  // CORE, PADRING and DIEAREA each add their own bit, so a statement must not overwrite the mode
  // set by another.
  EXPECT_EQ(SApad_modeG, SAPAD_CORE_GIVEN | SAPAD_RING_GIVEN | SAPAD_DIE_GIVEN);
  // Rectangles are stored left, right, bottom, top.
  EXPECT_EQ(std::vector<double>(SAcoreG, SAcoreG + 4), (std::vector<double>{0, 10000, 0, 20000}));
  // The file gives -10 -10 110 210 as two corners. Stored, the two x values come first and then
  // the two y values: -1000, 11000, -1000, 21000.
  EXPECT_EQ(std::vector<double>(SApadringG, SApadringG + 4), (std::vector<double>{-1000, 11000, -1000, 21000}));
  EXPECT_EQ(std::vector<double>(SAdieG, SAdieG + 4), (std::vector<double>{-2000, 12000, -2000, 22000}));
  EXPECT_EQ(SAchipaspectG, 1.5);
  EXPECT_EQ(SApadalignG, 1);
  EXPECT_EQ(SApadspacingG, SAPAD_SPACING_ABUT);
  EXPECT_EQ(SAmin_pad_spacingG, 250);

  // The echo is itself a constraints file that echoes unchanged.
  Reading again = read(r.echo, 0, 0, CONS_ALL_KINDS);
  EXPECT_EQ(again.result, 0) << again.messages;
  EXPECT_EQ(again.echo, kPadEcho);
}

// Compared byte for byte, including the blank that ends some FIXED lines. Names that are also
// keywords, such as NET, FIXED and GROUP, must come back as names.
const char *kPlaceEcho =
    "FIXED u1 (100 200) \n"
    "FIXED u2 RIGIDLY (1.50 BLOCK 3) CELL_ORIGIN L B\n (BLOCK 200 7 FROM TOP) ORIENT 2\n VALID_ORIENTS 0 2\n"
    "FIXED u3 NOCHECK (5 FROM RIGHT 6 FROM BOTTOM) \n"
    "FIXED u4 VALID_ORIENTS 0 2\n"
    "GROUP g1\n\tu1\n\tNET\n\tENDCLUSTER\nENDGROUP\n"
    "SOFTGROUP g2 GROUPY STRENGTH 2.50\n\tu5\n\tu6\n"
    "SOFTGROUP g3\n\tu7\n"
    "FREEWAY (10 20) (0 500)\n"
    "FPGA_PIN_EXTENSION I 2 3\n"
    "SCANPATH u1 A u3 Z\n (u1 Z u2 A)\n (u2 Z u3 A)\n"
    "SPARECELL STD FEED SPACER UNIFORMLY 20 TOLERANCE  0.5\n"
    "SPARECELL FIXED\n"
    "ECO_ADDED_CELL u5\nECO_CHANGED_CELL u6\nECO_DELETED_CELL gone1\n"
    "VERSION u7 b\n"
    "REQUIRED_MODEL GROUP\n";

// Writes "-" for an unset pin, so an incomplete scan object shows up in the text instead of
// crashing the test.
std::string pin_text(YGPIN *pin) { return pin ? format("%s.%s", pin->inst->name, pin->mpin->name) : "-"; }

TEST_F(ConsPlace, PlacementAndGroupingStatementsFillTheStoresAndEchoThemselves) {
  ICreadcons_present(CONS_FIXED, 0);
  Reading r = read_path(fixture("place_group.con"), CONS_APPLY, CONS_ALL_KINDS, CONS_ALL_KINDS);
  ASSERT_EQ(r.result, 0) << r.messages;
  EXPECT_EQ(r.echo, kPlaceEcho);
  EXPECT_EQ(ICreadcons_present(CONS_FIXED, -1), 1);

  // Counts are taken as written, or scaled when written as FLOATs (2.0 and
  // 5.0 become 200 and 500); the second point of a location fills its
  // second corner (the high nibbles).
  struct {
    const char *inst, *expected;
  } fixed[] = {
      {"u1", "valid - type 1 orient -1 (10000 20000 0 0 ref 01 01 origin 00 00)"},
      {"u2", "valid 5 type 4 orient 2 (150 3 200 700 ref 61 56 origin 01 03)"},
      {"u3", "valid - type 7 orient -1 (500 600 0 0 ref 03 04 origin 00 00)"},
      {"u4", "valid 5 unfixed"},
  };
  // For u2 the first point (1.50 BLOCK 3) gives 150 and the count 3, the second (BLOCK 200 7 FROM
  // TOP) gives the count 200 and 700. In the reference codes 6 is BLOCK, 5 is TOP and 1 a plain
  // coordinate, so x reads 61 (second point BLOCK, first plain) and y reads 56.
  for (auto &row : fixed) EXPECT_EQ(describe_fix(row.inst), row.expected) << row.inst;

  // The hooks must see each group as start, members in file order, end, with no group opened
  // before the last one is closed.
  EXPECT_EQ(groupsS, (std::vector<std::string>{"start g1 0 1", "add g1 u1", "add g1 NET", "add g1 ENDCLUSTER",
                                                "end g1", "start g2 2 2.5", "add g2 u5", "add g2 u6", "end g2",
                                                "start g3 3 1", "add g3 u7", "end g3"}));
  ASSERT_NE(fpga_infoG, nullptr);
  YFREEWAY *f = static_cast<YFREEWAY *>(Yrbtree_enumerate(fpga_infoG->freeways, 1));
  ASSERT_NE(f, nullptr);
  // The freeway was written as (10 20) (0 500). Each axis is stored with its smaller value first,
  // and the numbers are not scaled.
  EXPECT_EQ(format("%d %d %d %d", f->x1, f->y1, f->x2, f->y2), "0 20 10 500");
  EXPECT_EQ(fpga_infoG->first[YPIN_INPUT], 2);
  EXPECT_EQ(fpga_infoG->second[YPIN_INPUT], 3);

  ASSERT_NE(scan_pathG, nullptr);
  std::string chain = pin_text(scan_pathG->start) + " " + pin_text(scan_pathG->end) + ":";
  // Follows the pairs in list order, which must be the order of the SCANPATH statement, since that
  // order is the chain.
  for (YSCANOBJ *o = scan_pathG->first; o; o = o->next) chain += " " + pin_text(o->in) + "-" + pin_text(o->out);
  EXPECT_EQ(chain, "u1.A u3.Z: u1.Z-u2.A u2.Z-u3.A");

  // FEED and SPACER together give 20, and UNIFORMLY 20 is a length, so 2000. The second entry is a
  // model that is really called FIXED, with no options.
  EXPECT_EQ(slotsS, (std::vector<std::string>{"STD 20 2000 0.5", "FIXED 0 -1 1"}));
  // The low four bits hold the change mark of the instance: 1 for added, 3 for changed.
  EXPECT_EQ(Ystructure_inst_find("u5")->flags & 0x0f, 1);
  EXPECT_EQ(Ystructure_inst_find("u6")->flags & 0x0f, 3);
  // A deleted cell is no longer in the design and has no instance to mark, so its name is kept in
  // a tree. The cast is needed because the search takes a non-const key.
  EXPECT_NE(Yrbtree_search(eco_treeG, const_cast<char *>("gone1")), nullptr);
  EXPECT_STREQ(Ystructure_inst_find("u7")->model->version_name, "b");
  ASSERT_NE(ICmodel_requiredG, nullptr);
  EXPECT_NE(Yhash_find(ICmodel_requiredG, "GROUP"), nullptr);

  Reading again = read(r.echo, 0, 0, CONS_ALL_KINDS);
  EXPECT_EQ(again.result, 0) << again.messages;
  EXPECT_EQ(again.echo, kPlaceEcho);
}

// Each statement is echoed under its own kind and under no other.
TEST_F(ConsPlace, EveryStatementEchoesUnderItsKind) {
  struct {
    const char *statement;
    unsigned kind;
  } rows[] = {
      {"PAD pb1\nENDPAD\n", CONS_PAD},
      {"PADGROUP pgk PERMUTE\n\tpb1 FIXED\n", CONS_PAD},
      {"CORE 0 0 1 1\n", CONS_CORE},
      {"ASPECT 2\n", CONS_CORE},
      {"PAD_ALIGN OUTSIDE\n", CONS_CORE},
      {"PADSPACING none\n", CONS_CORE},
      {"MINIMUM_PAD_SPACE 1\n", CONS_CORE},
      {"FIXED u8 (1 2) ORIENT 1\n", CONS_FIXED},
      {"GROUP gk\n\tu8\nENDGROUP\n", CONS_GROUP},
      {"SOFTGROUP gk\n\tu8\n", CONS_GROUP},
      {"FREEWAY (1 2) (3 4)\n", CONS_FREEWAY},
      {"FPGA_PIN_EXTENSION O 1 2\n", CONS_NET},
      {"SCANPATH u8 A u8 Z\n", CONS_SCANPATH},
      {"SPARECELL m\n", CONS_VERSION},
      {"ECO_ADDED_CELL u8\n", CONS_ECO},
      {"VERSION u8 v0\n", CONS_VERSION},
      {"REQUIRED_MODEL m\n", CONS_VERSION},
  };
  for (auto &row : rows) {
    // The echo must equal the statement exactly, so a new row has to be written in the form the
    // echo uses, tabs and newline included.
    EXPECT_EQ(read(row.statement, 0, 0, row.kind).echo, row.statement);
    // Turns on every kind except the right one, which catches a statement that is echoed under a
    // second kind as well.
    EXPECT_EQ(read(row.statement, 0, 0, ~row.kind).echo, "") << row.statement;
  }
  // SWAP_GROUP is read but has no echo under any kind.
  EXPECT_EQ(read("SWAP_GROUP g\n", 0, 0, CONS_ALL_KINDS).echo, "");
}

TEST_F(ConsPlace, PartOrdersKeywordContextsAndValueClasses) {
  struct {
    const char *body;
    bool accepted;
  } rows[] = {
      {"PAD pb2 ENDPAD", true},
      {"PAD pb2 BASE_ORIENT 1", true},
      {"PAD pb2\nCORE 0 0 1 1", false},  // no part and no ENDPAD
      {"PAD pb2 ORIENT 2", false},        // ORIENT needs RESTRICT, SIDESPACE or EXACT
      {"PAD pb2 EXACT 1 2", false},       // EXACT without RESTRICT needs ORIENT
      {"PAD pb2 RESTRICT SIDE L EXACT 1 2 ENDPAD", true},
      {"PAD pb2 RELATIVE 1 RESTRICT SIDE L ORIENT 2", false},
      {"PAD pb2 SIDESPACE 1", false},  // side spaces are FLOATs
      {"PAD pb2 SIDESPACE 1.0", true},
      {"PAD pb2 RESTRICT SIDE L RELATIVE 1 CELL_ORIGIN 5", false},  // the origin is a word
      {"PADGROUP pgs PERMUTE", false},
      {"PADGROUP pgs PERMUTE pb2 FIXED SIDESPACE 0.5 RESTRICT SIDE L", false},
      {"PADSPACING FIXED", true},  // keywords are off for the method
      {"FIXED u8 ORIENT 2", false},
      {"FIXED u8 (1 FROM LEFT BLOCK 2) (BLOCK 1 2 FROM TOP)", true},
      {"FIXED u8 (1 2) CELL_ORIGIN 1 2", false},
      {"GROUP ROW NET ENDGROUP CLASS u8 1", true},  // ENDGROUP turns the keywords back on
      {"SOFTGROUP g u8 CLASS u8 2", true},          // a keyword ends the members
      {"SOFTGROUP g u8 ROW", false},
      {"FREEWAY (1 2) (3)", false},
      {"SPARECELL ROW UNIFORMLY", true},
      {"REQUIRED_MODEL PAD VERSION u8 v0", true},
  };
  for (auto &row : rows) {
    // Nothing is applied or echoed, so the result depends on the grammar alone. That is why rows
    // may use names the design lacks, such as pgs or g.
    Reading r = read(row.body, 0, 0, 0);
    EXPECT_EQ(r.result, row.accepted ? 0 : 1) << row.body << "\n" << r.messages;
    if (!row.accepted) {
      EXPECT_NE(r.messages.find("problem reading"), std::string::npos) << row.body;
    }
  }
}

// The stores' messages for names the design lacks and values out of range.
TEST_F(ConsPlace, BadNamesAndValuesAreReported) {
  // The result column separates the two outcomes: 1 where the message makes the read fail, 0 where
  // the part is skipped and reading goes on.
  struct {
    const char *body, *message;
    int result;
  } rows[] = {
      {"PAD nopad ENDPAD", "pad instance nopad can not be found", 1},
      {"PAD pb1 RESTRICT SIDE LX", "side restriction not specified properly for pad:pb1", 1},
      {"PAD pb1 SIDESPACE 1.5", "side space must be less or equal to 1.0 for pad: pb1", 1},
      {"PAD pb1 SIDESPACE 0.6 0.4", "side space upper bound must be >= to lower bound for pad:pb1", 1},
      {"PAD pb1 RESTRICT SIDE L ORIENT 9", "orientation 9 on line 1 is not one of 0 to 7: ignored", 0},
      {"PADGROUP pgm PERMUTE nopad FIXED", "pad instance nopad can not be found", 1},
      {"DIEAREA 10 0 5 10", "Invalid core specified:(1000.00,0.00) (500.00,1000.00)", 0},
      {"FIXED nosuch (1 2)", "instance nosuch not found in netlist", 1},
      {"FIXED u8 (1 FROM MIDDLE 2)", "unknown reference:MIDDLE for instance:u8", 1},
      {"FIXED u8 (1 2) CELL_ORIGIN X B", "Unknown origin keyword:X.", 0},
      {"FIXED u8 (1 2) ORIENT 8", "orientation 8 on line 1 is not one of 0 to 7: ignored", 0},
      {"GROUP gm u8 nosuch ENDGROUP", "instance nosuch not found in group:gm", 1},
      {"SCANPATH u8 A u8 Q", "Could not find scan end pin pair (u8 Q)", 0},
      {"VERSION nosuch v0", "could not find instance:nosuch for version constraint", 0},
      {"VERSION u8 vz", "could not find version:vz for instance:u8", 0},
      {"ECO_ADDED_CELL nosuch", "could not find instance:nosuch for add eco constraint", 0},
      {"FPGA_PIN_EXTENSION Q 1 2", "Unknown pin type:Q for fpga pin extent", 1},
  };
  for (auto &row : rows) {
    // Applied in full, unlike the syntax rows, because these messages come from the stores.
    // Effects pile up from row to row, and the checks after the loop depend on that.
    Reading r = read(row.body);
    EXPECT_EQ(r.result, row.result) << row.body << "\n" << r.messages;
    EXPECT_NE(r.messages.find(row.message), std::string::npos) << row.body << "\n" << r.messages;
  }
  // A reversed die is kept as given; a refused orientation leaves the old one.
  EXPECT_EQ(SAdieG[0], 1000);
  EXPECT_EQ(_Ystructure_io("pb1")->exact_orient, -1);
  EXPECT_EQ(Ystructure_inst_find("u8")->fixcons->orient, -1);
}

TEST_F(ConsPlace, SpareCellOptionsReachTheSlotWhateverTheMasks) {
  struct {
    const char *body, *slot, *echo;
  } rows[] = {
      {"SPARECELL m", "m 0 -1 1", "SPARECELL m\n"},
      {"SPARECELL m UNIFORMLY", "m 0 0 1", "SPARECELL m UNIFORMLY 0\n"},
      {"SPARECELL m UNIFORMLY 3", "m 0 300 1", "SPARECELL m UNIFORMLY 3\n"},
      {"SPARECELL m FEED TOLERANCE 2", "m 4 -1 2", "SPARECELL m FEED TOLERANCE    2\n"},
      {"SPARECELL m SPACER TOLERANCE 1.0", "m 16 -1 1", "SPARECELL m SPACER\n"},
  };
  for (auto &row : rows) {
    // The log collects across reads, and each row expects exactly one entry.
    slotsS.clear();
    // Flags and apply mask are both 0, yet the slot is called. UNIFORMLY without a number passes
    // distance 0, which differs from the -1 of no UNIFORMLY, and 3 becomes 300. A tolerance of 1
    // equals the default and is left out of the echo.
    EXPECT_EQ(read(row.body, 0, 0, CONS_VERSION).echo, row.echo) << row.body;
    EXPECT_EQ(slotsS, std::vector<std::string>{row.slot}) << row.body;
  }
}

TEST_F(ConsPlace, PadSpacingComparesThreeLettersInAnyCase) {
  struct {
    const char *word;
    int method;
  } rows[] = {{"Abutted", SAPAD_SPACING_ABUT}, {"VARiable", SAPAD_SPACING_VARIABLE},
              {"none", SAPAD_SPACING_NONE},    {"adjust_side", SAPAD_SPACING_ADJUST_SIDE},
              {"foo", SAPAD_SPACING_UNIFORM},  {"EXA", SAPAD_SPACING_EXACT}};
  for (auto &row : rows) {
    // SetUp leaves the method at UNIFORM, which is also what an unknown word such as "foo" gives.
    // Starting from -1 proves that the statement really set it.
    SApadspacingG = -1;
    EXPECT_EQ(read(std::string("PADSPACING ") + row.word).result, 0);
    EXPECT_EQ(SApadspacingG, row.method) << row.word;
  }
}

TEST_F(ConsPlace, UnappliedKindsLeaveTheStoresButMarkPresence) {
  ICreadcons_present(CONS_PAD | CONS_FIXED, 0);
  // Only CONS_CORE is applied. The PAD, FIXED and GROUP statements are still parsed and must leave
  // no trace but their presence marks.
  Reading r = read("PAD pb3 RESTRICT SIDE T\nFIXED u9 (1 2)\nCORE 0 0 5 5\nGROUP gu u9 ENDGROUP", CONS_APPLY,
                   CONS_CORE, 0);
  EXPECT_EQ(r.result, 0) << r.messages;
  EXPECT_EQ(describe_pad("pb3"), "sides * side 0 space 0-1 at 0,0 exact -1 base 0 flags 00 orient 0");
  EXPECT_EQ(describe_fix("u9"), "valid - unfixed");
  EXPECT_TRUE(groupsS.empty());
  // Index 1 is the right edge, so the 5 of CORE 0 0 5 5 is stored as 500. This shows that the one
  // selected kind was applied.
  EXPECT_EQ(SAcoreG[1], 500);
  EXPECT_EQ(ICreadcons_present(CONS_PAD, -1), 1);
  EXPECT_EQ(ICreadcons_present(CONS_FIXED, -1), 1);
}

// Slot 3 stands in for the fix builder: a refused instance is neither
// echoed nor given the locations that follow its name.
TEST_F(ConsPlace, FixedSlotDecidesEchoAndApply) {
  use_fixed_slot_ = true;
  Reading r = read("FIXED u8 (3 4)\nFIXED u9 INITIALLY (1 2) ORIENT 1\n");
  EXPECT_EQ(r.result, 0) << r.messages;
  // The slot is asked about both instances before its answer decides what happens. Only u8 is then
  // echoed and given its location.
  EXPECT_EQ(slotsS, (std::vector<std::string>{"fixed u8", "fixed u9"}));
  EXPECT_EQ(r.echo, "FIXED u8 (3 4) \n");
  EXPECT_EQ(describe_fix("u9"), "valid - unfixed");
  EXPECT_EQ(describe_fix("u8"), "valid - type 1 orient -1 (300 400 0 0 ref 01 01 origin 00 00)");
}

// What the constraints writer makes of the fixtures reads back to the same
// text; the writer leaves out the statements it has no section for (groups,
// freeways, FPGA extents, spare cells, versions, marks of absent instances).
TEST_F(ConsPlace, WrittenFixturesReadBackTheSame) {
  // The same child arrangement as in the net tests: the child reads the given file, writes the
  // store out and must return before the table.
  if (const char *in = constest::child_input()) {
    Reading r = read_path(in, CONS_APPLY, CONS_ALL_KINDS, 0);
    ASSERT_EQ(r.result, 0) << r.messages;
    constest::child_write();
    return;
  }
  struct {
    const char *fixture, *text;
  } rows[] = {
      // Boxes and relative positions are centred on the pads' positions,
      // whatever their boundaries; pa6 has no constraint to write.
      {"place_pad.con",
       "CORE 0 0 100 200\nPADRING -10 -10 110 210\nDIEAREA -20 -20 120 220\nASPECT 1.5\nPADSPACING ABUT\n"
       "MINIMUM_PAD_SPACE 2.50\nPAD_ALIGN CENTER\n"
       "PAD pa1 RESTRICT SIDE LB SIDESPACE 0.250000 0.750000  ORIENT 6  BASE_ORIENT 1  ENDPAD\n"
       "PAD pa2  EXACT 9.50 19.50 10.50 20.50 ORIENT 3  ENDPAD\n"
       "PAD pa3 RESTRICT SIDE T EXACT 1.50 2.75 2.50 3.75 ENDPAD\n"
       "PAD pa4 RESTRICT SIDE L RELATIVE 12.50 CELL_ORIGIN B  ORIENT 7  ENDPAD\n"
       "PAD pa5 RESTRICT SIDE R RELATIVE 6  BASE_ORIENT 2  ENDPAD\n"
       "PADGROUP left PERMUTE\n\tpa1 FIXED\n\tpa6 NONFIXED\nRESTRICT SIDE L\nSIDESPACE 0.500000 0.500000\n\n"
       "PADGROUP all NOPERMUTE\n\tleft NONFIXED\n\tpa2 FIXED\n\n\n"},
      {"place_group.con",
       "FIXED u1   (100 200)\n\n"
       "FIXED u2  RIGIDLY (1.50 BLOCK 3) CELL_ORIGIN L B (BLOCK 200 7 FROM TOP)\n ORIENT 2 VALID_ORIENTS 0 2\n"
       "FIXED u3  NOCHECK (5 FROM RIGHT 6 FROM BOTTOM)\n\n"
       "FIXED u4 VALID_ORIENTS 0 2\n"
       "ECO_ADDED_CELL u5\nECO_CHANGED_CELL u6\n"
       "REQUIRED_MODEL GROUP\n"
       "SCANPATH u1 A u3 Z\n  ( u1 Z u2 A )\n  ( u2 Z u3 A )\n"},
  };
  for (auto &row : rows) {
    // pa3 shows why the second pass is compared with the first and not with the fixture. Its box 1
    // 2 3 4.50 is kept as the centre (2, 3.25) and written as 1.50 2.75 2.50 3.75. That box has
    // the same centre, so the text is stable from then on.
    constest::RoundTrip r = constest::round_trip(fixture(row.fixture), dir_);
    ASSERT_EQ(r.first.status, 0) << row.fixture << "\n" << r.first.out;
    EXPECT_EQ(r.text, row.text) << row.fixture;
    ASSERT_EQ(r.second.status, 0) << row.fixture << "\n" << r.second.out;
    EXPECT_EQ(r.again, r.text) << row.fixture;
  }
}

TEST_F(ConsPlace, ContextFreeEchoPrefixesEveryKeyword) {
  // Global setting, which TearDown turns off again for the tests that follow.
  Yreadpar_context_free(1);
  Reading r = read("PAD_ALIGN INSIDE\nPAD pb4 RESTRICT SIDE B\nSPARECELL m FEED UNIFORMLY\n", 0, 0,
                   CONS_ALL_KINDS);
  EXPECT_EQ(r.echo, "FHPAD_ALIGN FHINSIDE\nFHPAD pb4\n\tFHRESTRICT FHSIDE B\nFHSPARECELL m FHFEED UNIFORMLY 0\n");
}

}  // namespace
