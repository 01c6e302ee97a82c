// The small design some targets read their inputs against: the native
// fixture library and circuit, read once per process.
#pragma once

namespace fuzz {

// Reads tests/data/native/basic.lib and basic.ckt the first time; aborts
// when they do not read, as every later input would then be meaningless.
void design();

}  // namespace fuzz
