// Layer colours over a stand-in of the drawing layer's colour table, which
// records what each layer asked for.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rules.h"

namespace {
// Filled by ICcolor_add and read back by the tests. Indices start at 21, just past the 0..20 that
// ICcolor_std names, and colours_of empties the table, so they restart there for each set of
// layers.
std::map<std::string, int> tableG;  // "name:stipple" -> index
}

// A repeated key keeps its first index, because emplace leaves an existing entry alone. A null
// stipple is stored as "-", which keeps it distinct from the literal word "none".
int ICcolor_add(const char *name, const char *stipple, int, int) {
  const std::string key = std::string(name) + ":" + (stipple ? stipple : "-");
  auto [it, added] = tableG.emplace(key, static_cast<int>(tableG.size()) + 21);
  return it->second;
}

const char *ICcolor_std(int index) {
  static const char *const names[] = {"white", "white", "black", "gray", "red", "blue", "yellow",
                                      "green", "magenta", "cyan", "orange", "purple", "MediumAquamarine",
                                      "firebrick", "SpringGreen", "SteelBlue", "gold", "navy", "thistle",
                                      "khaki", "DodgerBlue"};
  return index >= 0 && index <= 20 ? names[index] : nullptr;
}

namespace {

struct Layer {
  const char *name, *color, *stipple, *type;
};

// The colour key each layer's graphics context stands for.
std::vector<std::string> colours_of(const std::vector<Layer> &layers) {
  tableG.clear();
  Yrules_free();
  Yrules_init();
  for (const Layer &l : layers) Yrules_layer(l.name, nullptr, l.color, l.stipple, 0, 0, nullptr, l.type);
  EXPECT_EQ(IClayer_color_update(), static_cast<int>(layers.size()));
  std::vector<std::string> out;
  // Turns each layer's stored index back into its key. Indices are unique between clears, so a
  // layer adds at most one string; one with no match adds none, and the shorter list fails the
  // caller's comparison.
  for (int id = 1; id <= static_cast<int>(layers.size()); ++id)
    for (const auto &[key, index] : tableG)
      if (index == Yreadpar_layer_gc(id)) out.push_back(key);
  return out;
}

TEST(LayerColor, DefaultsByKindAndOrdinal) {
  // The poly layer takes red without using up a routing colour, so m3 gets purple, the third in
  // the sequence.
  EXPECT_EQ(colours_of({{"m1", nullptr, nullptr, "METAL"},
                        {"m2", nullptr, nullptr, "METAL"},
                        {"poly", nullptr, nullptr, "ROUTING"},
                        {"m3", nullptr, nullptr, "METAL"}}),
            (std::vector<std::string>{"blue:gray50", "magenta:gray50", "red:gray50", "purple:gray50"}));
  // Poly2 is typed CUT yet gets red where cut1 gets black, so the name counts as well as the type.
  EXPECT_EQ(colours_of({{"cut1", nullptr, nullptr, "CUT"},
                        {"nw", nullptr, nullptr, "NWELL"},
                        {"gate", nullptr, nullptr, "POLY"},
                        {"Poly2", nullptr, nullptr, "CUT"},
                        {"untyped", nullptr, nullptr, nullptr}}),  // a routing layer
            (std::vector<std::string>{"black:gray50", "black:gray50", "red:gray50", "red:gray50", "blue:gray50"}));
  std::vector<Layer> ten;
  static const char *const names[] = {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"};
  for (const char *n : names) ten.push_back({n, nullptr, nullptr, "METAL"});
  // Eight colours are handed out in turn, then blue repeats: r10 is blue again, not magenta as a
  // wrap-around would give.
  EXPECT_EQ(colours_of(ten),
            (std::vector<std::string>{"blue:gray50", "magenta:gray50", "purple:gray50", "cyan:gray50", "navy:gray50",
                                      "SteelBlue:gray50", "gold:gray50", "firebrick:gray50", "blue:gray50",
                                      "blue:gray50"}));
}

TEST(LayerColor, OwnColoursAndStipples) {
  // A layer with its own colour does not advance the routing ordinal.
  EXPECT_EQ(colours_of({{"m1", "green", "none", "METAL"},
                        {"m2", "green", nullptr, "METAL"},
                        {"m3", nullptr, "hatch", "METAL"},
                        {"m4", "orange", "NONE", "METAL"}}),
            (std::vector<std::string>{"green:-", "green:gray50", "blue:hatch", "orange:-"}));
  // The single-layer call passes the stored stipple as it is.
  EXPECT_GT(IClayer_color(1), 0);
  // Checked before the lookup below, since operator[] would insert a missing key with index 0.
  EXPECT_TRUE(tableG.count("green:none"));
  EXPECT_EQ(Yreadpar_layer_gc(1), tableG["green:none"]);
  EXPECT_GT(IClayer_color(2), 0);
  // Layer 2 has no stored stipple, so this call passes null and gets "-", where the update above
  // gave it gray50.
  EXPECT_EQ(Yreadpar_layer_gc(2), tableG["green:-"]);
  // Without a colour of its own, nothing changes.
  const long before = Yreadpar_layer_gc(3);
  EXPECT_EQ(IClayer_color(3), 0);
  EXPECT_EQ(Yreadpar_layer_gc(3), before);
}

}  // namespace
