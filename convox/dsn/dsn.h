// The external router's DSN files: the reader of design, routed-result
// (session) and wiring files, and the conversions between a DSN placement
// (image origin, rotation, mirror) and a placed instance of the design.
#pragma once

struct YINST;

// Read flags (the command sets them).
constexpr int CCT_READ_NOT_PLACED = 0x08;      // instances get no fixed-placement constraint
constexpr int CCT_READ_NO_CORE = 0x10;         // structure rectangles leave the core alone
constexpr int CCT_READ_CREATE_NETS = 0x20;     // nets unknown to the design are created

// Prepares a read: a new rule store and design database, a new reader state.
void cct_init_lib(int flags);
// -1 when the file cannot be opened, 1 when the lexer cannot be set up or
// the file breaks the grammar, 0 when it was read.
int read_cct(const char *file, int flags);
// The lexer's line in the file being read, 0 outside a read.
int cct_line();
// The file being read, for messages that name file and line.
const char *cct_file_name();
// The parser constants of the last read ("(constant name value)"), 1-based,
// or null when none was read.
char **cct_get_constants(int *count);

// The design as DSN files (bmodeG says the sections; models, when given,
// names the images to write; resolution 0 writes 100): the header at the
// path and the section files in the current directory.  0 when written, 1
// when the design has no die area.
struct YHASH;
int write_cct(const char *path, int sections, YHASH *models, int resolution);
// The routing store as a wiring file; 0 when written, 1 when it cannot be opened.
int write_cct_wiring(const char *path, int resolution);

// Mirror codes: 0 none, 1 x, 2 y, 3 xy.  Orientation codes 0..7: N FS FN S FE FW W E.
int cct_orient_to_zorvex(double rotation, int mirror);
int zorvex_to_cct_orient(int orientation, double *rotation);  // answers the mirror
// Places an instance from DSN values (no constraint).
void cct2ic(YINST *inst, double x, double y, double rotation, int mirror);
// The DSN point and rotation of an instance; answers the mirror.
int ic2cct(YINST *inst, double *x, double *y, double *rotation);
// The same with the instance's centre as the point: the origin of an image
// written without -foreign.
int ic2cct_centre(YINST *inst, double *x, double *y, double *rotation);
