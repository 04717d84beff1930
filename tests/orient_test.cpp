// Orientation: the figure-eight knot complement and its triangulations are
// orientable, so orienting them makes every gluing odd without changing the
// manifold; the Gieseking manifold is not. Reversing a tetrahedron renames
// its vertices 2 and 3 and nothing else, so it agrees with relabelling the
// tetrahedron by that transposition, and reversing twice is the identity.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dedup_forms.h"
#include "kernel.h"
#include "move_helpers.h"
#include "lists.h"
#include "chern_simons.h"
#include "hyperbolic_structure.h"
#include "intersection_numbers.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "volume.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "test_support.h"
#include "validator.h"
#include "tolerances.h"

namespace {

// Used only by the "two components" case of FatalErrors. The text has to read without error,
// because that case expects the fatal line to name orient and not the reader.
const std::string two_components =
    "% ulk\n"
    "x\n"
    "1 0 1.000 1uv 2xw 1vw 2vu 1wx 2ux\n"
    " 2 0 1.000 1uw 2vw 1vx 2wu 1xu 2xv\n"
    " 3 0 1.000 3uw 3wv 3vx 3xu\n"
    " 4 0 1.000 3uv\n"
    " 5 0 1.000 3wx\n";

// Counts gluings face by face, so a face shared by two tetrahedra counts twice. Reversing one
// tetrahedron whose four faces all lead to other tetrahedra therefore gives 4 * 2 = 8. A gluing of
// a tetrahedron to itself keeps its parity under a reversal, since both of its ends are renamed.
int even_gluings(Triangulation *manifold)
{
    int n = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            n += even_gluing(tet->gluing[f]);
    return n;
}

// Counts the six edges of each tetrahedron rather than edge classes, so one class can contribute
// many times. The tests compare the result only with 0, which means that every edge of every
// tetrahedron is right-handed.
int edge_orientations_not_right_handed(Triangulation *manifold)
{
    int n = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++)
            n += tet->edge_orientation[e] != right_handed;
    return n;
}

// Everything a reversal renumbers, tetrahedron by tetrahedron: neighbours
// and gluings, cusps, edge classes (by list position), edge orientations and
// curve counts.
std::string combinatorics(Triangulation *manifold)
{
    // The gluings alone would miss errors in cusps, edges and curves, so the other fields are
    // appended to the fingerprint and one string comparison covers them all.
    std::string text = gluing_fingerprint(manifold);
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        text += "\n";
        // Cusps and edge classes are written as list positions, not as pointers, so that two
        // triangulations built separately from the same file can give equal strings.
        for (int v = 0; v < 4; v++)
            text += std::to_string(list_position(manifold, tet->cusp[v])) + " ";
        for (int e = 0; e < 6; e++)
            text += std::to_string(list_position(manifold, tet->edge_class[e])) + ":" +
                    std::to_string(tet->edge_orientation[e]) + " ";
        // Walks the four-dimensional curve array as one flat run: 2 curves * 2 sheets * 4 vertices
        // * 4 faces = 64 counts. A change to any of these dimensions must change the bound as
        // well.
        for (int k = 0; k < 64; k++)
            text += std::to_string((&tet->curve[0][0][0][0])[k]) + ",";
    }
    return text;
}

// The curves are traced on the gluings as read, and orient has not run yet, so tests that need an
// oriented manifold call it themselves. The caller frees the result.
Triangulation *figure_eight_with_curves()
{
    Triangulation *manifold = read_fixture("F1.tri");
    peripheral_curves(manifold);
    return manifold;
}

}  // namespace

// The gluings of this fixture are odd as read, so orient has nothing to reverse. The fingerprint
// and the curve counts must come out identical, while the orientability is set.
TEST(Orient, OddGluingsNeedNoReversal)
{
    Triangulation *manifold = figure_eight_with_curves();
    // Both snapshots must be taken before orient, which works on the triangulation in place.
    std::string before = gluing_fingerprint(manifold);
    std::vector<int> counts = curve_counts(manifold);
    orient(manifold);
    EXPECT_EQ(manifold->orientability, oriented);
    EXPECT_EQ(gluing_fingerprint(manifold), before);
    EXPECT_EQ(curve_counts(manifold), counts);
    EXPECT_EQ(edge_orientations_not_right_handed(manifold), 0);
    EXPECT_EQ(left_handed_counts(manifold), 0);
    free_triangulation(manifold);
}

// Compares two routes to the same labelling on two copies of one fixture. One copy is reversed,
// the other is relabelled, and their full combinatorics must agree.
TEST(Orient, ReversalIsTheRelabellingByTheTransposition)
{
    Triangulation *reversed = figure_eight_with_curves();
    Triangulation *relabelled = figure_eight_with_curves();
    std::string as_read = combinatorics(reversed);
    TriangulationBaseline baseline = take_baseline(reversed);
    // Tetrahedron 1 is chosen, not 0, because orienting keeps the first tetrahedron as it stands.
    // With tetrahedron 0 reversed, the later orient would end at the mirror image instead of the
    // labelling as read.
    reverse_orientation(tet_at(reversed, 1));
    check_neighbors_and_gluings(reversed);
    // The permutation fixes 0 and 1 and exchanges 2 and 3. It is its own inverse, so it does not
    // matter whether it is read as old to new or as new to old.
    relabel_tetrahedron(tet_at(relabelled, 1), permutation_of("0132"));
    EXPECT_EQ(combinatorics(reversed), combinatorics(relabelled));
    EXPECT_EQ(invariant_faults(reversed, baseline), "");
    EXPECT_EQ(even_gluings(reversed), 8) << "every face of the reversed tetrahedron, from both sides";

    // Orienting reverses it back: the gluings and curves as read.
    orient(reversed);
    check_neighbors_and_gluings(reversed);
    EXPECT_EQ(reversed->orientability, oriented);
    // The comparison is with the string taken before the reversal, so it also shows that the curve
    // counts are back on the sheet they started from.
    EXPECT_EQ(combinatorics(reversed), as_read);
    free_triangulation(reversed);
    free_triangulation(relabelled);
}

TEST(Orient, MixedOrientationsOfALargerTriangulation)
{
    // The figure-eight and the Whitehead link grown by 2-3 moves, every
    // second tetrahedron reversed, and in some cases the first as well, with
    // the curves traced before or after the reversals. Orienting makes every
    // gluing odd and leaves the manifold as it was; from a reversed first
    // tetrahedron the result is the mirror image, whose curves a reversal
    // left on the left-handed sheet. Either way every count ends on the
    // right-handed sheet, and the curves still give the complete structure.
    struct GrownFixture {
        const char *file_name;
        unsigned seed;  // grows one whose complete structure has no flat tetrahedron
        const char *homology;
        double volume;
    };
    // The homology and the volume are fixed expected values, not results measured before orient,
    // so damage done while growing or mixing shows up too.
    const GrownFixture fixtures[] = {
        {"F1.tri", 4, "Z", 2.0298832128193073},
        {"whitehead.tri", 5, "Z^2", 3.6638623767088761},
    };
    struct MixedCase {
        const char *name;
        Boolean curves_before_the_reversals;
        Boolean first_reversed;
    };
    // The four rows are all combinations of the two flags: when the curves are traced, and whether
    // the first tetrahedron is reversed as well.
    const MixedCase cases[] = {
        {"curves traced after the reversals", FALSE, FALSE},
        {"curves traced after the reversals, first reversed", FALSE, TRUE},
        {"curves traced before the reversals", TRUE, FALSE},
        {"curves traced before the reversals, first reversed", TRUE, TRUE},
    };
    for (const GrownFixture &fixture : fixtures)
        for (const MixedCase &c : cases) {
            // The trace names both the fixture and the case, since all the assertions below are
            // shared by 2 * 4 = 8 passes.
            SCOPED_TRACE(std::string(fixture.file_name) + ", " + c.name);
            Triangulation *manifold = read_fixture(fixture.file_name);
            grow_by_two_to_three(manifold, 12, fixture.seed);
            // Tracing here means that the reversals below also have to carry existing curve counts
            // along. The other branch traces on gluings that are already mixed.
            if (c.curves_before_the_reversals)
                peripheral_curves(manifold);
            mix_orientations(manifold);
            if (c.first_reversed)
                reverse_orientation(tet_at(manifold, 0));
            if (!c.curves_before_the_reversals)
                peripheral_curves(manifold);
            // Without an even gluing at this point orient would have nothing to do and the checks
            // below would prove little, so the pass stops here.
            ASSERT_GT(even_gluings(manifold), 0);
            // Taken after the growing, tracing and mixing, so that invariant_faults compares only
            // what orient changes.
            TriangulationBaseline baseline = take_baseline(manifold);
            orient(manifold);
            check_neighbors_and_gluings(manifold);
            EXPECT_EQ(manifold->orientability, oriented);
            EXPECT_EQ(even_gluings(manifold), 0);
            EXPECT_EQ(edge_orientations_not_right_handed(manifold), 0);
            EXPECT_EQ(invariant_faults(manifold, baseline), "");
            EXPECT_EQ(first_homology(manifold), fixture.homology);
            EXPECT_EQ(left_handed_counts(manifold), 0);
            // Must run after orient and before fix_peripheral_orientations, which depends on the
            // orientation and on these numbers.
            intersection_numbers_of_curves(manifold);
            // The product of the number with itself is 1 for both +1 and -1. Either sign is
            // acceptable here, since the mirror-image cases reverse it and the turn to +1 comes
            // only afterwards.
            for (Cusp *cusp : all_cusps(manifold))
                EXPECT_EQ(cusp->intersection_number[L][M] * cusp->intersection_number[L][M], 1);
            fix_peripheral_orientations(manifold);
            SolutionType type = find_complete_hyperbolic_structure(manifold);
            // A nongeometric solution is accepted too, because 2-3 moves can leave tetrahedra that
            // are negatively oriented in the complete structure. The volume below is still that of
            // the manifold.
            EXPECT_TRUE(type == solution_geometric || type == solution_nongeometric) << type;
            // The same positive value is expected when the first tetrahedron was reversed and
            // orient ended at the mirror image.
            EXPECT_NEAR(volume(manifold, nullptr), fixture.volume, resolved_value_tolerance);
            free_triangulation(manifold);
        }
}

TEST(Orient, ReversingTwiceRestores)
{
    struct TwiceCase {
        const char *name;
        std::function<Triangulation *()> build;
    };
    // The cases differ in what a reversal has to handle: curve counts, faces glued within one
    // tetrahedron, where both ends of a gluing are renamed at once, and a nonorientable manifold
    // with a single tetrahedron.
    const TwiceCase cases[] = {
        {"figure-eight with curves", figure_eight_with_curves},
        {"faces glued to faces of the same tetrahedron", [] { return read_fixture("F2L.tri"); }},
        {"Gieseking with curves",
         [] {
             Triangulation *manifold = new_gieseking();
             peripheral_curves(manifold);
             return manifold;
         }},
    };
    for (const TwiceCase &c : cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = c.build();
        TriangulationBaseline baseline = take_baseline(manifold);
        std::string before = combinatorics(manifold);
        // Each tetrahedron is reversed and restored before the next one, so every pass starts from
        // the original labelling and can be compared with the same string.
        for (Tetrahedron *tet : all_tetrahedra(manifold)) {
            reverse_orientation(tet);
            check_neighbors_and_gluings(manifold);
            // Checked halfway as well: a reversal that broke an invariant and then undid the
            // damage itself would pass if only the end state were tested.
            EXPECT_EQ(invariant_faults(manifold, baseline), "");
            reverse_orientation(tet);
            check_neighbors_and_gluings(manifold);
            EXPECT_EQ(combinatorics(manifold), before);
            // Exchanging vertices 2 and 3 keeps edges 01 and 23 and moves the other four, numbered
            // 1 to 4. Their classes must point back at this tetrahedron after the renumbering. The
            // combinatorics string does not include incident_tet, so it is checked apart.
            for (int e = 1; e <= 4; e++)
                EXPECT_EQ(tet->edge_class[e]->incident_tet, tet);
            EXPECT_EQ(invariant_faults(manifold, baseline), "");
        }
        free_triangulation(manifold);
    }
}

// Fills the shape fields by hand, with no solver involved, so that each renumbering can be checked
// against known numbers.
TEST(Orient, ReversalRenumbersShapes)
{
    // Parameter 0 of value 2 becomes 1/conj(2) = 0.5 with logarithm -log 2;
    // parameters 1 and 2 exchange edges; wide angles 1 and 2 exchange.
    Triangulation *manifold = read_fixture("F1.tri");
    Tetrahedron *tet = tet_at(manifold, 0);
    // This number has absolute value 1, so 1/conj(z) gives it back unchanged and only its move to
    // another parameter can be seen. The next one has squared absolute value 0.0625 + 4 = 4.0625,
    // so it shows the division as well.
    const Complex z1 = {0.5, 0.8660254037844386};
    const Complex z2 = {0.25, 2.0};
    for (int s = complete; s <= filled; s++) {
        tet->shape[s] = my_new<TetShape>(1);
        for (int u = ultimate; u <= penultimate; u++) {
            // The three parameters are deliberately unrelated: 1/(1 - 2) is -1, not z1. Nothing
            // may be derived from a neighbouring parameter, so a swap that goes wrong cannot be
            // hidden.
            tet->shape[s]->cwl[u][0] = {{2.0, 0.0}, {std::log(2.0), 0.0}};
            tet->shape[s]->cwl[u][1] = {z1, complex_log(z1, 0.0)};
            tet->shape[s]->cwl[u][2] = {z2, complex_log(z2, 0.0)};
        }
    }
    const EdgeIndex wide_angles[] = {0, 1, 2, 1};
    // Each node is pushed onto the front of the list, so k runs downwards to make the finished
    // list read 0, 1, 2, 1 from its head.
    for (int s = complete; s <= filled; s++)
        for (int k = 3; k >= 0; k--) {
            ShapeInversion *node = my_new<ShapeInversion>(1);
            node->wide_angle = wide_angles[k];
            node->next = tet->shape_history[s];
            tet->shape_history[s] = node;
        }

    reverse_orientation(tet);
    for (int s = complete; s <= filled; s++) {
        for (int u = ultimate; u <= penultimate; u++) {
            const ComplexWithLog *cwl = tet->shape[s]->cwl[u];
            EXPECT_NEAR(cwl[0].rect.real, 0.5, rounding_tolerance);
            EXPECT_NEAR(cwl[0].rect.imag, 0.0, rounding_tolerance);
            // Compared without a tolerance: the logarithm of 1/conj(z) is the old one with the
            // sign of its real part changed, which involves no rounding.
            EXPECT_EQ(cwl[0].log.real, -std::log(2.0));
            EXPECT_EQ(cwl[0].log.imag, 0.0);
            // 1 / conj(z2) now on parameter 1, 1 / conj(z1) on parameter 2.
            EXPECT_NEAR(cwl[1].rect.real, z2.real / 4.0625, rounding_tolerance);
            EXPECT_NEAR(cwl[1].rect.imag, z2.imag / 4.0625, rounding_tolerance);
            EXPECT_NEAR(cwl[2].rect.real, z1.real, rounding_tolerance);
            EXPECT_NEAR(cwl[2].rect.imag, z1.imag, rounding_tolerance);
        }
        std::vector<int> seen;
        for (ShapeInversion *node = tet->shape_history[s]; node != nullptr; node = node->next)
            seen.push_back(node->wide_angle);
        // The nodes keep their order and only their values change: 0, 1, 2, 1 becomes 0, 2, 1, 2.
        EXPECT_EQ(seen, std::vector<int>({0, 2, 1, 2}));
    }
    free_triangulation(manifold);
}

TEST(Orient, Gieseking)
{
    Triangulation *manifold = new_gieseking();
    // A single class containing all six edges of the one tetrahedron, which confirms the fixture
    // before anything else is tested on it.
    EXPECT_EQ(edge_list_summary(manifold), "6");
    peripheral_curves(manifold);
    TriangulationBaseline baseline = take_baseline(manifold);
    std::string before = combinatorics(manifold);
    orient(manifold);
    EXPECT_EQ(manifold->orientability, nonorientable);
    // Its one tetrahedron is its own neighbour: nothing to reverse.
    EXPECT_EQ(combinatorics(manifold), before);
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    free_triangulation(manifold);
}

TEST(Orient, NonorientableWalkKeepsItsReversals)
{
    // Gieseking with a finite vertex inside its tetrahedron: the walk reverses
    // tetrahedra until it meets an even gluing between two it has reached.
    Triangulation *manifold = new_gieseking();
    // The move splits the one tetrahedron into four around the new vertex. The walk then has
    // neighbours to reach and reverse, which the plain Gieseking manifold does not offer.
    one_to_four(tet_at(manifold, 0), &manifold->num_tetrahedra, -1);
    TriangulationBaseline baseline = take_baseline(manifold);
    std::string before = combinatorics(manifold);
    orient(manifold);
    EXPECT_EQ(manifold->orientability, nonorientable);
    check_neighbors_and_gluings(manifold);
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    // The labelling is expected to differ: orient does not restore it when it finds the manifold
    // nonorientable. Callers must not rely on the old numbering after that result.
    EXPECT_NE(combinatorics(manifold), before);
    // Neither the finite vertex nor the reversals left behind may change the homology, which stays
    // that of the Gieseking manifold.
    EXPECT_EQ(first_homology(manifold), "Z");
    free_triangulation(manifold);
}

TEST(Orient, EmptyTriangulationIsOriented)
{
    const KernelForms *forms[] = {&shared_forms, &dedup_forms};
    for (const KernelForms *f : forms) {
        // The scope object is created inside the loop body, so it lives for one pass and ends
        // before the other set of forms is tried.
        FormsScope scope(f);
        Triangulation *manifold = my_new<Triangulation>(1);
        initialize_triangulation(manifold);
        // Read after the empty triangulation is set up, so that the difference below counts only
        // allocations made by orient. With no tetrahedra it must make none.
        int allocations = malloc_calls();
        orient(manifold);
        EXPECT_EQ(manifold->orientability, oriented) << f->program;
        EXPECT_EQ(malloc_calls(), allocations);
        free_triangulation(manifold);
    }
}

TEST(Orient, FatalErrors)
{
    // Each entry holds a name, the code to run, and the function and file that the fatal line must
    // name. The bodies free nothing, since each is expected to end in the fatal error.
    expect_fatal_errors({
        {"two components",
         [] {
             Triangulation *manifold = read_triangulation_text(two_components);
             orient(manifold);
         },
         "orient", "orient"},
        {"fix on a nonorientable manifold",
         [] {
             Triangulation *manifold = new_gieseking();
             peripheral_curves(manifold);
             orient(manifold);
             fix_peripheral_orientations(manifold);
         },
         "fix_peripheral_orientations", "orient"},
        {"fix before orienting",
         [] { fix_peripheral_orientations(figure_eight_with_curves()); }, "fix_peripheral_orientations", "orient"},
        {"fix meets a left-handed count",
         [] {
             Triangulation *manifold = figure_eight_with_curves();
             orient(manifold);
             // Make the longitude meet the meridian with -1, then add a
             // count on the left-handed sheet.
             intersection_numbers_of_curves(manifold);
             // The turn depends on the sign found, because reversing the meridian when the number
             // is already -1 would bring it to +1.
             if (cusp_at(manifold, 0)->intersection_number[L][M] == 1)
                 reverse_all_meridians(manifold);
             // Written directly into the array, since orient has just moved every count to the
             // right-handed sheet and would not leave one here.
             tet_at(manifold, 0)->curve[L][left_handed][0][1] = 1;
             fix_peripheral_orientations(manifold);
         },
         "fix_peripheral_orientations", "orient"},
    });
}

TEST(Orient, FixPeripheralOrientations)
{
    // Traced without the adjustment and then with the meridian turned either
    // way: afterwards the longitude meets the meridian with +1, and the
    // cusp keeps the number from before the turn.
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        Triangulation *manifold = read_fixture("F1.tri");
        orient(manifold);
        peripheral_curves(manifold);
        if (sign < 0)
            reverse_all_meridians(manifold);
        Cusp *cusp = cusp_at(manifold, 0);
        // An arbitrary nonzero value, so that a change of sign can be seen.
        cusp->l = 3.0;
        TriangulationBaseline baseline = take_baseline(manifold);
        intersection_numbers_of_curves(manifold);
        int before = cusp->intersection_number[L][M];
        // Stops here unless the number is +1 or -1, since the expected counts below are products
        // with it.
        ASSERT_EQ(before * before, 1);
        std::vector<int> counts = curve_counts(manifold);
        double l_before = cusp->l;

        fix_peripheral_orientations(manifold);
        // The stored number is out of date once the meridian has been turned. Code that needs the
        // new one has to compute it again, as is done further down.
        EXPECT_EQ(cusp->intersection_number[L][M], before);
        EXPECT_EQ(cusp->l, before == -1 ? -l_before : l_before);
        std::vector<int> after = curve_counts(manifold);
        for (size_t k = 0; k < after.size(); k++)
            EXPECT_EQ(after[k], k % 64 < 32 ? before * counts[k] : counts[k]) << k;
        EXPECT_EQ(invariant_faults(manifold, baseline), "");
        intersection_numbers_of_curves(manifold);
        EXPECT_EQ(cusp->intersection_number[L][M], 1);
        free_triangulation(manifold);
    }
}

TEST(Orient, Reorient)
{
    Triangulation *manifold = read_fixture("F1.tri");
    orient(manifold);
    peripheral_curves(manifold);
    fix_peripheral_orientations(manifold);
    Cusp *cusp = cusp_at(manifold, 0);
    // The values from here to the baseline are set by hand and no structure is solved. The real
    // and imaginary parts are nonzero, so each change of sign below is visible.
    cusp->l = 2.0;
    cusp->cusp_shape[complete] = {0.25, 3.0};
    cusp->cusp_shape[filled] = {-1.5, 0.5};
    cusp->holonomy[ultimate][M] = {1.0, 2.0};
    cusp->holonomy[ultimate][L] = {3.0, 4.0};
    cusp->holonomy[penultimate][M] = {-1.0, 0.5};
    cusp->holonomy[penultimate][L] = {0.25, -4.0};
    TriangulationBaseline baseline = take_baseline(manifold);
    std::string before = combinatorics(manifold);

    reorient(manifold);
    check_neighbors_and_gluings(manifold);
    EXPECT_EQ(even_gluings(manifold), 0);
    EXPECT_EQ(edge_orientations_not_right_handed(manifold), 0);
    EXPECT_EQ(left_handed_counts(manifold), 0);
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    EXPECT_EQ(first_homology(manifold), "Z");
    // The mirror image reverses intersection numbers, and the reversed
    // meridians turn them back.
    intersection_numbers_of_curves(manifold);
    EXPECT_EQ(cusp->intersection_number[L][M], 1);
    EXPECT_EQ(cusp->l, -2.0);
    // The shape goes to minus its conjugate: the mirror image conjugates it and the reversed
    // meridian negates it, so 0.25 + 3i becomes -0.25 + 3i.
    EXPECT_EQ(cusp->cusp_shape[complete].real, -0.25);
    EXPECT_EQ(cusp->cusp_shape[complete].imag, 3.0);
    EXPECT_EQ(cusp->cusp_shape[filled].real, 1.5);
    // The meridian's holonomy is conjugated and then negated, 1 + 2i to -1 + 2i. The longitude is
    // not turned, so its holonomy is only conjugated, 3 + 4i to 3 - 4i.
    EXPECT_EQ(cusp->holonomy[ultimate][M].real, -1.0);
    EXPECT_EQ(cusp->holonomy[ultimate][M].imag, 2.0);
    EXPECT_EQ(cusp->holonomy[ultimate][L].real, 3.0);
    EXPECT_EQ(cusp->holonomy[ultimate][L].imag, -4.0);
    EXPECT_EQ(cusp->holonomy[penultimate][M].real, 1.0);
    EXPECT_EQ(cusp->holonomy[penultimate][L].imag, 4.0);

    // A second call has to undo the first one, both in the labelling and in the hand-set value.
    reorient(manifold);
    EXPECT_EQ(combinatorics(manifold), before);
    EXPECT_EQ(cusp->l, 2.0);
    free_triangulation(manifold);
}

TEST(Orient, ReorientChernSimonsBookkeeping)
{
    Triangulation *manifold = read_fixture("F1.tri");
    orient(manifold);
    // Unknown: the stored values are left alone.
    manifold->CS_value[ultimate] = 0.3;
    manifold->CS_value[penultimate] = 0.2;
    reorient(manifold);
    EXPECT_EQ(manifold->CS_value_is_known, FALSE);
    EXPECT_EQ(manifold->CS_value[ultimate], 0.3);
    EXPECT_EQ(manifold->CS_value[penultimate], 0.2);

    // Known: negated; the fudge cannot be recomputed without a computed
    // value, so it becomes unknown.
    manifold->CS_value_is_known = TRUE;
    manifold->CS_value[ultimate] = 0.125;
    manifold->CS_value[penultimate] = 0.0625;
    manifold->CS_fudge_is_known = TRUE;
    // Nonzero on purpose, so that the reset to 0 checked below cannot pass by accident.
    manifold->CS_fudge[ultimate] = 0.5;
    manifold->CS_fudge[penultimate] = 0.5;
    reorient(manifold);
    EXPECT_EQ(manifold->CS_value_is_known, TRUE);
    EXPECT_EQ(manifold->CS_value[ultimate], -0.125);
    EXPECT_EQ(manifold->CS_value[penultimate], -0.0625);
    EXPECT_EQ(manifold->CS_fudge_is_known, FALSE);
    EXPECT_EQ(manifold->CS_fudge[ultimate], 0.0);
    free_triangulation(manifold);
}

namespace {
// One manifold with the outcome expected under each of the two sets of forms. An outcome is either
// the text printed by orientability_after_orient or the whole fatal line.
struct FormsCase {
    const char *name;
    std::function<Triangulation *()> build;
    // What orient leaves, or the fatal line.
    std::string shared, dedup;
};

std::string orientability_after_orient(Triangulation *manifold)
{
    orient(manifold);
    // Indexed by the orientability value itself, so the order of the names must follow the order
    // of that enumeration.
    const char *names[] = {"oriented_orbifold", "oriented", "nonorientable_orbifold", "nonorientable",
                           "orientability_unknown"};
    std::string text = names[manifold->orientability];
    // The two tallies differ in kind: left counts the nonzero entries, while right adds up the
    // values. Only the meridian's counts are looked at.
    int left = 0, right = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            for (int f = 0; f < 4; f++) {
                left += tet->curve[M][left_handed][v][f] != 0;
                right += tet->curve[M][right_handed][v][f];
            }
    return text + ", left-handed counts " + std::to_string(left) + ", right-handed sum " + std::to_string(right);
}

// Applies the change after reading and before orient runs. No curves are traced, so the counts are
// zero unless the change sets some.
Triangulation *figure_eight_with(const std::function<void(Triangulation *)> &change)
{
    Triangulation *manifold = read_fixture("F1.tri");
    change(manifold);
    return manifold;
}
}  // namespace

TEST(Orient, DedupForms)
{
    // Serves both as the marker in the table for a case that must fail and as the exact text
    // expected on standard error.
    const std::string fatal = fatal_line("orient", "orient");
    const FormsCase cases[] = {
        {"Chern-Simons value known",
         [] { return figure_eight_with([](Triangulation *m) { m->CS_value_is_known = TRUE; }); },
         "oriented, left-handed counts 0, right-handed sum 0", fatal},
        {"Chern-Simons fudge known",
         [] { return figure_eight_with([](Triangulation *m) { m->CS_fudge_is_known = TRUE; }); },
         "oriented, left-handed counts 0, right-handed sum 0", fatal},
        {"Chern-Simons known, nonorientable",
         [] {
             Triangulation *manifold = new_gieseking();
             manifold->CS_value_is_known = TRUE;
             return manifold;
         },
         "nonorientable, left-handed counts 0, right-handed sum 0", fatal},
        {"orbifold cusp",
         [] { return figure_eight_with([](Triangulation *m) { cusp_at(m, 0)->topology = orbifold_cusp_1; }); },
         "oriented, left-handed counts 0, right-handed sum 0",
         "oriented_orbifold, left-handed counts 0, right-handed sum 0"},
        {"orbifold cusp, nonorientable",
         [] {
             Triangulation *manifold = new_gieseking();
             cusp_at(manifold, 0)->topology = orbifold_cusp_2;
             return manifold;
         },
         "nonorientable, left-handed counts 0, right-handed sum 0",
         "nonorientable_orbifold, left-handed counts 0, right-handed sum 0"},
        {"orbifold cusp at a finite vertex",
         [] {
             // Also marking the cusp finite cancels the effect of the orbifold topology: the dedup
             // forms report plain "oriented" here, but "oriented_orbifold" in the case without it.
             return figure_eight_with([](Triangulation *m) {
                 cusp_at(m, 0)->topology = orbifold_cusp_3;
                 cusp_at(m, 0)->is_finite = TRUE;
             });
         },
         "oriented, left-handed counts 0, right-handed sum 0", "oriented, left-handed counts 0, right-handed sum 0"},
        {"left-handed count",
         [] {
             return figure_eight_with([](Triangulation *m) {
                 // orient has to add this count to the one already on the right-handed sheet, not
                 // overwrite it: 4 + 1 = 5, with nothing left on the left-handed sheet.
                 tet_at(m, 0)->curve[M][left_handed][2][3] = 4;
                 tet_at(m, 0)->curve[M][right_handed][2][3] = 1;
             });
         },
         "oriented, left-handed counts 0, right-handed sum 5", "oriented, left-handed counts 0, right-handed sum 5"},
    };
    for (const FormsCase &c : cases) {
        SCOPED_TRACE(c.name);
        const KernelForms *forms[] = {&shared_forms, &dedup_forms};
        for (const KernelForms *f : forms) {
            // Run in a child process because a fatal error ends the process with status 1.
            // Building the manifold inside it also gives each set of forms a fresh copy.
            ChildResult child = run_in_child([&c, f] {
                FormsScope scope(f);
                std::printf("%s", orientability_after_orient(c.build()).c_str());
            });
            const std::string &expected = f == &shared_forms ? c.shared : c.dedup;
            if (expected == fatal) {
                EXPECT_EQ(child.exit_status, 1) << f->program;
                EXPECT_EQ(child.err, fatal) << f->program;
            } else {
                // The child's error output is added to the message, so an unexpected fatal line
                // can be read from the failed test.
                EXPECT_EQ(child.exit_status, 0) << f->program << child.err;
                EXPECT_EQ(child.out, expected) << f->program;
            }
        }
    }
}
