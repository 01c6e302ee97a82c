// What the pad and pad-group commands share.
#pragma once
#include <string>

#include "quaddle.h"

// Bits of YPAD::flags.
constexpr int ICPAD_EXACT = 0x01 | 0x04 | 0x08;  // any of them: exactly constrained
constexpr int ICPAD_RELATIVE = 0x40;
constexpr int ICPAD_MEMBER = 0x80;  // listed by a group

// A pad by the name of its instance, else a pad group of that name.
YPAD *ICpad_find(const char *name);
// The text in list-element form.
std::string ICpad_element(const std::string &text);
// Applies a side word: "all" (any case) allows any side, otherwise each of
// B, L, R and T allows its side; other letters are reported and skipped.
void ICpad_apply_sides(YPAD *pad, const char *word, const char *routine);
