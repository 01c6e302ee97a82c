// A small design on the three-metal rules of tests/data/wirlex, read by the
// router once per test program, and the stand-ins for what the router pins
// call outside the library.  M1 and M3 are horizontal, M2 vertical.
//
//   n3: c1.A c2.A c3.A          three row-cell pins
//   s:  c1.B                    one pin
//   g:  c2.B c3.B c1.VDD        made global by the tests; VDD a supply pin
//   h:  h1.I c4.A               a macro pin and a row-cell pin
//   w:  h2.I h3.I               macro pins only
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../input/design_fixture.h"
#include "../input/design_seams.h"
#include "pins.h"
#include "rules.h"

namespace seams {
inline int global_nets = 0;
}
void preprocess_global_net(int) { seams::global_nets++; }

namespace pins_fixture {

inline void load() {
  if (fixture::dir) return;
  ztest::TempDir src;
  std::string lib =
      "LIBRARY\n"
      "MODEL C TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
      "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M1\n"
      "PIN B I\n  PORT B RECT (1.2 1) (1.4 3) LAYER M2\n"
      "PIN VDD P\n  PORT VDD RECT (0.2 3.6) (1.8 3.8) LAYER M1\n"
      "ENDVERSION\nENDMODEL\n"
      "MODEL H TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 6) (6 6) (6 0)\n"
      "PIN I I\n  PORT I RECT (0 5.5) (0.4 5.9) LAYER M2\n"
      "ENDVERSION\nENDMODEL\n"
      "ENDLIBRARY\n";
  std::string ckt =
      "CIRCUIT d\n"
      "INSTANCE c1 C ( n3 A ) ( s B ) ( g VDD )\n"
      "INSTANCE c2 C ( n3 A ) ( g B )\n"
      "INSTANCE c3 C ( n3 A ) ( g B )\n"
      "INSTANCE c4 C ( h A )\n"
      "INSTANCE h1 H ( h I )\n"
      "INSTANCE h2 H ( w I )\n"
      "INSTANCE h3 H ( w I )\n"
      "ENDCIRCUIT\n";
  std::string pl1 =
      "c1 0 0 2 4 0 1\nc2 4 0 6 4 0 1\nc3 8 0 10 4 0 1\nc4 12 0 14 4 0 1\nh1 20 0 26 6 0 0\nh2 30 0 36 6 0 0\nh3 40 0 46 6 0 0\n";
  ztest::write_file(src.file("d.lib"), lib);
  ztest::write_file(src.file("d.ckt"), ckt);
  ztest::write_file(src.file("d.pl1"), pl1);
  fixture::load(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par",
                {{src.file("d.lib"), "lib"}, {src.file("d.ckt"), "ckt"}, {src.file("d.pl1"), "pl1"}}, [] {});
}

// Microns in internal units.
inline double U(double microns) { return Yscale_in(microns); }

inline int net(const char *name) {
  for (int i = 1; i <= numnetsG; i++)
    if (std::string(netarrayG[i]->name) == name) return i;
  return 0;
}

// The pin "instance.pin", or null.
inline YGPIN *pin(const std::string &name) {
  size_t dot = name.find('.');
  YINST *inst = Ystructure_inst_find(name.substr(0, dot).c_str());
  if (!inst) return nullptr;
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (name.substr(dot + 1) == p->mpin->name) return p;
  return nullptr;
}

// "instance.pin" of a routing record, "-" for none.
inline std::string name_of(const ROUTERPIN *r) {
  if (!r) return "-";
  return std::string(r->pin->inst->name) + "." + r->pin->mpin->name;
}

}  // namespace pins_fixture
