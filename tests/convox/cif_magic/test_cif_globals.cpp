// What the translator's program holds for the GDS area: the stair-step size
// and the drawing layer's standard colours.
double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }
