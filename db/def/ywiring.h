// The DEF wiring reader: reads routing written in the suite's DEF dialect
// (the routing files of Yrouting_write, the detail router's .rte files, and
// DEF routing in general) into the routing store, updating row positions and
// creating or placing instances on the way.  It is a client of Ydef_read.
#pragma once

// Flags of Ywiring_read.
enum {
  YWIRING_KEEP_ROW_ORIENT = 0x2,  // row components leave the row's orientation alone
  YWIRING_SKIP_FEEDS = 0x4,       // feed and spacer components are neither created nor placed
  YWIRING_CREATE_NETS = 0x8,      // nets missing from the design are created (the store's
                                  // net-creation setting is left so afterwards)
};

// Bit of YINST::flags marking an instance this reader created (the low
// nibble is the ECO state).
constexpr unsigned char YWIRING_INST_CREATED = 0x10;

// The result of Ydef_read: 0 success, 1 syntax failure, -1 the file could
// not be opened.  The second argument is not used.
int Ywiring_read(const char *filename, int ignored, int flags);

// Splits a net name at its last separator when a decimal number follows it:
// the separator becomes a terminator, *base points to the name and the
// number is answered.  Otherwise *base is the whole name and 0 is answered.
int Ywiring_net_name(char *name, char **base);

// Sets the net-name separator (":" at first) when c is not 0; answers it.
int Ywiring_sep_char(int c);
