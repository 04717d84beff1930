// The isometries between the canonical retriangulations of cusped
// manifolds. The figure-eight knot complement's group has order 8, four
// preserving and four reversing orientation; it is invertible and
// amphichiral, and an isometry of a knot complement takes the meridian to
// plus or minus itself and the longitude likewise, so each of diag(+-1, +-1)
// occurs twice, the reversing ones with determinant -1. Its cusp shape
// 2 sqrt(3) i is reduced, so after install_shortest_bases M is the meridian.
// The sister is not isometric to it. The Whitehead link complement has an
// isometry exchanging its cusps.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel.h"
#include "cusp_fixtures.h"
#include "dedup_forms.h"
#include "isometry_cusped.h"
#include "lists.h"
#include "move_helpers.h"
#include "octahedral_fixtures.h"
#include "shape_pipeline.h"
#include "test_support.h"
#include "triangulations.h"
#include "validator.h"

namespace {

struct IsometryCase {
    const char *name;
    const char *first;
    const char *second;  // nullptr: the first compared with itself, one record
    int isometries;
};

const IsometryCase isometry_cases[] = {
    {"figure-eight with itself", "dedup/figure_eight.tri", nullptr, 8},
    {"figure-eight with a copy", "dedup/figure_eight.tri", "dedup/figure_eight.tri", 8},
    {"figure-eight with its relabelled copy", "dedup/figure_eight.tri", "dedup/figure_eight_relabelled.tri", 8},
    {"figure-eight with the sister", "dedup/figure_eight.tri", "dedup/sister.tri", 0},
    {"sister with itself", "dedup/sister.tri", nullptr, 8},
    {"figure-eight with the Whitehead complement", "dedup/figure_eight.tri", "whitehead.tri", 0},
    {"Whitehead with itself", "whitehead.tri", nullptr, 8},
    {"Whitehead with its other split", "whitehead.tri", "whitehead_x.tri", 8},
};

int determinant(const MatrixInt22 m) { return m[0][0] * m[1][1] - m[0][1] * m[1][0]; }

// What the isometry computation must not change in its inputs.
struct InputState {
    std::string gluings;
    std::vector<int> curves;
    SolutionType type;
    std::vector<double> shapes;
};

InputState state_of(Triangulation *manifold)
{
    InputState state{gluing_fingerprint(manifold), curve_counts(manifold), manifold->solution_type[complete], {}};
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int k = 0; k < 3; k++)
            state.shapes.push_back(tet->shape[complete]->cwl[ultimate][k].rect.real);
    return state;
}

void expect_same_state(const InputState &a, const InputState &b)
{
    EXPECT_EQ(a.gluings, b.gluings);
    EXPECT_EQ(a.curves, b.curves);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.shapes, b.shapes);
}

void expect_same_isometry(const Isometry *a, const Isometry *b)
{
    ASSERT_EQ(a->num_tetrahedra, b->num_tetrahedra);
    ASSERT_EQ(a->num_cusps, b->num_cusps);
    for (int i = 0; i < a->num_tetrahedra; i++) {
        EXPECT_EQ(a->tet_image[i], b->tet_image[i]);
        EXPECT_EQ(a->tet_map[i], b->tet_map[i]);
    }
    for (int k = 0; k < a->num_cusps; k++) {
        EXPECT_EQ(a->cusp_image[k], b->cusp_image[k]);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                EXPECT_EQ(a->cusp_map[k][i][j], b->cusp_map[k][i][j]);
    }
    EXPECT_EQ(a->extends_to_link, b->extends_to_link);
}

}  // namespace

TEST(CuspedIsometries, TableOfPairs)
{
    for (const IsometryCase &c : isometry_cases) {
        SCOPED_TRACE(c.name);
        int allocations = malloc_calls();
        Triangulation *manifold0 = solved_fixture(c.first);
        Triangulation *manifold1 = c.second != nullptr ? solved_fixture(c.second) : manifold0;
        InputState before0 = state_of(manifold0), before1 = state_of(manifold1);

        IsometryList *isometries = nullptr, *links = nullptr;
        rand_skip(0);
        ASSERT_EQ(compute_cusped_isometries(manifold0, manifold1, &isometries, &links), result_ok);
        expect_same_state(state_of(manifold0), before0);
        expect_same_state(state_of(manifold1), before1);
        ASSERT_NE(isometries, nullptr);
        ASSERT_NE(links, nullptr);
        EXPECT_EQ(isometries->num_isometries, c.isometries);
        EXPECT_EQ(isometries->isometry == nullptr, c.isometries == 0);

        // Every isometry here takes meridians to meridians; the list of
        // links holds copies of them all, in the same order.
        ASSERT_EQ(links->num_isometries, isometries->num_isometries);
        EXPECT_EQ(links->isometry == nullptr, c.isometries == 0);
        for (int i = 0; i < isometries->num_isometries; i++) {
            EXPECT_NE(links->isometry[i], isometries->isometry[i]);
            EXPECT_NE(links->isometry[i]->tet_image, isometries->isometry[i]->tet_image);
            expect_same_isometry(links->isometry[i], isometries->isometry[i]);
            EXPECT_EQ(isometries->isometry[i]->extends_to_link, TRUE);
        }

        free_isometry_list(isometries);
        free_isometry_list(links);
        if (manifold1 != manifold0)
            free_triangulation(manifold1);
        free_triangulation(manifold0);
        EXPECT_EQ(malloc_calls(), allocations);
    }
}

TEST(CuspedIsometries, FigureEightSymmetryGroup)
{
    Triangulation *manifold = solved_fixture("dedup/figure_eight.tri");
    IsometryList *isometries = nullptr;
    ASSERT_EQ(compute_cusped_isometries(manifold, manifold, &isometries, nullptr), result_ok);
    ASSERT_EQ(isometries->num_isometries, 8);

    // The identity is found first, so it stands last.
    const Isometry *last = isometries->isometry[7];
    EXPECT_EQ(last->tet_image[0], 0);
    EXPECT_EQ(last->tet_image[1], 1);
    EXPECT_EQ(last->tet_map[0], identity_permutation);
    EXPECT_EQ(last->tet_map[1], identity_permutation);

    std::map<std::pair<int, int>, int> diagonals;
    int reversing = 0;
    for (int i = 0; i < 8; i++) {
        const Isometry *isometry = isometries->isometry[i];
        ASSERT_EQ(isometry->num_cusps, 1);
        EXPECT_EQ(isometry->cusp_image[0], 0);
        const MatrixInt22 &map = isometry->cusp_map[0];
        EXPECT_EQ(map[0][1], 0);
        EXPECT_EQ(map[1][0], 0);
        diagonals[{map[0][0], map[1][1]}]++;
        // Every tetrahedron's vertex map has one parity, that of the
        // isometry's action on orientation.
        bool odd = parity[isometry->tet_map[0]] == orientation_preserving;
        EXPECT_EQ(parity[isometry->tet_map[1]], parity[isometry->tet_map[0]]);
        EXPECT_EQ(determinant(map), odd ? -1 : 1);
        reversing += odd;
    }
    EXPECT_EQ(reversing, 4);
    const std::map<std::pair<int, int>, int> each_twice = {{{-1, -1}, 2}, {{-1, 1}, 2}, {{1, -1}, 2}, {{1, 1}, 2}};
    EXPECT_EQ(diagonals, each_twice);
    free_isometry_list(isometries);
    free_triangulation(manifold);
}

TEST(CuspedIsometries, WhiteheadCuspsAreExchanged)
{
    Triangulation *manifold = solved_fixture("whitehead.tri");
    IsometryList *isometries = nullptr;
    ASSERT_EQ(compute_cusped_isometries(manifold, manifold, &isometries, nullptr), result_ok);
    int exchanging = 0;
    for (int i = 0; i < isometries->num_isometries; i++) {
        const Isometry *isometry = isometries->isometry[i];
        ASSERT_EQ(isometry->num_cusps, 2);
        if (isometry->cusp_image[0] == 1 && isometry->cusp_image[1] == 0)
            exchanging++;
        else {
            EXPECT_EQ(isometry->cusp_image[0], 0);
            EXPECT_EQ(isometry->cusp_image[1], 1);
        }
    }
    // The exchanges are a coset of the isometries that fix both cusps.
    EXPECT_EQ(2 * exchanging, isometries->num_isometries);
    free_isometry_list(isometries);
    free_triangulation(manifold);
}

// The octahedron is the one cell of the canonical decomposition, so an
// isometry is a symmetry of the regular octahedron (48 of them) that carries
// the four face pairings to themselves. Of the 48 only the identity and one
// involution do, for either split's pairing: the group has order 2.
TEST(CuspedIsometries, OneCuspedOctahedralManifold)
{
    // Canonized to its coned octahedron, with a finite vertex; its two
    // splits are isometric, and with each other as with themselves.
    Triangulation *first = new_octahedral_Klein_manifold(TRUE);
    Triangulation *second = new_octahedral_Klein_manifold(FALSE);
    for (Triangulation *manifold : {first, second})
        solve_in_real_form(manifold);
    IsometryList *with_itself = nullptr, *with_other = nullptr;
    ASSERT_EQ(compute_cusped_isometries(first, first, &with_itself, nullptr), result_ok);
    ASSERT_EQ(compute_cusped_isometries(first, second, &with_other, nullptr), result_ok);
    EXPECT_EQ(with_itself->num_isometries, 2);
    EXPECT_EQ(with_other->num_isometries, 2);
    ASSERT_EQ(with_itself->isometry[0]->num_tetrahedra, 12);
    ASSERT_EQ(with_itself->isometry[0]->num_cusps, 1);
    free_isometry_list(with_itself);
    free_isometry_list(with_other);
    free_triangulation(first);
    free_triangulation(second);
}

TEST(CuspedIsometries, FailedCanonizationGivesNoLists)
{
    // This growth of the figure-eight solves to a degenerate structure.
    auto degenerate = [] { return grown_fixture("dedup/figure_eight.tri", 4, 5); };
    auto good = [] { return solved_fixture("dedup/figure_eight.tri"); };
    struct FailureCase {
        const char *name;
        std::function<Triangulation *()> first, second;
    };
    const FailureCase cases[] = {
        {"the first", degenerate, good}, {"the second", good, degenerate}, {"the same record", degenerate, nullptr}};
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        int allocations = malloc_calls();
        Triangulation *manifold0 = c.first();
        Triangulation *manifold1 = c.second ? c.second() : manifold0;
        IsometryList *isometries = reinterpret_cast<IsometryList *>(1), *links = isometries;
        EXPECT_EQ(compute_cusped_isometries(manifold0, manifold1, &isometries, &links), result_failed);
        EXPECT_EQ(isometries, nullptr);
        EXPECT_EQ(links, nullptr);
        isometries = reinterpret_cast<IsometryList *>(1);
        EXPECT_EQ(compute_cusped_isometries(manifold0, manifold1, &isometries, nullptr), result_failed);
        EXPECT_EQ(isometries, nullptr);
        if (manifold1 != manifold0)
            free_triangulation(manifold1);
        free_triangulation(manifold0);
        EXPECT_EQ(malloc_calls(), allocations);
    }
}

TEST(CuspedIsometries, DedupsForms)
{
    // dedup's copies share their source's cone-point arrays and its release
    // frees none: the forms stay in force from the reading to the release.
    FormsScope scope(&dedup_forms);
    for (const IsometryCase &c : isometry_cases) {
        SCOPED_TRACE(c.name);
        int allocations = malloc_calls();
        Triangulation *manifold0 = solved_fixture(c.first);
        Triangulation *manifold1 = c.second != nullptr ? solved_fixture(c.second) : manifold0;
        IsometryList *isometries = nullptr;
        rand_skip(0);
        ASSERT_EQ(compute_cusped_isometries(manifold0, manifold1, &isometries, nullptr), result_ok);
        EXPECT_EQ(isometries->num_isometries, c.isometries);
        free_isometry_list(isometries);
        if (manifold1 != manifold0)
            free_triangulation(manifold1);
        free_triangulation(manifold0);
        EXPECT_EQ(malloc_calls(), allocations);
    }
}

TEST(CuspedIsometries, FreeingNoListDoesNothing)
{
    int allocations = malloc_calls();
    free_isometry_list(nullptr);
    EXPECT_EQ(malloc_calls(), allocations);
}

TEST(CuspedIsometries, UnconnectedCopyIsFatal)
{
    // Two figure-eight knot complements in one triangulation: the search
    // from the first tetrahedron reaches only its own component.
    expect_fatal_errors({{"two components",
                          [] {
                              Triangulation *manifold = solved_text(
                                  "% ulk\ntwo figure-eight knot complements\n"
                                  "1 0 1.000 1vu 2wv 1wx 2vx 1xv 2uw\n 2 0 1.000 1wu 2wx 1ux 2xu 1vw 2uv\n"
                                   " 3 0 1.000 3vu 4wv 3wx 4vx 3xv 4uw\n 4 0 1.000 3wu 4wx 3ux 4xu 3vw 4uv\n",
                                  FALSE);
                              IsometryList *isometries;
                              compute_cusped_isometries(manifold, manifold, &isometries, nullptr);
                          },
                          "attempt_isometry", "isometry"}});
}
