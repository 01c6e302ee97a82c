// Drawing colours of the layers of the rule store: each layer's graphics
// context is the drawing layer's colour index of its own colour, or of a
// standard colour by its kind.  Used by programs with a window.
#pragma once

// Colours every layer 1..n; answers n.
int IClayer_color_update();
// Colours one layer that has a colour of its own (stipple as stored); a
// layer without a colour is left alone.
int IClayer_color(int id);
// The name of the layer's drawing colour when it has one, else the colour
// of its rules, else "default".
const char *IClayer_color_name(int id);
