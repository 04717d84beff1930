// The orbifold solver from end to end: the folded tetrahedron and two regular
// ideal tetrahedra solved to independently known volumes and angles in both
// program forms, a triangulation without solution, geometric properties of
// every solution, the numbering and starting values, branch continuity of the
// angles, reuse of a previous solution, tilts, and values that are not
// numbers.

#include <cmath>
#include <csignal>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "my_volume.h"
#include "simplify_triangulation.h"
#include "tet_shapes.h"
#include "triangulations.h"
#include "ordersolve_forms.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

const double pi = 3.14159265358979323846;

const KernelForms *const both_forms[] = {&shared_forms, &ordersolve_forms};


void set_all_orders(Triangulation *manifold, double n)
{
    for (EdgeClass *e : all_edge_classes(manifold))
        e->singular_order = n;
}

double volume_of(Triangulation *manifold)
{
    Boolean ok;
    double volume = my_volume(manifold, &ok);
    EXPECT_EQ(ok, TRUE);
    return volume;
}

// Angle sum of an edge class, from every tetrahedron edge that belongs to it.
double angle_sum(Triangulation *manifold, EdgeClass *edge)
{
    double sum = 0.0;
    for (Tetrahedron *t : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++)
            if (t->edge_class[e] == edge)
                sum += t->dihedral_angle[ultimate][e];
    return sum;
}

// Largest deviation of an edge's angle sum from its cone angle (0 for order 0).
double largest_cone_angle_error(Triangulation *manifold)
{
    double largest = 0.0;
    for (EdgeClass *e : all_edge_classes(manifold)) {
        double target = (e->singular_order == 0) ? 0.0 : 2 * pi / e->singular_order;
        largest = std::max(largest, std::fabs(angle_sum(manifold, e) - target));
    }
    return largest;
}

// The angle at the corner of tet at vertex v: its three edges' angles.
double corner_angle_sum(Tetrahedron *tet, int v)
{
    double sum = 0.0;
    for (int a = 0; a < 4; a++)
        if (a != v)
            sum += tet->dihedral_angle[ultimate][edge_between_vertices[v][a]];
    return sum;
}

enum VertexKind { finite_vertices, ideal_vertices, hyperideal_vertices };

struct FoldedCase {
    double order;  // every class; -1 keeps the file's orders (4, 4, 2)
    double volume;
    VertexKind kind;
};

// Fixture B: the valence-1 edges (0 and 5) carry 2 pi/n, the four edges of
// the valence-four class pi/(2n).
const FoldedCase folded_cases[] = {
    {3, 0.6766277376064358, ideal_vertices},      {4, 2.2547631818606004, hyperideal_vertices},
    {6, 3.0490217332431788, hyperideal_vertices}, {8, 3.3180727139686113, hyperideal_vertices},
    {0, 3.6638623767088761, hyperideal_vertices}, {2.9, 0.2982515600322941, finite_vertices},
    {2.8, 0.0860549858684400, finite_vertices},   {-1, 0.9159655941772190, ideal_vertices},
};

void expect_vertex_kind(Triangulation *manifold, VertexKind kind)
{
    for (Cusp *c : all_cusps(manifold)) {
        double ip = c->inner_product[ultimate];
        switch (kind) {
        case finite_vertices: EXPECT_LT(ip, -1e-4); break;
        case ideal_vertices: EXPECT_NEAR(ip, 0.0, known_value_tolerance); break;
        case hyperideal_vertices: EXPECT_GT(ip, 1e-4); break;
        }
    }
}

TEST(OrbifoldSolver, FoldedTetrahedronInBothForms)
{
    for (const KernelForms *forms : both_forms) {
        FormsScope scope(forms);
        for (const FoldedCase &c : folded_cases) {
            SCOPED_TRACE(std::string(forms->program ? forms->program : "shared") + " order " + std::to_string(c.order));
            Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
            if (c.order >= 0)
                set_all_orders(manifold, c.order);
            EXPECT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
            EXPECT_EQ(manifold->solution_type[complete], solution_geometric);
            EXPECT_EQ(manifold->solution_type[filled], solution_geometric);
            EXPECT_NEAR(volume_of(manifold), c.volume, known_value_tolerance);
            EXPECT_LT(largest_cone_angle_error(manifold), 1e-12);
            expect_vertex_kind(manifold, c.kind);

            if (c.order >= 0) {
                Tetrahedron *tet = manifold->tet_list_begin.next;
                double big = (c.order == 0) ? 0.0 : 2 * pi / c.order;
                double small = (c.order == 0) ? 0.0 : pi / (2 * c.order);
                const double expected[6] = {big, small, small, small, small, big};
                for (int e = 0; e < 6; e++)
                    EXPECT_NEAR(tet->dihedral_angle[ultimate][e], expected[e], known_value_tolerance) << "edge " << e;
            }
            free_triangulation(manifold);
        }
    }
}

TEST(OrbifoldSolver, TwoRegularIdealTetrahedraInBothForms)
{
    for (const KernelForms *forms : both_forms) {
        FormsScope scope(forms);
        Triangulation *manifold = read_fixture("two_regular_ideal.tri");
        EXPECT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
        EXPECT_NEAR(volume_of(manifold), 2.0298832128193072, known_value_tolerance);
        for (Tetrahedron *t : all_tetrahedra(manifold))
            for (int e = 0; e < 6; e++)
                EXPECT_NEAR(t->dihedral_angle[ultimate][e], pi / 3, known_value_tolerance);
        expect_vertex_kind(manifold, ideal_vertices);
        free_triangulation(manifold);
    }
}

// Fixture D: the valence-four class is not singular, so its cone angle is
// 2 pi and no finite order above 2 has a hyperbolic structure.
TEST(OrbifoldSolver, NonsingularValenceFourClassIsNeverGeometric)
{
    const double orders[] = {2.5, 3, 4, 5, 6, 8, 12, 100};
    for (const KernelForms *forms : both_forms) {
        FormsScope scope(forms);
        for (double n : orders) {
            Triangulation *manifold = read_fixture("folded_nonsingular.tri");
            for (EdgeClass *e : all_edge_classes(manifold))
                if (e->is_singular)
                    e->singular_order = n;
            SolutionType type = my_find_complete_hyperbolic_structure(manifold, FALSE);
            EXPECT_NE(type, solution_geometric) << "order " << n;
            EXPECT_EQ(manifold->solution_type[filled], type);
            free_triangulation(manifold);
        }
    }
}

// Properties of every solution: the link of a vertex is spherical, Euclidean
// or hyperbolic as its inner product is negative, 0 or positive, and its
// triangles' angle excesses add up to 2 pi times its orbifold Euler
// characteristic (Gauss-Bonnet).
TEST(OrbifoldSolver, CornersAndGaussBonnetAtEveryCusp)
{
    const double orders[] = {2.8, 2.9, 3, 4, 6, 8};
    for (double n : orders) {
        SCOPED_TRACE(n);
        Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
        set_all_orders(manifold, n);
        ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
        for (Cusp *c : all_cusps(manifold)) {
            double ip = c->inner_product[ultimate];
            double total_excess = 0.0;
            for (Tetrahedron *t : all_tetrahedra(manifold))
                for (int v = 0; v < 4; v++) {
                    if (t->cusp[v] != c)
                        continue;
                    double excess = corner_angle_sum(t, v) - pi;
                    total_excess += excess;
                    if (std::fabs(ip) < 1e-10)
                        EXPECT_NEAR(excess, 0.0, resolved_value_tolerance);
                    else
                        EXPECT_GT(-excess * ip, 0.0) << "corner excess " << excess << " inner product " << ip;
                }
            EXPECT_NEAR(total_excess, 2 * pi * c->orbifold_euler_characteristic, resolved_value_tolerance);
        }
        free_triangulation(manifold);
    }
}

// Rescaling the vectors of one cusp by lambda (G -> D G D) changes no angle
// and no volume.
TEST(OrbifoldSolver, RescalingACuspChangesNoAngleOrVolume)
{
    const double orders[] = {2.9, 4, 8};
    for (double n : orders) {
        SCOPED_TRACE(n);
        Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
        set_all_orders(manifold, n);
        ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
        double volume = volume_of(manifold);
        Tetrahedron *tet = manifold->tet_list_begin.next;
        double angles[6];
        for (int e = 0; e < 6; e++)
            angles[e] = tet->dihedral_angle[ultimate][e];

        const double lambda = 1.7;
        Cusp *scaled = manifold->cusp_list_begin.next;
        for (EdgeClass *e : all_edge_classes(manifold)) {
            int ends = (e->incident_tet->cusp[one_vertex_at_edge[e->incident_edge_index]] == scaled) +
                       (e->incident_tet->cusp[other_vertex_at_edge[e->incident_edge_index]] == scaled);
            e->inner_product[ultimate] *= std::pow(lambda, ends);
        }
        scaled->inner_product[ultimate] *= lambda * lambda;
        int corners = 0;
        for (int v = 0; v < 4; v++)
            corners += (tet->cusp[v] == scaled);
        ASSERT_GT(corners, 0);
        tet->orientation_parameter[ultimate] *= std::pow(lambda, corners);
        for (int e = 0; e < 6; e++) {
            tet->dihedral_angle[penultimate][e] = tet->dihedral_angle[ultimate][e];
            tet->use_orientation_parameter[penultimate][e] = tet->use_orientation_parameter[ultimate][e];
        }
        tet->orientation_parameter[penultimate] = tet->orientation_parameter[ultimate];

        ASSERT_EQ(update_Gram_matrices(manifold), result_ok);
        for (int e = 0; e < 6; e++)
            EXPECT_NEAR(tet->dihedral_angle[ultimate][e], angles[e], known_value_tolerance) << "edge " << e;
        EXPECT_NEAR(volume_of(manifold), volume, known_value_tolerance);

        // The rescaled point is still a solution: solving from it keeps it.
        EXPECT_EQ(my_find_complete_hyperbolic_structure(manifold, TRUE), solution_geometric);
        EXPECT_NEAR(volume_of(manifold), volume, known_value_tolerance);
        free_triangulation(manifold);
    }
}

TEST(OrbifoldSolver, VolumeGrowsAsConeAnglesShrink)
{
    double previous = 0.0;
    for (double n = 2.8; n <= 12.0; n += 0.4) {
        Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
        set_all_orders(manifold, n);
        ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric) << n;
        double volume = volume_of(manifold);
        EXPECT_GT(volume, previous) << "order " << n;
        EXPECT_LT(volume, 3.6638623767088761) << "order " << n;
        previous = volume;
        free_triangulation(manifold);
    }
}

// A first residual of exactly 0 converges with no step: the current iterate
// is kept, and [penultimate] still holds the starting values.
TEST(OrbifoldSolver, ExactSolutionAtTheStartTakesNoStep)
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    set_all_orders(manifold, 0);
    EXPECT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    EXPECT_EQ(tet->orientation_parameter[ultimate], 1.0);
    EXPECT_EQ(tet->orientation_parameter[penultimate], 100.0);
    for (int e = 0; e < 6; e++) {
        EXPECT_EQ(tet->dihedral_angle[ultimate][e], 0.0);
        EXPECT_EQ(tet->dihedral_angle[penultimate][e], 1.0471975511965979);
    }
    ASSERT_EQ(initialize_settings(manifold, TRUE), result_ok);
    double **equations;
    int rows, columns;
    allocate_equations(manifold, &equations, &rows, &columns);
    EXPECT_EQ(rows, 1);
    compute_equations(manifold, equations, rows, columns);
    EXPECT_EQ(compute_distance_real(equations, rows, columns), 0.0);
    free_matrix(rows, equations);
    free_triangulation(manifold);
}

// After a solve whose residual is not 0 the iterate before the last step is
// restored into both slots, and the Gram and cofactor matrices match it.
TEST(OrbifoldSolver, SolvedStateHasEqualSlotsAndMatchingGramData)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    for (EdgeClass *e : all_edge_classes(manifold))
        EXPECT_EQ(e->inner_product[ultimate], e->inner_product[penultimate]);
    for (Cusp *c : all_cusps(manifold))
        EXPECT_EQ(c->inner_product[ultimate], c->inner_product[penultimate]);
    for (Tetrahedron *t : all_tetrahedra(manifold)) {
        EXPECT_EQ(t->orientation_parameter[ultimate], t->orientation_parameter[penultimate]);
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++) {
                double expected = (a == b) ? t->cusp[a]->inner_product[ultimate]
                                           : t->edge_class[edge_between_vertices[a][b]]->inner_product[ultimate];
                EXPECT_EQ(t->Gram_matrix[a][b], expected);
                EXPECT_EQ(t->inverse_Gram_matrix[a][b], minor1(t->Gram_matrix, a, b));
            }
    }
    // Ordinary numbering afterwards.
    int k = 0;
    for (EdgeClass *e : all_edge_classes(manifold))
        EXPECT_EQ(e->index, k++);
    k = 0;
    for (Tetrahedron *t : all_tetrahedra(manifold))
        EXPECT_EQ(t->index, k++);
    EXPECT_EQ(manifold->cusp_list_begin.next->index, 0);
    free_triangulation(manifold);
}

// The way ordertable solves: first at order 3i, then ten times at 2i from
// the previous solution.
TEST(OrbifoldSolver, PreviousSolutionCarriesOverToTheNextOrder)
{
    for (const KernelForms *forms : both_forms) {
        FormsScope scope(forms);
        Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
        set_all_orders(manifold, 6);
        ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
        EXPECT_NEAR(volume_of(manifold), 3.0490217332431788, known_value_tolerance);
        for (int k = 0; k < 10; k++) {
            set_all_orders(manifold, 4);
            ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, TRUE), solution_geometric) << k;
            EXPECT_NEAR(volume_of(manifold), 2.2547631818606004, known_value_tolerance);
        }
        free_triangulation(manifold);
    }
}

TEST(OrbifoldSolver, UsePreviousSolutionKeepsTheValues)
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    set_all_orders(manifold, 4);
    ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    double cusp_ip = manifold->cusp_list_begin.next->inner_product[ultimate];
    double t = manifold->tet_list_begin.next->orientation_parameter[ultimate];
    ASSERT_EQ(initialize_settings(manifold, TRUE), result_ok);
    EXPECT_EQ(manifold->cusp_list_begin.next->inner_product[ultimate], cusp_ip);
    EXPECT_NEAR(manifold->tet_list_begin.next->orientation_parameter[ultimate], t, known_value_tolerance);
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    EXPECT_EQ(manifold->cusp_list_begin.next->inner_product[ultimate], 0.5);
    EXPECT_EQ(manifold->cusp_list_begin.next->inner_product[penultimate], 0.5);
    free_triangulation(manifold);
}

// Numbering during a solve: edges of non-zero order, then tetrahedra, then
// cusps; an edge of order 0 keeps its index and starts at -0.5.
TEST(OrbifoldSolver, NumberingAndStartingValues)
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    EdgeClass *first = manifold->edge_list_begin.next;
    first->singular_order = 0;
    first->index = 77;
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    EXPECT_EQ(first->index, 77);
    EXPECT_EQ(first->inner_product[ultimate], -0.5);
    EXPECT_EQ(first->inner_product[penultimate], -0.5);
    EXPECT_EQ(first->next->index, 0);
    EXPECT_EQ(first->next->next->index, 1);
    EXPECT_EQ(first->next->inner_product[penultimate], -1.0);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    EXPECT_EQ(tet->index, 2);
    int k = 3;
    for (Cusp *c : all_cusps(manifold)) {
        EXPECT_EQ(c->index, k++);
        EXPECT_EQ(c->inner_product[penultimate], 0.5);
    }
    EXPECT_EQ(tet->orientation_parameter[penultimate], 100.0);
    for (int e = 0; e < 6; e++) {
        EXPECT_EQ(tet->dihedral_angle[penultimate][e], 1.0471975511965979);
        EXPECT_EQ(tet->use_orientation_parameter[penultimate][e], FALSE);
        if (tet->edge_class[e] == first) {
            EXPECT_EQ(tet->dihedral_angle[ultimate][e], 0.0);
            EXPECT_EQ(tet->use_orientation_parameter[ultimate][e], FALSE);
        }
    }
    reindex_cells(manifold);
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(tet->index, 0);
    free_triangulation(manifold);
}

// A fresh start without edges of order 0: v_aa = 0.5, v_ab = -1, every angle
// acos(2/3) in the cosine form, t = sqrt(8.4375); the first Jacobian has no
// entry of an edge row in a tetrahedron column and no tetrahedron residual.
TEST(OrbifoldSolver, FirstUpdateFromTheStartingValues)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    for (Tetrahedron *t : all_tetrahedra(manifold)) {
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                EXPECT_EQ(t->Gram_matrix[a][b], a == b ? 0.5 : -1.0);
        for (int e = 0; e < 6; e++) {
            EXPECT_NEAR(t->dihedral_angle[ultimate][e], std::acos(2.0 / 3.0), rounding_tolerance);
            EXPECT_EQ(t->use_orientation_parameter[ultimate][e], FALSE);
        }
        EXPECT_NEAR(t->orientation_parameter[ultimate], std::sqrt(8.4375), accumulated_rounding_tolerance);
    }
    double **equations;
    int rows, columns;
    allocate_equations(manifold, &equations, &rows, &columns);
    ASSERT_EQ(rows, 4);
    ASSERT_EQ(columns, 5);
    compute_equations(manifold, equations, rows, columns);
    for (int r = 0; r < 2; r++) {
        EXPECT_EQ(equations[r][2], 0.0);
        EXPECT_EQ(equations[r][3], 0.0);
    }
    for (int r = 2; r < 4; r++)
        EXPECT_NEAR(equations[r][columns], 0.0, known_value_tolerance);
    free_matrix(rows, equations);
    free_triangulation(manifold);
}

// Angles stay on the branch of the previous iterate.
TEST(OrbifoldSolver, BranchContinuity)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    const EdgeIndex e = 2;

    // Cosine form, principal value c.
    tet->dihedral_angle[penultimate][e] = 1.0;
    ASSERT_EQ(update_dihedral_angle(tet, e), result_ok);
    double c = tet->dihedral_angle[ultimate][e];
    const struct {
        double p, expected;
    } cosine_cases[] = {{-0.1, -c}, {3.141592653589793, 6.283185307179586 - c}, {3.1, c}};
    for (const auto &k : cosine_cases) {
        tet->dihedral_angle[penultimate][e] = k.p;
        ASSERT_EQ(update_dihedral_angle(tet, e), result_ok);
        EXPECT_EQ(tet->dihedral_angle[ultimate][e], k.expected) << "p " << k.p;
    }

    // Sine form with principal value y = asin(t sqrt(x)) = 0.5.
    int m = one_vertex_at_edge[e], n = other_vertex_at_edge[e];
    int i = one_face_at_edge[e], j = other_face_at_edge[e];
    double (*v)[4] = tet->Gram_matrix;
    double (*w)[4] = tet->inverse_Gram_matrix;
    double x = (v[m][n] * v[m][n] - v[m][m] * v[n][n]) / (w[i][i] * w[j][j]);
    tet->orientation_parameter[ultimate] = std::sin(0.5) / std::sqrt(x);
    tet->use_orientation_parameter[ultimate][e] = TRUE;
    tet->dihedral_angle[penultimate][e] = 0.0;
    ASSERT_EQ(update_dihedral_angle(tet, e), result_ok);
    double y = tet->dihedral_angle[ultimate][e];
    EXPECT_NEAR(y, 0.5, rounding_tolerance);
    const struct {
        double p, expected;
    } sine_cases[] = {{1.6, 3.141592653589793 - y}, {-1.6, -3.141592653589793 - y}, {4.8, y + 6.283185307179586}};
    for (const auto &k : sine_cases) {
        tet->dihedral_angle[penultimate][e] = k.p;
        ASSERT_EQ(update_dihedral_angle(tet, e), result_ok);
        EXPECT_EQ(tet->dihedral_angle[ultimate][e], k.expected) << "p " << k.p;
    }

    // |sqrt(x) t| above 1 admits no sine-form angle.
    tet->orientation_parameter[ultimate] = 1.5 / std::sqrt(x);
    EXPECT_EQ(update_dihedral_angle(tet, e), result_failed);
    free_triangulation(manifold);
}

// det G > 0, or an inner product that is not a number, fails the update and
// leaves every orientation parameter as it was.
TEST(OrbifoldSolver, InvalidGramMatrixFailsTheUpdate)
{
    const double nan = std::nan("");
    const struct {
        const char *name;
        const char *fixture;
        double order;  // of every class; -1 keeps the file's
        double cusp_ip, edge_ip;
    } cases[] = {
        {"positive determinant", "two_regular_ideal.tri", -1, 1.0, 0.0},
        {"not a number", "two_regular_ideal.tri", -1, nan, -1.0},
        {"infinite", "two_regular_ideal.tri", -1, INFINITY, -1.0},
        {"all zero: every angle 0/0", "two_regular_ideal.tri", -1, 0.0, 0.0},
        {"no angle to test, determinant not a number", "folded_tetrahedron.tri", 0, nan, -1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = read_fixture(c.fixture);
        if (c.order >= 0)
            set_all_orders(manifold, c.order);
        ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
        double t_values[2] = {7.0, -3.0};
        int k = 0;
        for (Tetrahedron *t : all_tetrahedra(manifold))
            t->orientation_parameter[ultimate] = t_values[k++];
        for (Cusp *cusp : all_cusps(manifold))
            cusp->inner_product[ultimate] = c.cusp_ip;
        for (EdgeClass *e : all_edge_classes(manifold))
            e->inner_product[ultimate] = c.edge_ip;
        EXPECT_EQ(update_Gram_matrices(manifold), result_failed);
        k = 0;
        for (Tetrahedron *t : all_tetrahedra(manifold))
            EXPECT_EQ(t->orientation_parameter[ultimate], t_values[k++]);
        free_triangulation(manifold);
    }
}

TEST(OrbifoldSolver, NegativePreviousParameterGivesNegativeT)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    tet->orientation_parameter[penultimate] = -1.0;
    ASSERT_EQ(update_Gram_matrices(manifold), result_ok);
    EXPECT_NEAR(tet->orientation_parameter[ultimate], -std::sqrt(8.4375), accumulated_rounding_tolerance);
    EXPECT_GT(tet->next->orientation_parameter[ultimate], 0.0);
    free_triangulation(manifold);
}

// A previous solution that is no geometry makes the solve unrealizable with
// no step; the cells get their ordinary numbering.
TEST(OrbifoldSolver, UnrealizableStart)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    for (Cusp *c : all_cusps(manifold))
        c->inner_product[ultimate] = 1.0;
    for (EdgeClass *e : all_edge_classes(manifold))
        e->inner_product[ultimate] = 0.0;
    EXPECT_EQ(my_find_complete_hyperbolic_structure(manifold, TRUE), solution_unrealizable);
    EXPECT_EQ(manifold->solution_type[complete], solution_unrealizable);
    EXPECT_EQ(manifold->solution_type[filled], solution_unrealizable);
    EXPECT_EQ(manifold->edge_list_begin.next->index, 0);
    EXPECT_EQ(manifold->tet_list_begin.next->next->index, 1);
    EXPECT_EQ(manifold->cusp_list_begin.next->index, 0);
    free_triangulation(manifold);
}

// A target that cannot be reached: the iteration stalls (ratio near 1 after
// more than 101 steps) and ends as not found, with the iterate restored.
TEST(OrbifoldSolver, StalledIterationIsNotFound)
{
    const double orders[] = {1.0, 2.5};
    for (const KernelForms *forms : both_forms) {
        FormsScope scope(forms);
        for (double n : orders) {
            Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
            set_all_orders(manifold, n);
            EXPECT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_not_found) << n;
            Tetrahedron *tet = manifold->tet_list_begin.next;
            EXPECT_EQ(tet->orientation_parameter[ultimate], tet->orientation_parameter[penultimate]);
            free_triangulation(manifold);
        }
    }
}

// A cone order that is not a number gives residuals that are not numbers;
// the solve must end (as not found), not loop.
TEST(OrbifoldSolver, ResidualNotANumberEndsAsNotFound)
{
    for (const KernelForms *forms : both_forms) {
        ChildResult child = run_in_child([forms]() {
            alarm(20);
            kernel_forms = forms;
            Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
            manifold->edge_list_begin.next->singular_order = std::nan("");
            SolutionType type = my_find_complete_hyperbolic_structure(manifold, FALSE);
            std::printf("%d", static_cast<int>(type));
            free_triangulation(manifold);
        });
        EXPECT_EQ(child.exit_status, 0) << child.err;
        EXPECT_EQ(child.out, std::to_string(solution_not_found));
    }
}

// An edge of infinite order at an ideal vertex: its inner product
// -sqrt(0 * v_bb) is 0, which admits no geometry (an angle would be 0/0), so
// the update refuses the state. Forced through anyway, the chain rule's
// factor v_ab / (2 v_aa) divides by 0; the Jacobian is then not finite and
// the iteration must end as not found instead of stepping from it.
TEST(OrbifoldSolver, ChainRuleAtAnIdealVertexFailsTheSolve)
{
    // Vertices 0 and 1 (cusp 0) ideal, 2 and 3 (cusp 1) hyperideal; the
    // valence-four class joins the two cusps and has infinite order, so its
    // inner product -sqrt(0 * 0.5) is 0.
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    ASSERT_EQ(tet->cusp[0], tet->cusp[1]);
    ASSERT_EQ(tet->cusp[2], tet->cusp[3]);
    tet->cusp[0]->inner_product[ultimate] = 0.0;
    tet->cusp[2]->inner_product[ultimate] = 0.5;
    tet->edge_class[0]->inner_product[ultimate] = -0.25;  // joins vertices 2 and 3
    tet->edge_class[5]->inner_product[ultimate] = -1.0;   // joins vertices 0 and 1
    tet->edge_class[1]->singular_order = 0;
    tet->edge_class[1]->inner_product[ultimate] = -0.0;
    EXPECT_EQ(initialize_settings(manifold, TRUE), result_failed);

    double **equations;
    int rows, columns;
    allocate_equations(manifold, &equations, &rows, &columns);
    compute_equations(manifold, equations, rows, columns);
    bool all_finite = true;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c <= columns; c++)
            all_finite = all_finite && std::isfinite(equations[r][c]);
    EXPECT_FALSE(all_finite);
    free_matrix(rows, equations);

    EXPECT_EQ(my_do_Dehn_filling(manifold), solution_not_found);
    reindex_cells(manifold);
    free_triangulation(manifold);
}

// Tilts: computed after a geometric solve in the shared form, left alone by
// ordersolve's; a face without a hyperbolic plane gets 0 and never ends the
// process.
TEST(OrbifoldSolver, Tilts)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    double first = manifold->tet_list_begin.next->tilt[0];
    EXPECT_TRUE(std::isfinite(first));
    EXPECT_NE(first, 0.0);
    for (Tetrahedron *t : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            EXPECT_NEAR(t->tilt[f], first, known_value_tolerance);  // every face of a regular tetrahedron alike
    free_triangulation(manifold);

    {
        FormsScope scope(&ordersolve_forms);
        manifold = read_fixture("two_regular_ideal.tri");
        for (Tetrahedron *t : all_tetrahedra(manifold))
            for (int f = 0; f < 4; f++)
                t->tilt[f] = 42.0;
        ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
        for (Tetrahedron *t : all_tetrahedra(manifold))
            for (int f = 0; f < 4; f++)
                EXPECT_EQ(t->tilt[f], 42.0);
        free_triangulation(manifold);
    }

    ChildResult child = run_in_child([]() {
        Triangulation *m = read_fixture("two_regular_ideal.tri");
        Tetrahedron *tet = m->tet_list_begin.next;
        // Positive definite: det G > 0 and every w_ff > 0.
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                tet->Gram_matrix[a][b] = (a == b) ? 3.0 : 0.5;
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                tet->inverse_Gram_matrix[a][b] = -minor1(tet->Gram_matrix, a, b);
        my_tilts(m);
        for (int f = 0; f < 4; f++)
            std::printf("%g ", tet->tilt[f]);
        free_triangulation(m);
    });
    EXPECT_EQ(child.exit_status, 0) << child.err;
    EXPECT_EQ(child.out, "0 0 0 0 ");
}

// The tilt of face f divides -sum_j s_j w_jf by sqrt(det G * w_ff). With
// G = diag(-1, 1, 1, 1) (det -1, every weight 1) and one cofactor column per
// face, each face below takes its own branch of that division. A face whose
// product is not positive spans no hyperbolic plane: its tilt is 0, never a
// division by zero or a fatal square root.
TEST(OrbifoldSolver, TiltDenominators)
{
    struct TiltCase {
        const char *name;
        double column[4];  // w_0f .. w_3f
        const char *tilt;  // printed with %g
    };
    const TiltCase cases[4] = {
        {"det G * w_ff = 4: -(-4 + 1 + 1) / 2", {-4.0, 1.0, 1.0, 0.0}, "1"},
        {"det G * w_ff = -0.0005: no plane, tilt 0", {0.0, 0.0005, 0.0, 0.0}, "0"},
        {"det G * w_ff = -0.0009: no plane, tilt 0", {1.0, 0.0, 0.0009, 0.0}, "0"},
        {"det G * w_ff = -2000: no plane, tilt 0", {0.0, 0.0, 0.0, 2000.0}, "0"},
    };
    ChildResult child = run_in_child([&cases]() {
        Triangulation *m = read_fixture("two_regular_ideal.tri");
        Tetrahedron *tet = m->tet_list_begin.next;
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                tet->Gram_matrix[a][b] = (a != b) ? 0.0 : (a == 0) ? -1.0 : 1.0;
        for (int f = 0; f < 4; f++)
            for (int j = 0; j < 4; j++)
                tet->inverse_Gram_matrix[j][f] = cases[f].column[j];
        my_tilts(m);
        for (int f = 0; f < 4; f++)
            std::printf("%g\n", tet->tilt[f]);
        free_triangulation(m);
    });
    ASSERT_EQ(child.exit_status, 0) << child.err;
    std::string expected;
    for (const TiltCase &c : cases)
        expected += std::string(c.tilt) + "\n";
    EXPECT_EQ(child.out, expected);
}

}  // namespace

namespace {

// Two random 2-3 moves on the two regular ideal tetrahedra give four
// tetrahedra of the same manifold. Every solution found, geometric or with a
// negatively oriented tetrahedron, has the same signed volume. (Some of these
// triangulations have an edge of valence 2, which only flat tetrahedra can
// realize; they end without a solution.)
TEST(OrbifoldSolver, RetriangulatedManifoldKeepsItsVolume)
{
    for (const KernelForms *forms : both_forms) {
        FormsScope scope(forms);
        int geometric = 0, nongeometric = 0;
        for (unsigned seed = 1; seed <= 20; seed++) {
            std::srand(seed);
            Triangulation *manifold = read_fixture("two_regular_ideal.tri");
            for (int moves = 0, tries = 0; moves < 2 && tries < 200; tries++) {
                Tetrahedron *tet = manifold->tet_list_begin.next;
                for (int k = std::rand() % manifold->num_tetrahedra; k > 0; k--)
                    tet = tet->next;
                if (two_to_three(tet, static_cast<FaceIndex>(std::rand() % 4), &manifold->num_tetrahedra, FALSE) == result_ok)
                    moves++;
            }
            ASSERT_EQ(manifold->num_tetrahedra, 4);
            SolutionType type = my_find_complete_hyperbolic_structure(manifold, FALSE);
            if (type == solution_geometric || type == solution_nongeometric) {
                (type == solution_geometric ? geometric : nongeometric)++;
                EXPECT_NEAR(volume_of(manifold), 2.0298832128193072, known_value_tolerance) << "seed " << seed;
                EXPECT_LT(largest_cone_angle_error(manifold), 1e-12);
            }
            free_triangulation(manifold);
        }
        EXPECT_GT(geometric, 0);
        EXPECT_GT(nongeometric, 0);
    }
}

// ordersolve's continuation aims at 2 pi / (n * approach_value).
TEST(OrbifoldSolver, EdgeTargetsDivideByTheApproachValue)
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    set_all_orders(manifold, 4);
    manifold->approach_value = 1.5;
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    double **equations;
    int rows, columns;
    allocate_equations(manifold, &equations, &rows, &columns);
    compute_equations(manifold, equations, rows, columns);
    for (EdgeClass *e : all_edge_classes(manifold))
        EXPECT_NEAR(equations[e->index][columns] + angle_sum(manifold, e), 2 * pi / 6, rounding_tolerance);
    free_matrix(rows, equations);

    // Solved there, the folded tetrahedron has the cone angles of order 6.
    manifold->approach_value = 1.5;
    ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    EXPECT_NEAR(volume_of(manifold), 3.0490217332431788, known_value_tolerance);
    free_triangulation(manifold);
}

}  // namespace
