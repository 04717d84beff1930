// Classification of orbifold solutions: the orbifold Euler characteristics of
// the vertex links, and the solution type in the shared form and in
// ordersolve's form (geometric only above a volume of 1e-4).

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "my_identify_solution_type.h"
#include "my_volume.h"
#include "triangulations.h"
#include "ordersolve_forms.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

const double pi = 3.14159265358979323846;

Triangulation *empty_triangulation()
{
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    return manifold;
}

Tetrahedron *add_tetrahedron(Triangulation *manifold, const double angles[6], double orientation)
{
    Tetrahedron *tet = my_new<Tetrahedron>(1);
    initialize_tetrahedron(tet);
    for (int e = 0; e < 6; e++)
        tet->dihedral_angle[ultimate][e] = angles[e];
    tet->orientation_parameter[ultimate] = orientation;
    tet->index = manifold->num_tetrahedra++;
    insert_tetrahedron_before(tet, &manifold->tet_list_end);
    return tet;
}

Cusp *add_cusp(Triangulation *manifold, Boolean is_finite, int euler_characteristic,
               const std::vector<int> &cone_points, double inner_product)
{
    Cusp *cusp = my_new<Cusp>(1);
    initialize_cusp(cusp);
    cusp->is_finite = is_finite;
    cusp->index = is_finite ? -1 : manifold->num_cusps;
    cusp->euler_characteristic = euler_characteristic;
    cusp->inner_product[ultimate] = inner_product;
    cusp->orbifold_euler_characteristic = NAN;  // must be written before it is read
    if (!is_finite) {
        cusp->cone_points = my_new<int>(cone_points.size());
        for (size_t k = 0; k < cone_points.size(); k++)
            cusp->cone_points[k] = cone_points[k];
    }
    cusp->num_cone_points = static_cast<int>(cone_points.size());
    manifold->num_cusps++;
    insert_cusp_before(cusp, &manifold->cusp_list_end);
    return cusp;
}

EdgeClass *add_edge(Triangulation *manifold, Tetrahedron *tet, EdgeIndex e, int singular_index, double order)
{
    EdgeClass *edge = my_new<EdgeClass>(1);
    initialize_edge_class(edge);
    edge->incident_tet = tet;
    edge->incident_edge_index = e;
    edge->is_singular = singular_index >= 0;
    edge->singular_index = singular_index;
    edge->singular_order = order;
    tet->edge_class[e] = edge;
    insert_edge_class_before(edge, &manifold->edge_list_end);
    return edge;
}

void set_all_cusps(Tetrahedron *tet, Cusp *c0, Cusp *c1, Cusp *c2, Cusp *c3)
{
    tet->cusp[0] = c0;
    tet->cusp[1] = c1;
    tet->cusp[2] = c2;
    tet->cusp[3] = c3;
}

const double regular[6] = {pi / 3, pi / 3, pi / 3, pi / 3, pi / 3, pi / 3};

TEST(CuspEulerCharacteristics, ConePointsLowerTheCharacteristic)
{
    Triangulation *manifold = empty_triangulation();
    manifold->num_singular_arcs = 3;
    Tetrahedron *tet = add_tetrahedron(manifold, regular, 1.0);
    // A: a sphere with cone points of orders 2, 3, 3; B: a torus with one
    // cone point of infinite order; C: a finite vertex at vertices 2 and 3.
    Cusp *a = add_cusp(manifold, FALSE, 2, {0, 1, 1}, -0.5);
    Cusp *b = add_cusp(manifold, FALSE, 0, {2}, 0.0);
    Cusp *c = add_cusp(manifold, TRUE, 0, {}, -0.5);
    set_all_cusps(tet, a, b, c, c);
    add_edge(manifold, tet, 0, 1, 3.0);   // joins vertices 2 and 3: both ends at C
    add_edge(manifold, tet, 1, 0, 2.0);   // joins vertices 1 and 3: one end at C
    add_edge(manifold, tet, 5, 2, 0.0);   // joins vertices 0 and 1: real cusps only
    add_edge(manifold, tet, 2, -1, 0.0);  // not singular: ignored whatever its order

    compute_cusp_euler_characteristics(manifold);

    EXPECT_NEAR(a->orbifold_euler_characteristic, 1.0 / 6.0, rounding_tolerance);
    EXPECT_EQ(b->orbifold_euler_characteristic, -1.0);
    // The finite vertex's link is a sphere: 2 - 2 (1 - 1/3) - (1 - 1/2).
    EXPECT_NEAR(c->orbifold_euler_characteristic, 1.0 / 6.0, rounding_tolerance);
    EXPECT_EQ(a->euler_characteristic, 2);
    free_triangulation(manifold);
}

TEST(CuspEulerCharacteristics, LaterClassWithTheSameLabelDecides)
{
    Triangulation *manifold = empty_triangulation();
    manifold->num_singular_arcs = 1;
    Tetrahedron *tet = add_tetrahedron(manifold, regular, 1.0);
    Cusp *a = add_cusp(manifold, FALSE, 2, {0, 0}, -0.5);
    set_all_cusps(tet, a, a, a, a);
    add_edge(manifold, tet, 0, 0, 2.0);
    add_edge(manifold, tet, 1, 0, 4.0);

    compute_cusp_euler_characteristics(manifold);
    EXPECT_EQ(a->orbifold_euler_characteristic, 2.0 - 2 * 0.75);
    free_triangulation(manifold);
}

TEST(CuspEulerCharacteristics, NoSingularEdges)
{
    Triangulation *manifold = empty_triangulation();
    Tetrahedron *tet = add_tetrahedron(manifold, regular, 1.0);
    Cusp *a = add_cusp(manifold, FALSE, 0, {}, 0.0);
    Cusp *b = add_cusp(manifold, FALSE, -2, {}, 0.3);
    Cusp *c = add_cusp(manifold, TRUE, 0, {}, -0.5);
    set_all_cusps(tet, a, b, c, c);

    compute_cusp_euler_characteristics(manifold);
    EXPECT_EQ(a->orbifold_euler_characteristic, 0.0);
    EXPECT_EQ(b->orbifold_euler_characteristic, -2.0);
    EXPECT_EQ(c->orbifold_euler_characteristic, 2.0);
    free_triangulation(manifold);
}

// The folded tetrahedron: two cusps, each a sphere with three cone points,
// one from each valence-1 class and one from the valence-4 class.
const char *folded_tetrahedron_text =
    "% ulk\n"
    "one tetrahedron folded\n"
    " 1 1 4.000 1uv\n"
    " 2 2 4.000 1wx\n"
    " 3 3 2.000 1uw 1wv 1vx 1xu\n";

TEST(CuspEulerCharacteristics, FoldedTetrahedronFromTheReader)
{
    Triangulation *manifold = read_triangulation_text(folded_tetrahedron_text);
    ASSERT_NE(manifold, nullptr);
    ASSERT_EQ(manifold->num_cusps, 2);

    // The file's own orders 4, 4, 2: 2 - 3/4 - 3/4 - 1/2, Euclidean links.
    compute_cusp_euler_characteristics(manifold);
    for (Cusp *cusp : all_cusps(manifold))
        EXPECT_EQ(cusp->orbifold_euler_characteristic, 0.0);

    // Every class of order n: 2 - 3 (1 - 1/n) = 3/n - 1; order 0 gives -1.
    const double orders[][2] = {{2.5, 0.2}, {3, 0.0}, {4, -0.25}, {6, -0.5}, {0, -1.0}};
    for (const auto &order : orders) {
        for (EdgeClass *edge : all_edge_classes(manifold))
            edge->singular_order = order[0];
        compute_cusp_euler_characteristics(manifold);
        for (Cusp *cusp : all_cusps(manifold))
            EXPECT_NEAR(cusp->orbifold_euler_characteristic, order[1], rounding_tolerance) << "order " << order[0];
    }
    free_triangulation(manifold);
}

// The cusps and tetrahedra of one classification case. The volume of the
// perturbed ideal tetrahedra below differs from the regular one by about
// cot(pi/3) d^2: 0.0058 for d = 0.1 and 5e-5 for d = 0.0093, both checked.
struct TetSpec {
    double angles[6];
    double orientation;
};
struct CuspSpec {
    double chi;
    double inner_product;
};
struct ClassificationCase {
    const char *name;
    std::vector<CuspSpec> cusps;
    std::vector<TetSpec> tets;
    SolutionType shared_type;
    SolutionType ordersolve_type;
};

TetSpec ideal(double alpha, double beta, double orientation)
{
    double gamma = pi - alpha - beta;
    return TetSpec{{alpha, beta, gamma, gamma, beta, alpha}, orientation};
}
TetSpec folded_order_4(double orientation)
{
    return TetSpec{{pi / 2, pi / 8, pi / 8, pi / 8, pi / 8, pi / 2}, orientation};
}

double volume_of(std::vector<TetSpec> tets)
{
    double sum = 0;
    for (TetSpec &t : tets) {
        Boolean ok;
        double v = tetrahedron_volume(t.angles, &ok);
        sum += t.orientation > 0 ? v : -v;
    }
    return sum;
}

SolutionType classify(const ClassificationCase &c)
{
    Triangulation *manifold = empty_triangulation();
    for (const CuspSpec &s : c.cusps) {
        Cusp *cusp = add_cusp(manifold, FALSE, 0, {}, s.inner_product);
        cusp->orbifold_euler_characteristic = s.chi;
    }
    for (const TetSpec &t : c.tets)
        add_tetrahedron(manifold, t.angles, t.orientation);
    manifold->solution_type[filled] = solution_none;
    my_identify_solution_type(manifold);
    SolutionType type = manifold->solution_type[filled];
    free_triangulation(manifold);
    return type;
}

TEST(SolutionType, BothForms)
{
    const double d_mid = 0.1, d_small = 0.0093;
    const double sphere = 1.0 / 6.0;
    const ClassificationCase cases[] = {
        {"ideal link, inner product 5e-5", {{0, 5e-5}}, {ideal(pi / 3, pi / 3, 1)},
         solution_geometric, solution_geometric},
        {"ideal link, inner product 2e-4", {{0, 2e-4}}, {ideal(pi / 3, pi / 3, 1)}, solution_invalid, solution_invalid},
        {"ideal link, inner product -2e-4", {{5e-5, -2e-4}}, {ideal(pi / 3, pi / 3, 1)},
         solution_invalid, solution_invalid},
        {"spherical link, inner product -1e-4", {{0, 0}, {sphere, -1e-4}}, {ideal(pi / 3, pi / 3, 1)},
         solution_geometric, solution_geometric},
        {"spherical link, inner product -5e-5", {{0, 0}, {sphere, -5e-5}}, {ideal(pi / 3, pi / 3, 1)},
         solution_invalid, solution_invalid},
        {"spherical link, positive inner product", {{sphere, 0.3}}, {ideal(pi / 3, pi / 3, 1)},
         solution_invalid, solution_invalid},
        {"hyperbolic link, positive inner product", {{-0.5, 0.3}}, {ideal(pi / 3, pi / 3, 1)},
         solution_geometric, solution_geometric},
        {"hyperbolic link, negative inner product", {{-0.5, -0.3}}, {ideal(pi / 3, pi / 3, 1)},
         solution_invalid, solution_invalid},
        {"characteristic not a number", {{NAN, 0.3}}, {ideal(pi / 3, pi / 3, 1)}, solution_invalid, solution_invalid},
        {"inner product not a number", {{0, NAN}}, {ideal(pi / 3, pi / 3, 1)}, solution_invalid, solution_invalid},
        {"hyperbolic link, inner product not a number", {{-0.5, NAN}}, {ideal(pi / 3, pi / 3, 1)},
         solution_invalid, solution_invalid},
        {"orientation parameter exactly -0.01", {}, {folded_order_4(1), ideal(pi / 3, pi / 3, -0.01)},
         solution_geometric, solution_geometric},
        // Passes the geometric test, but a parameter not above 0 subtracts the
        // tetrahedron: ordersolve's volume test then fails.
        {"every tetrahedron at -0.005", {}, {ideal(pi / 3, pi / 3, -0.005)},
         solution_geometric, solution_small_volume},
        // Not a number fails the geometric test; the tetrahedron is then
        // subtracted, so the volume is negative.
        {"orientation parameter not a number", {}, {ideal(pi / 3, pi / 3, NAN)},
         solution_small_volume, solution_small_volume},
        {"one tetrahedron at -0.02, volume 1.24", {}, {folded_order_4(1), ideal(pi / 3, pi / 3, -0.02)},
         solution_nongeometric, solution_nongeometric},
        {"one tetrahedron at -0.02, volume 0", {}, {ideal(pi / 3, pi / 3, 1), ideal(pi / 3, pi / 3, -0.02)},
         solution_small_volume, solution_small_volume},
        {"one tetrahedron at -0.02, volume 0.0058", {},
         {ideal(pi / 3, pi / 3, 1), ideal(pi / 3 + d_mid, pi / 3 - d_mid, -0.02)},
         solution_small_volume, solution_nongeometric},
        {"geometric, volume 0.0058", {}, {ideal(pi / 3, pi / 3, 1), ideal(pi / 3 + d_mid, pi / 3 - d_mid, 0.0)},
         solution_geometric, solution_geometric},
        {"geometric, volume 5e-5", {}, {ideal(pi / 3, pi / 3, 1), ideal(pi / 3 + d_small, pi / 3 - d_small, 0.0)},
         solution_geometric, solution_small_volume},
    };

    // The perturbed volumes lie where the cases need them.
    double mid = volume_of({ideal(pi / 3, pi / 3, 1), ideal(pi / 3 + d_mid, pi / 3 - d_mid, 0.0)});
    double small = volume_of({ideal(pi / 3, pi / 3, 1), ideal(pi / 3 + d_small, pi / 3 - d_small, 0.0)});
    ASSERT_GT(mid, 1e-3);
    ASSERT_LT(mid, 0.01);
    ASSERT_GT(small, 1e-5);
    ASSERT_LT(small, 1e-4);

    for (const ClassificationCase &c : cases) {
        EXPECT_EQ(classify(c), c.shared_type) << c.name << " (shared form)";
        FormsScope scope(&ordersolve_forms);
        EXPECT_EQ(classify(c), c.ordersolve_type) << c.name << " (ordersolve's form)";
    }
}

TEST(SolutionType, FiniteVertexNeedsANegativeInnerProduct)
{
    // The finite vertex's characteristic comes from compute_cusp_euler_characteristics,
    // never from whatever its record held before.
    for (double inner_product : {-0.5, 0.5}) {
        Triangulation *manifold = empty_triangulation();
        manifold->num_singular_arcs = 1;
        Tetrahedron *tet = add_tetrahedron(manifold, regular, 1.0);
        Cusp *real = add_cusp(manifold, FALSE, 0, {}, 0.0);
        Cusp *finite = add_cusp(manifold, TRUE, 0, {}, inner_product);
        set_all_cusps(tet, real, real, finite, finite);
        add_edge(manifold, tet, 0, 0, 3.0);
        compute_cusp_euler_characteristics(manifold);
        my_identify_solution_type(manifold);
        EXPECT_EQ(manifold->solution_type[filled], inner_product < 0 ? solution_geometric : solution_invalid)
            << inner_product;
        free_triangulation(manifold);
    }
}

TEST(SolutionType, OrdersolveMeasuresTheVolumeAgain)
{
    // A tetrahedron whose dilogarithms fail counts 0: geometric in the shared
    // form without a volume; in ordersolve's form the volume is measured for
    // the geometric test and again for the threshold, each time reported.
    for (const KernelForms *forms : {&shared_forms, &ordersolve_forms}) {
        ChildResult child = run_in_child([forms] {
            FormsScope scope(forms);
            Triangulation *manifold = empty_triangulation();
            const double broken[6] = {NAN, 1, 1, 1, 1, NAN};
            add_tetrahedron(manifold, broken, 1.0);
            my_identify_solution_type(manifold);
            std::printf("%d\n", manifold->solution_type[filled]);
            free_triangulation(manifold);
        });
        ASSERT_EQ(child.exit_status, 0) << child.err;
        if (forms == &shared_forms) {
            EXPECT_EQ(child.out, "1\n");
            EXPECT_EQ(child.err, "");
        } else {
            EXPECT_EQ(child.out, "5\n");
            EXPECT_EQ(child.err,
                      "gsl_dilog function had an error on tetrahedron 0\n"
                      "gsl_dilog function had an error on tetrahedron 0\n");
        }
    }
}

}  // namespace

namespace {

// End to end: the folded tetrahedron with every class of order n has finite
// vertices below n = 3 and flattens near n = 2.718. Followed there
// from n = 2.8 with the previous solution as start, the solution stays
// geometric in the shared form, while ordersolve's form calls it
// small_volume once the volume drops to 1e-4 or less.
TEST(SolutionType, FlatteningFoldedTetrahedronInBothForms)
{
    const double orders[] = {2.8, 2.76, 2.74, 2.73, 2.725, 2.722, 2.72, 2.719, 2.7185};
    for (const KernelForms *forms : {&shared_forms, &ordersolve_forms}) {
        FormsScope scope(forms);
        Triangulation *manifold = read_triangulation_text(folded_tetrahedron_text);
        ASSERT_NE(manifold, nullptr);
        Boolean use_previous = FALSE;
        for (double n : orders) {
            for (EdgeClass *edge : all_edge_classes(manifold))
                edge->singular_order = n;
            SolutionType type = my_find_complete_hyperbolic_structure(manifold, use_previous);
            use_previous = TRUE;

            Boolean ok = FALSE;
            double volume = my_volume(manifold, &ok);
            // The solved angles are the analytic ones: 2 pi/n on edges 0 and
            // 5, pi/(2n) on the others.
            double angles[6] = {2 * pi / n, pi / (2 * n), pi / (2 * n), pi / (2 * n), pi / (2 * n), 2 * pi / n};
            EXPECT_NEAR(volume, tetrahedron_volume(angles, &ok), known_value_tolerance) << "order " << n;
            ASSERT_GT(volume, 1e-5) << "order " << n;

            SolutionType expected = solution_geometric;
            if (forms == &ordersolve_forms && volume <= 1e-4)
                expected = solution_small_volume;
            EXPECT_EQ(type, expected) << "order " << n << ", volume " << volume;
        }
        // The path crosses the threshold: the last order lies below it.
        Boolean ok = FALSE;
        EXPECT_LT(my_volume(manifold, &ok), 1e-4);
        free_triangulation(manifold);
    }
}

}  // namespace
