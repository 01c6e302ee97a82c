// The build stamp: after a five-character identification prefix, the build
// date and time, the builder and the build system.  The build may fix the
// date (ZORVEX_BUILD_DATE) for reproducible banners.
#include "ycluster.h"

#ifndef ZORVEX_BUILD_DATE
#define ZORVEX_BUILD_DATE __DATE__ " " __TIME__
#endif
#ifndef ZORVEX_BUILD_USER
#define ZORVEX_BUILD_USER "zorvex"
#endif
#ifndef ZORVEX_BUILD_SYSTEM
#if defined(__linux__)
#define ZORVEX_BUILD_SYSTEM "Linux"
#else
#define ZORVEX_BUILD_SYSTEM "unix"
#endif
#endif

namespace {
const char kStamp[] = "@(#) " ZORVEX_BUILD_DATE " by " ZORVEX_BUILD_USER " on " ZORVEX_BUILD_SYSTEM "\n";
static_assert(sizeof kStamp > 5, "the stamp holds its prefix");
}  // namespace

const char *Ydate_compiled() { return kStamp + 5; }
