// Compiled as a source of one layer: the header named must be found when it is
// the layer's own or below it, and must not be found when it is above.
#include RAVOFAX_PROBE_HEADER
