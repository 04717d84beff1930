// Peripheral curves through retriangulation: every move, and every random
// retriangulation followed by the road orient, fix_peripheral_orientations
// (oriented triangulations only) and find_complete_hyperbolic_structure,
// must leave each curve homologous to what it was and with log holonomy 0 at
// the complete structure: no loop round a vertex of the cusp triangulation.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "holonomy.h"
#include "hyperbolic_structure.h"
#include "intersection_numbers.h"
#include "my_identify_solution_type.h"
#include "lists.h"
#include "move_helpers.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "shape_pipeline.h"
#include "shortest_cusp_basis.h"
#include "simplify_triangulation.h"
#include "test_support.h"
#include "triangulations.h"
#include "volume.h"

namespace {

constexpr double holonomy_tolerance = 1e-9;
constexpr double volume_tolerance = 1e-10;
constexpr double modulus_tolerance = 1e-9;

// A non-orientable manifold of three tetrahedra with one Klein-bottle cusp:
// for each tetrahedron its neighbours across faces 0..3 and its gluings as
// the images of 0123.
Triangulation *new_klein_three()
{
    const int neighbors[3][4] = {{2, 2, 2, 1}, {2, 1, 0, 1}, {0, 0, 1, 0}};
    const char *images[3][4] = {{"0231", "2301", "2310", "3012"},
                                {"2013", "1320", "1230", "3021"},
                                {"0312", "3201", "1203", "2301"}};
    Triangulation *manifold = new_unglued_triangulation(3);
    for (int k = 0; k < 3; k++)
        for (int f = 0; f < 4; f++) {
            Tetrahedron *tet = tet_at(manifold, k);
            tet->neighbor[f] = tet_at(manifold, neighbors[k][f]);
            tet->gluing[f] = permutation_of(images[k][f]);
        }
    build_classes_and_cusps(manifold);
    identify_cusps(manifold);
    return manifold;
}

// The carried curves' log holonomies, less those of the fresh curves
// homologous to them, at the complete structure solved with fresh curves on
// a copy: 2 pi i times each curve's winding round the vertices of the cusp
// triangulation. The copy is solved with its orientation unknown, so its
// tetrahedra keep their labels and the carried counts their sheets.
// Returns the largest modulus over every cusp and curve.
double carried_curve_defect(Triangulation *manifold)
{
    Triangulation *copy;
    copy_triangulation(manifold, &copy);
    copy->orientability = orientability_unknown;
    std::vector<int> carried = curve_counts(copy);

    copy_curves_to_scratch(copy, 0, TRUE);
    peripheral_curves(copy);
    copy_curves_to_scratch(copy, 1, FALSE);
    compute_intersection_numbers(copy);
    find_complete_hyperbolic_structure(copy);
    std::vector<Complex> fresh[2];
    for (Cusp *cusp : all_cusps(copy))
        for (int c = M; c <= L; c++)
            fresh[c].push_back(cusp->holonomy[ultimate][c]);

    size_t k = 0;
    for (Tetrahedron *tet : all_tetrahedra(copy)) {
        int *first = &tet->curve[0][0][0][0];
        for (int i = 0; i < 64; i++)
            first[i] = carried[k++];
    }
    compute_the_holonomies(copy, ultimate);
    double defect = 0.0;
    size_t n = 0;
    for (Cusp *cusp : all_cusps(copy)) {
        if (cusp->topology == torus_cusp || cusp->topology == Klein_bottle_cusp)
            for (int c = M; c <= L; c++) {
                const int(*number)[2] = cusp->intersection_number;
                Complex combined = complex_minus(complex_real_mult(number[c][M], fresh[L][n]),
                                                 complex_real_mult(number[c][L], fresh[M][n]));
                defect = std::max(defect, complex_modulus(complex_minus(cusp->holonomy[ultimate][c], combined)));
            }
        n++;
    }
    free_triangulation(copy);
    return defect;
}

struct Snapshot {
    SolutionType type;
    double volume;
    std::vector<Complex> moduli;  // of the torus cusps, in list order
};

Snapshot snapshot(Triangulation *manifold)
{
    Snapshot s{manifold->solution_type[complete], volume(manifold, nullptr), {}};
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->topology == torus_cusp)
            s.moduli.push_back(cusp->cusp_shape[complete].imag > 0 ? cusp_modulus(cusp->cusp_shape[complete]) : Zero);
    return s;
}

double largest_log_holonomy(Triangulation *manifold)
{
    double largest = 0.0;
    for (Cusp *cusp : all_cusps(manifold))
        for (int c = M; c <= L; c++)
            largest = std::max(largest, complex_modulus(cusp->holonomy[ultimate][c]));
    return largest;
}

struct CurveFixture {
    const char *name;
    std::function<Triangulation *()> make;
    int rounds;
};

const CurveFixture curve_fixtures[] = {
    {"figure-eight", [] { return read_fixture("F1.tri"); }, 300},
    {"sister", [] { return read_fixture("two_regular_ideal.tri"); }, 300},
    {"Whitehead link", [] { return read_fixture("whitehead.tri"); }, 150},
    {"two-cusped octahedral", [] { return read_triangulation_text(oct2_text); }, 100},
    {"Gieseking", [] { return new_gieseking(); }, 300},
    {"Klein three", [] { return new_klein_three(); }, 150},
};

class RetriangulatedCurves : public testing::TestWithParam<CurveFixture> {};

TEST_P(RetriangulatedCurves, TheRoadFindsTheStartAgain)
{
    const CurveFixture &fixture = GetParam();
    Triangulation *manifold = fixture.make();
    ASSERT_NE(manifold, nullptr);
    solve_like_an_import(manifold);
    const Snapshot start = snapshot(manifold);
    ASSERT_LT(largest_log_holonomy(manifold), holonomy_tolerance);
    int wrong = 0;
    for (int round = 0; round < fixture.rounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        randomize_triangulation(manifold);
        double defect = carried_curve_defect(manifold);
        EXPECT_LT(defect, holonomy_tolerance);
        resolve_after_retriangulation(manifold);
        Snapshot now = snapshot(manifold);
        bool bad = now.type != start.type || std::fabs(now.volume - start.volume) > volume_tolerance ||
                   largest_log_holonomy(manifold) > holonomy_tolerance;
        for (size_t k = 0; k < start.moduli.size() && k < now.moduli.size(); k++)
            bad = bad || complex_modulus(complex_minus(now.moduli[k], start.moduli[k])) > modulus_tolerance;
        if (bad) {
            wrong++;
            ADD_FAILURE() << "type " << now.type << " volume " << now.volume << " holonomy "
                          << largest_log_holonomy(manifold) << " defect " << defect;
        }
    }
    EXPECT_EQ(wrong, 0);
    free_triangulation(manifold);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RetriangulatedCurves, testing::ValuesIn(curve_fixtures),
                         [](const testing::TestParamInfo<CurveFixture> &param) { return parameter_name(param.param.name); });

}  // namespace
