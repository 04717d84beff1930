// dedup's build against the shared one: its reader leaves the cusps without
// cone points, and its moves retriangulate exactly as the shared moves do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dedup_forms.h"
#include "lists.h"
#include "kernel.h"
#include "cusps.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "test_support.h"

namespace {

const std::string singular_figure_eight =
    "% ulk\nfigure-eight, one edge singular\n"
    " 1 1 3.000 1vu 2wv 1wx 2vx 1xv 2uw\n"
    " 2 0 1.000 1wu 2wx 1ux 2xu 1vw 2uv\n";

std::string fixture(const std::string &name) { return file_contents(test_data_path("dedup/" + name)); }

// The combinatorics of a triangulation in list order: tetrahedra with their
// neighbours (by position), gluings and edge classes (by position), then the
// edge classes with their valence and singular data.
std::vector<double> combinatorics(Triangulation *m)
{
    std::vector<double> out;
    out.push_back(m->num_tetrahedra);
    for (Tetrahedron *t : all_tetrahedra(m)) {
        for (int f = 0; f < 4; f++) {
            out.push_back(list_position(m, t->neighbor[f]));
            out.push_back(t->gluing[f]);
        }
        for (int e = 0; e < 6; e++)
            out.push_back(list_position(m, t->edge_class[e]));
    }
    for (EdgeClass *e : all_edge_classes(m)) {
        out.push_back(e->order);
        out.push_back(e->is_singular);
        out.push_back(e->singular_index);
        out.push_back(e->singular_order);
        out.push_back(list_position(m, e->incident_tet));
        out.push_back(e->incident_edge_index);
    }
    return out;
}

// Reads text under the given forms, then from the given seed randomizes it
// three times; returns the combinatorics after each and the next draw.
std::vector<std::vector<double>> randomized(const KernelForms *forms, const std::string &text, unsigned seed)
{
    FormsScope scope(forms);
    Triangulation *m = read_triangulation_text(text);
    EXPECT_NE(m, nullptr);
    std::vector<std::vector<double>> runs;
    if (m == nullptr)
        return runs;
    std::srand(seed);
    for (int round = 0; round < 3; round++) {
        randomize_triangulation(m);
        runs.push_back(combinatorics(m));
    }
    runs.push_back({static_cast<double>(std::rand())});
    free_triangulation(m);
    return runs;
}

}  // namespace

TEST(DedupForms, RandomizationMatchesTheSharedForm)
{
    const std::string texts[] = {fixture("figure_eight.tri"), fixture("sister.tri"), singular_figure_eight,
                                 fixture("A_cover.tri")};
    for (const std::string &text : texts) {
        Triangulation *m = read_triangulation_text(text);
        ASSERT_NE(m, nullptr);
        std::vector<double> as_read = combinatorics(m);
        free_triangulation(m);
        bool changed = false;
        for (unsigned seed : {1u, 2u, 17u, 12345u}) {
            std::vector<std::vector<double>> shared = randomized(&shared_forms, text, seed);
            std::vector<std::vector<double>> dedup = randomized(&dedup_forms, text, seed);
            ASSERT_EQ(shared.size(), 4u);
            EXPECT_EQ(dedup, shared) << "seed " << seed << " on\n" << text;
            for (int round = 0; round < 3; round++)
                changed = changed || shared[round] != as_read;
        }
        // Otherwise the two forms would agree trivially.
        EXPECT_TRUE(changed) << "randomization never changed\n" << text;
    }
}

TEST(DedupForms, RandomizationKeepsTheSingularEdge)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m = read_triangulation_text(singular_figure_eight);
    ASSERT_NE(m, nullptr);
    std::srand(7);
    for (int round = 0; round < 5; round++) {
        randomize_triangulation(m);
        int singular = 0;
        for (EdgeClass *e : all_edge_classes(m))
            if (e->is_singular) {
                singular++;
                EXPECT_EQ(e->singular_index, 0);
                EXPECT_EQ(e->singular_order, 3.0);
            }
        EXPECT_EQ(singular, 1);
    }
    free_triangulation(m);
}

TEST(DedupForms, ReaderLeavesCuspsWithoutConePoints)
{
    int before = malloc_calls();
    {
        FormsScope scope(&dedup_forms);
        Triangulation *m = read_triangulation_text(fixture("As3.tri"));
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->cusp_list_begin.next, &m->cusp_list_end);
        for (Cusp *c : all_cusps(m)) {
            EXPECT_EQ(c->num_cone_points, 0);
            EXPECT_EQ(c->cone_points, nullptr);
        }
        free_triangulation(m);
    }
    EXPECT_EQ(malloc_calls(), before);

    // The shared reader, on the same file, does give the singular edge's ends.
    Triangulation *m = read_triangulation_text(fixture("As3.tri"));
    ASSERT_NE(m, nullptr);
    int cone_points = 0;
    for (Cusp *c : all_cusps(m))
        cone_points += c->num_cone_points;
    EXPECT_EQ(cone_points, 2);
    free_triangulation(m);
    EXPECT_EQ(malloc_calls(), before);
}

// dedup's Euler characteristics refuse an odd doubled count, which a
// consistent triangulation never gives: the values are the shared ones.
TEST(DedupForms, CuspEulerCharacteristicsAgreeOnConsistentTriangulations)
{
    for (const char *name : {"figure_eight.tri", "sister.tri", "A.tri", "As3.tri", "A_cover.tri", "two_A.tri"}) {
        std::vector<int> shared, dedup;
        for (const KernelForms *forms : {&shared_forms, &dedup_forms}) {
            FormsScope scope(forms);
            Triangulation *m = read_triangulation_text(fixture(name));
            ASSERT_NE(m, nullptr) << name;
            compute_cusp_Euler_characteristics(m);
            std::vector<int> &values = forms == &shared_forms ? shared : dedup;
            for (Cusp *c : all_cusps(m))
                values.push_back(c->euler_characteristic);
            free_triangulation(m);
        }
        EXPECT_EQ(dedup, shared) << name;
    }
    // The figure-eight knot complement has one torus cusp.
    FormsScope scope(&dedup_forms);
    Triangulation *m = read_triangulation_text(fixture("figure_eight.tri"));
    compute_cusp_Euler_characteristics(m);
    ASSERT_EQ(m->num_cusps, 1);
    EXPECT_EQ(cusp_at(m, 0)->euler_characteristic, 0);
    free_triangulation(m);
}
