// Complex arithmetic on a value type, with the named constants every module
// shares.

#include "kernel.h"

const Complex Zero = {0.0, 0.0};
const Complex One = {1.0, 0.0};
const Complex Two = {2.0, 0.0};
const Complex Four = {4.0, 0.0};
const Complex MinusOne = {-1.0, 0.0};
const Complex I = {0.0, 1.0};
const Complex TwoPiI = {0.0, 6.283185307179586};
const Complex Infinity = {1e34, 0.0};
