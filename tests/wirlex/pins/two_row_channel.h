// The two-row virtual channel design of the pin-assignment tests: rows B
// (0 0 20 4) and T (0 10 20 14) of one model whose pins A to D are M2 bars;
// net a joins T.A and B.A, and so on.  Native file texts.
#pragma once

namespace two_row_channel {

inline const char *const kLib =
    "LIBRARY\n"
    "MODEL ROW TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (20 4) (20 0)\n"
    "PIN A I\n  PORT A RECT (2 1) (2.2 3) LAYER M2\n"
    "PIN B I\n  PORT B RECT (6 1) (6.2 3) LAYER M2\n"
    "PIN C I\n  PORT C RECT (10 1) (10.2 3) LAYER M2\n"
    "PIN D I\n  PORT D RECT (14 1) (14.2 3) LAYER M2\n"
    "ENDVERSION\nENDMODEL\n"
    "ENDLIBRARY\n";
inline const char *const kCkt =
    "CIRCUIT d\n"
    "INSTANCE T ROW ( a A ) ( b B ) ( c C ) ( d D )\n"
    "INSTANCE B ROW ( a A ) ( b B ) ( c C ) ( d D )\n"
    "ENDCIRCUIT\n";
inline const char *const kPl1 = "T 0 10 20 14 0 1\nB 0 0 20 4 0 0\n";

}  // namespace two_row_channel
