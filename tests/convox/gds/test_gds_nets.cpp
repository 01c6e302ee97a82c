// Label nets of GDS structures: the cases of touching, paired and doubled
// shapes, the short report, and the sky130 inverter and small streams
// against KLayout's net tracing of the same labels.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../gds_streams.h"
#include "gds_testkit.h"
#include "testsupport.h"
#include "ymalloc.h"

using namespace gdskit;

extern unsigned bmodeG;

namespace labelnets {

// Layers: 1 metal, 2 cut, 3 a second metal; labels on 63.  The roles
// outlive a library: those of the case before go first.
void define_ports(bool inferred) {
  // Both the free and the reset hang on the one if through the comma operator. Resetting to
  // nullptr keeps the definitions below from working on a freed tree.
  for (YRBTREE **roles : {&gdS->port_definitions, &gdS->inferred_port_definitions})
    if (*roles) Yrbtree_free(*roles, Ymalloc_free), *roles = nullptr;
  // Labels on 63:0 name shapes of 1:0 and 2:0. The second metal gets no port role here, so a test
  // that wants labels to start nets on 3:0 must add that role itself.
  gds_def_port("1:0", "63:0");
  gds_def_port("2:0", "63:0");
  if (!inferred) return;
  // Pairs are entered in both directions, so that a net can be followed from metal to cut and
  // back. There is no pair of 1:0 with 3:0: the two metals meet through a cut alone.
  gds_def_infer_port("2:0", "1:0");
  gds_def_infer_port("1:0", "2:0");
  gds_def_infer_port("2:0", "3:0");
  gds_def_infer_port("3:0", "2:0");
}

// Describes a member by its layer number and bounding box, without the datatype. That is exact for
// rectangles; a slanted shape would show only its extent.
std::string member_text(const gds_element *e) {
  YRECT r;
  gds_obj_bbox(e, &r);
  gds_layer_entry *entry = gds_index2gds(e->entry);
  std::ostringstream o;
  o << entry->layer << " " << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2;
  return o.str();
}

// Net name -> its members' "layer x1 y1 x2 y2", in the net's order.
std::map<std::string, std::vector<std::string>> nets_of(gds_structure *s) {
  // The context owns the nets. Names and member texts are copied into out as strings, so the
  // returned map stays valid after gds_free_context.
  gds_net_context context;
  gds_build_nets(&context, s);
  std::map<std::string, std::vector<std::string>> out;
  for (size_t k = 0; k < context.list.size(); ++k) {
    gds_net *net = context.list[k];
    // The name index counts from 1 while the list counts from 0: the net at list[0] must be found
    // under the value 1.
    EXPECT_EQ(context.names[net->name], static_cast<int>(k + 1)) << net->name;
    EXPECT_EQ(net->shown, 0);
    // The map entry is created by the first member, so a net without members would be missing from
    // the result instead of showing an empty list.
    for (const gds_element *m : net->members) out[net->name].push_back(member_text(m));
  }
  gds_free_context(&context);
  return out;
}

using Nets = std::map<std::string, std::vector<std::string>>;

class GdsLabelNets : public GdsTest {};

// The cases of the label-net rules, each a structure of its own.
TEST_F(GdsLabelNets, LabelsNameTheShapesTheyReach) {
  struct Case {
    const char *name;
    bool inferred;
    // A plain function pointer: the builders below can be lambdas only as long as they capture
    // nothing.
    void (*build)(gds_structure *);
    Nets nets;
  } cases[] = {
      {"touching rectangles of one label join", true,
       [](gds_structure *s) {
         // The two share just the edge x = 10, which is enough to join them. Both labels then
         // reach the same set, so one A:1 comes out and no A:2.
         box(s, 1, 0, 0, 10, 2), box(s, 1, 10, 0, 20, 2);
         text(s, 63, 0, "A", 1, 1), text(s, 63, 0, "A", 19, 1);
       },
       {{"A:1", {"1 0 0 10 2", "1 10 0 20 2"}}}},
      {"apart rectangles of one label are two nets", true,
       [](gds_structure *s) {
         // The gap from x = 10 to 12 keeps the sets apart, and the number after the colon tells
         // the two nets of one label from each other.
         box(s, 1, 0, 0, 10, 2), box(s, 1, 12, 0, 20, 2);
         text(s, 63, 0, "A", 1, 1), text(s, 63, 0, "A", 19, 1);
       },
       {{"A:1", {"1 0 0 10 2"}}, {"A:2", {"1 12 0 20 2"}}}},
      {"a label over a metal and a cut that no pair joins", false,
       [](gds_structure *s) {
         // The point (4, 2) lies in the metal (x 0 to 5) and in the cut (x 3 to 8), so both become
         // members although nothing connects their layers.
         box(s, 1, 0, 0, 5, 4), box(s, 2, 3, 0, 8, 4);
         text(s, 63, 0, "A", 4, 2);
       },
       {{"A:1", {"1 0 0 5 4", "2 3 0 8 4"}}}},
      {"without inferred pairs only the shapes under the label", false,
       [](gds_structure *s) {
         // The same two rectangles as in the first case: touching on one layer does not carry the
         // net on when no pairs are defined.
         box(s, 1, 0, 0, 10, 2), box(s, 1, 10, 0, 20, 2);
         text(s, 63, 0, "A", 1, 1);
       },
       {{"A:1", {"1 0 0 10 2"}}}},
      {"through a cut to the second metal and on", true,
       [](gds_structure *s) {
         // The net runs from the metal to the cut over x 8 to 10, up into the second metal there,
         // and across the edge x = 10 at y 28 to 30 into the last rectangle.
         box(s, 1, 0, 0, 10, 2), box(s, 2, 8, 0, 10, 2), box(s, 3, 8, 0, 10, 30), box(s, 3, 10, 28, 30, 30);
         // Touches nothing of the net, so it must not appear among the members.
         box(s, 3, 50, 50, 60, 60);
         text(s, 63, 0, "A", 1, 1);
       },
       {{"A:1", {"1 0 0 10 2", "2 8 0 10 2", "3 8 0 10 30", "3 10 28 30 30"}}}},
      {"two identical rectangles are one member", true,
       [](gds_structure *s) {
         box(s, 1, 0, 0, 10, 2), box(s, 1, 0, 0, 10, 2);
         text(s, 63, 0, "A", 1, 1);
       },
       {{"A:1", {"1 0 0 10 2"}}}},
      {"placed shapes count, placed labels do not", true,
       [](gds_structure *s) {
         // The placement at (10, 0) moves the 4 by 4 box to "10 0 14 4", which meets the metal at
         // x = 10. Label B inside sub must not start a net B:1.
         gds_structure *sub = structure("sub");
         box(sub, 1, 0, 0, 4, 4);
         text(sub, 63, 0, "B", 2, 2);
         box(s, 1, 0, 0, 10, 2);
         sref(s, "sub", 10, 0);
         gds_end_obj();
         text(s, 63, 0, "A", 1, 1);
       },
       {{"A:1", {"1 0 0 10 2", "1 10 0 14 4"}}}},
      {"a label on no shape gives no net", true, [](gds_structure *s) { text(s, 63, 0, "A", 1, 1); }, {}},
  };
  for (const Case &c : cases) {
    // The structure "top" is built anew in each case, so the library is emptied first.
    // define_ports works through gdS and therefore follows gds_init.
    gds_free_all();
    gds_init();
    define_ports(c.inferred);
    gds_structure *s = structure("top");
    c.build(s);
    EXPECT_EQ(nets_of(s), c.nets) << c.name;
  }
}

// The short report: one sublist per net that others share a shape with.
TEST_F(GdsLabelNets, ShortsNameTheNetsSharingAShape) {
  struct Case {
    const char *name;
    void (*build)(gds_structure *);
    std::vector<std::string> report;
  } cases[] = {
      {"two labels on one metal",
       [](gds_structure *s) {
         box(s, 1, 0, 0, 10, 2);
         // Both labels lie on the same rectangle, giving two nets with a common member. The pair
         // is reported once, under the first name, and not again as "B:1 A:1".
         text(s, 63, 0, "A", 1, 1), text(s, 63, 0, "B", 9, 1);
       },
       {"A:1 B:1"}},
      {"three labels over one connected set",
       [](gds_structure *s) {
         box(s, 1, 0, 0, 10, 2), box(s, 2, 8, 0, 10, 2), box(s, 3, 8, 0, 10, 30);
         // Placed in the order C, B, A but reported by name: A lists B and C, B lists what is
         // left, C, and C has no line of its own.
         text(s, 63, 0, "C", 1, 1), text(s, 63, 0, "B", 9, 1), text(s, 63, 0, "A", 2, 1);
       },
       {"A:1 B:1 C:1", "B:1 C:1"}},
      {"labels of one name on apart shapes are no short",
       [](gds_structure *s) {
         box(s, 1, 0, 0, 10, 2), box(s, 1, 20, 0, 30, 2);
         // B at x = 25 lies on the right rectangle, which belongs to A:2. A:1 on the left shares
         // nothing, and A:1 and A:2 are not reported against each other.
         text(s, 63, 0, "A", 1, 1), text(s, 63, 0, "A", 21, 1), text(s, 63, 0, "B", 25, 1);
       },
       {"A:2 B:1"}},
      {"separate nets", [](gds_structure *s) {
         box(s, 1, 0, 0, 10, 2), box(s, 1, 20, 0, 30, 2);
         text(s, 63, 0, "A", 1, 1), text(s, 63, 0, "B", 21, 1);
       },
       {}},
  };
  for (const Case &c : cases) {
    gds_free_all();
    gds_init();
    define_ports(true);
    gds_structure *s = structure("top");
    c.build(s);
    // The report is left in interp and fetched from there by answer(), so nothing that sets
    // another result may come between the two.
    gds_detect_shorts(interp, s);
    EXPECT_EQ(answer(), c.report) << c.name;
  }
}

// ---------------------------------------------------------------- KLayout

class GdsLabelNetsKLayout : public GdsTest {
 protected:
  // Holds the shapes file and the generated stream, and is the working directory of the KLayout
  // run.
  ztest::TempDir dir;
  void SetUp() override {
    GdsTest::SetUp();
    Yscale_set(1000.0, -1);  // design units of the streams' 1 nm
  }
  void read(const std::string &gds) {
    bmodeG &= ~0x400000u;  // read for viewing: no conversion
    // A failed ASSERT leaves only this helper, not the calling test; the callers stop at their own
    // check that the structure was found.
    ASSERT_EQ(gds_read_ascii(gds.c_str(), nullptr, 1), 0);
  }
  // Each net's shapes in database units (the streams' 1 nm), named by label.
  void write_shapes(gds_structure *s, const std::map<int, std::string> &layer_names, const std::string &file,
                    std::vector<std::string> *net_names) {
    std::ofstream out(file);
    gds_net_context context;
    gds_build_nets(&context, s);
    for (gds_net *net : context.list) {
      net_names->push_back(net->name);
      std::string label = net->name;
      // Cuts the net's number, so "SIG:1" and "SIG:2" both become "SIG", the name KLayout knows.
      // Searching from the right keeps a colon inside the label itself.
      label = label.substr(0, label.rfind(':'));
      for (const gds_element *m : net->members) {
        gds_layer_entry *entry = gds_index2gds(m->entry);
        // Layer and datatype form one key: 67:20 becomes 67020. This is unambiguous for datatypes
        // below 1000.
        auto layer = layer_names.find(entry->layer * 1000 + entry->datatype);
        if (layer == layer_names.end() || m->kind == GDS_TEXT) continue;
        // Rounded to whole database units, so that floating-point noise from the scaling cannot
        // make a shape differ from KLayout's.
        auto unit = [](double v) { return std::to_string(std::lround(IC2GDS(v))); };
        if (m->kind == GDS_PATH) {
          // Type 2 extends both ends by half the width: a width of 170 writes 85 and 85. Type 4
          // has its own begin and end extensions, kept in slot 0 of the point arrays; the points
          // proper start at 1. Other types write 0.
          const int type = m->flags & GDS_PATHTYPE_MASK;
          std::string ext = type == 2 ? unit(m->width / 2.0) : "0";
          std::string begin = ext, end = ext;
          if (type == 4) begin = unit(m->points.x[0]), end = unit(m->points.y[0]);
          out << "P " << label << " " << layer->second << " " << unit(m->width) << " " << begin << " " << end;
        } else {
          out << "B " << label << " " << layer->second;
        }
        gds_points p(m);
        for (int i = 1; i <= m->count; ++i) out << " " << unit(p.x[i]) << " " << unit(p.y[i]);
        out << "\n";
      }
    }
    gds_free_context(&context);
  }
  ztest::RunResult trace(const std::string &gds, const std::string &cell, const std::string &layers,
                         const std::string &connect) {
    // KLayout runs the script in batch mode, with the -rd options as its variables. The script is
    // handed shapes.txt, so write_shapes must have finished before this call.
    return ztest::run({"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/gds_net_shapes.py",
                       "-rd", "gds=" + gds, "-rd", "cell=" + cell, "-rd", "layers=" + layers, "-rd",
                       "connect=" + connect, "-rd", "shapes=" + dir.file("shapes.txt")},
                      {}, dir.path());
  }
};

bool have_klayout() { return system("command -v klayout >/dev/null 2>&1") == 0; }

// Every NET line of the tracing: the traced and listed areas agree.
int agreeing_nets(const std::string &out, std::set<std::string> *labels) {
  std::regex line(R"(NET (\S+) (\S+) (\d+) (\d+) (\d+))");
  int n = 0;
  for (std::sregex_iterator i(out.begin(), out.end(), line), end; i != end; ++i, ++n) {
    EXPECT_EQ((*i)[5].str(), "0") << i->str() << "\n" << out;
    EXPECT_NE((*i)[3].str(), "0") << i->str();
    labels->insert((*i)[1]);
  }
  return n;
}

TEST_F(GdsLabelNetsKLayout, TheInvertersNetsAreKLayoutsTracedNets) {
  if (!have_klayout()) GTEST_SKIP() << "klayout is not installed";
  const std::string gds = std::string(TEST_DATA_DIR) + "/gds/sky130_fd_sc_hd__inv_1.gds";
  read(gds);
  gds_def_port("67:20", "67:5");
  gds_def_port("68:20", "68:5");
  // Gives the cut 67:44 a pair with each of the two conductors, in both directions. The first
  // element is spelled std::pair so that the type of the list can be deduced.
  for (auto [a, b] : {std::pair{"67:44", "67:20"}, {"67:44", "68:20"}})
    gds_def_infer_port(a, b), gds_def_infer_port(b, a);
  gds_structure *s = gds_find_struct("sky130_fd_sc_hd__inv_1");
  ASSERT_NE(s, nullptr);
  std::vector<std::string> names;
  write_shapes(s, {{67020, "li1"}, {67044, "mcon"}, {68020, "met1"}}, dir.file("shapes.txt"), &names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A:1", "VGND:1", "VPWR:1", "Y:1"}));
  // The layer and connection lists repeat the port roles and pairs defined above; a change to one
  // side needs the same change on the other.
  auto k = trace(gds, "sky130_fd_sc_hd__inv_1", "li1=67/20:67/5,mcon=67/44,met1=68/20:68/5", "li1-mcon,mcon-met1");
  ASSERT_EQ(k.status, 0) << k.err;
  std::set<std::string> labels;
  // A and Y on li1; VPWR and VGND on li1, mcon and met1.
  EXPECT_EQ(agreeing_nets(k.out, &labels), 8) << k.out;
  EXPECT_EQ(labels, (std::set<std::string>{"A", "VGND", "VPWR", "Y"}));
  EXPECT_EQ(k.out.find("JOINED"), std::string::npos) << k.out;
}

// Small streams: a net through a via onto a second metal, a label whose
// shapes do not touch (two nets of one name), and two labels on one wire:
// the same shapes as KLayout's nets, and the pair that KLayout joins
// into one net is the short reported.
TEST_F(GdsLabelNetsKLayout, FixtureNetsAndTheirShortAgreeWithKLayout) {
  if (!have_klayout()) GTEST_SKIP() << "klayout is not installed";
  using namespace gdsstream;
  // Coordinates are in the stream's 1 nm units. The second-metal square at x = 60000 and the
  // placed "sub" at 70000 carry no label of top and touch nothing labelled, so they must give no
  // net.
  std::string top = gdsstream::box(1, 0, 0, 10000, 2000) + gdsstream::box(2, 8000, 0, 10000, 2000) +
                    gdsstream::box(3, 8000, 0, 10000, 30000) + gdsstream::label(63, "VDD", 1000, 1000) +
                    gdsstream::box(1, 20000, 0, 30000, 2000) + gdsstream::box(1, 40000, 0, 50000, 2000) +
                    gdsstream::label(63, "SIG", 21000, 1000) + gdsstream::label(63, "SIG", 41000, 1000) +
                    gdsstream::box(1, 0, 40000, 30000, 42000) + gdsstream::label(63, "X", 1000, 41000) +
                    gdsstream::label(63, "Y", 29000, 41000) + gdsstream::box(3, 60000, 0, 62000, 2000) +
                    gdsstream::sref("sub", "", 70000, 0);
  const std::string file = dir.file("nets.gds");
  ztest::write_file(file, gdsstream::library(gdsstream::structure("sub", gdsstream::box(1, 0, 0, 4000, 4000)) +
                                             gdsstream::structure("top", top)));
  read(file);
  define_ports(true);
  // Adds the label role that define_ports leaves out for the second metal, to match "m2=3/0:63/0"
  // in the call of trace.
  gds_def_port("3:0", "63:0");
  gds_structure *s = gds_find_struct("top");
  ASSERT_NE(s, nullptr);
  std::vector<std::string> names;
  write_shapes(s, {{1000, "m1"}, {2000, "cut"}, {3000, "m2"}}, dir.file("shapes.txt"), &names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SIG:1", "SIG:2", "VDD:1", "X:1", "Y:1"}));
  auto k = trace(file, "top", "m1=1/0:63/0,cut=2/0,m2=3/0:63/0", "m1-cut,cut-m2");
  ASSERT_EQ(k.status, 0) << k.err;
  // The count of six is three lines for VDD and one each for SIG, X and Y. Both SIG nets fall
  // under one label because write_shapes drops their numbers.
  std::set<std::string> labels;
  // VDD on three layers; SIG and the shorted X and Y on metal 1.
  EXPECT_EQ(agreeing_nets(k.out, &labels), 6) << k.out;
  EXPECT_EQ(labels, (std::set<std::string>{"SIG", "VDD", "X", "Y"}));
  EXPECT_NE(k.out.find("JOINED X,Y\n"), std::string::npos) << k.out;
  gds_detect_shorts(interp, s);
  EXPECT_EQ(answer(), (std::vector<std::string>{"X:1 Y:1"}));
}

}  // namespace labelnets
