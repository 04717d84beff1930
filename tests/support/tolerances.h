// The tolerances of the numerical tests, one for each kind of comparison,
// from the tightest to the loosest; each name says what error the
// comparison allows for. A comparison of a value far from size 1 multiplies
// its tolerance by the value's size.

#ifndef TOLERANCES_H
#define TOLERANCES_H

// A value a few arithmetic operations from an exact one: the rounding of the
// last bit or two.
constexpr double rounding_tolerance = 1e-15;
// A value through a chain of library functions (logarithms, exponentials,
// trigonometry) or a short series, each adding its rounding.
constexpr double library_functions_tolerance = 1e-14;
// A sum over a triangulation, a matrix product or a determinant, in which
// the roundings of many terms add up.
constexpr double accumulated_rounding_tolerance = 1e-13;
// A converged solution, or a value computed from one, against an
// independently known value (volumes, shapes, holonomies, lengths).
constexpr double known_value_tolerance = 1e-12;
// Two solutions or solves of a system with some loss of condition (a larger
// dense system, shapes from different starts), which agree less closely.
constexpr double conditioned_solve_tolerance = 1e-11;
// A value solved again after the triangulation changed (retriangulation,
// canonization, import or subdivision), or after a continuation in the cone
// angles, whose solve stops at a residual well above rounding.
constexpr double resolved_value_tolerance = 1e-10;
// A Dehn filling, a grown triangulation or a cusp neighbourhood, whose solve
// or search stops at a residual far above rounding.
constexpr double coarse_solve_tolerance = 1e-9;

#endif
