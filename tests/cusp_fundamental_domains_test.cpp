// Fundamental domains of the cusps: on the figure-eight knot complement,
// its sister, the orbifold with singular edges on the figure-eight's
// gluings and the Gieseking manifold, as read, with mixed orientations and
// grown by 2-3 moves, every side's mate lies across its face with the
// inverse word and the opposite index; the figure-eight's side words span
// its first homology; links that are spheres and finite vertices get no
// domain; the lists are released exactly; and the refusals.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cusp_fixtures.h"
#include "homology.h"
#include "lists.h"
#include "move_helpers.h"
#include "shape_support.h"
#include "test_support.h"
#include "kernel.h"
#include "choose_generators.h"
#include "cusp_fundamental_domains.h"
#include "simplify_triangulation.h"
#include "triangulations.h"

namespace {

// The sides of a cusp's domain in list order from the anchor, the walk
// bounded by the number of triangle sides there are.
std::vector<FundamentalEdge *> sides_of(Triangulation *manifold, Cusp *cusp)
{
    std::vector<FundamentalEdge *> sides;
    FundamentalEdge *side = cusp->fundamental_domain;
    if (side == nullptr)
        return sides;
    do {
        sides.push_back(side);
        side = side->next;
    } while (side != cusp->fundamental_domain && static_cast<int>(sides.size()) <= 12 * manifold->num_tetrahedra);
    return sides;
}

std::vector<int> word_of(const FundamentalEdge *side)
{
    return std::vector<int>(side->inclusion_map, side->inclusion_map + side->inclusion_length);
}

std::vector<int> inverse_of(std::vector<int> word)
{
    std::vector<int> inverse;
    for (auto letter = word.rbegin(); letter != word.rend(); ++letter)
        inverse.push_back(-*letter);
    return inverse;
}

// Everything that must hold of one cusp's domain.
void expect_sound_domain(Triangulation *manifold, Cusp *cusp)
{
    std::vector<FundamentalEdge *> sides = sides_of(manifold, cusp);
    ASSERT_FALSE(sides.empty());
    ASSERT_EQ(sides.size() % 2, 0u);
    EXPECT_EQ(cusp->num_generators, static_cast<int>(sides.size()) / 2);
    EXPECT_GE(cusp->num_generators, 2);
    for (size_t k = 0; k < sides.size(); k++) {
        FundamentalEdge *p = sides[k];
        EXPECT_EQ(p->next->prev, p);
        EXPECT_EQ(p->tet->cusp[p->vertex], cusp);
        EXPECT_NE(p->vertex, p->face);
        FundamentalEdge *q = p->mate;
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->mate, p);
        Permutation g = p->tet->gluing[p->face];
        EXPECT_EQ(q->tet, p->tet->neighbor[p->face]);
        EXPECT_EQ(q->vertex, evaluate_permutation(g, p->vertex));
        EXPECT_EQ(q->face, evaluate_permutation(g, p->face));
        EXPECT_NE(p->index, 0);
        EXPECT_EQ(q->index, -p->index);
        EXPECT_EQ(p->simplified_generator, nullptr);
        ASSERT_NE(p->inclusion_map, nullptr);
        EXPECT_EQ(p->inclusion_map[p->inclusion_length], 0);
        for (int letter : word_of(p)) {
            EXPECT_NE(letter, 0);
            EXPECT_LE(std::abs(letter), manifold->num_generators);
        }
        EXPECT_EQ(q->inclusion_length, p->inclusion_length);
        EXPECT_EQ(word_of(q), inverse_of(word_of(p)));
    }
}

struct Fixture {
    const char *name;
    Triangulation *(*build)();
};

const Fixture fixtures[] = {
    {"figure-eight", [] { return read_fixture("F1.tri"); }},
    {"sister", [] { return read_fixture("two_regular_ideal.tri"); }},
    {"figure-eight with singular edges", [] { return read_fixture("F1L.tri"); }},
    {"Gieseking", new_gieseking},
};

// Each fixture as built, with mixed orientations, and grown by 2-3 moves.
void for_each_variant(const std::function<void(const std::string &, Triangulation *)> &body)
{
    for (const Fixture &fixture : fixtures)
        for (unsigned seed = 0; seed <= 4; seed++) {
            Triangulation *manifold = fixture.build();
            if (seed % 2 == 1)
                mix_orientations(manifold);
            if (seed > 0)
                grow_by_two_to_three(manifold, 3 * static_cast<int>(seed), seed);
            body(std::string(fixture.name) + " variant " + std::to_string(seed), manifold);
            free_triangulation(manifold);
        }
}

}  // namespace

TEST(CuspFundamentalDomains, SidesPairUpWithInverseWords)
{
    for_each_variant([](const std::string &name, Triangulation *manifold) {
        SCOPED_TRACE(name);
        choose_generators(manifold, FALSE, FALSE);
        int allocations = malloc_calls();
        cusp_fundamental_domains(manifold);
        int sides = 0;
        for (Cusp *cusp : all_cusps(manifold)) {
            expect_sound_domain(manifold, cusp);
            sides += static_cast<int>(sides_of(manifold, cusp).size());
        }
        // The sides and their words are all that stays allocated.
        EXPECT_EQ(malloc_calls(), allocations + 2 * sides);
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            EXPECT_EQ(tet->extra, nullptr);
    });
}

// The figure-eight knot complement's first homology Z is generated by its
// meridian, which lies on the cusp: the abelianized side words span H1.
TEST(CuspFundamentalDomains, FigureEightWordsSpanTheFirstHomology)
{
    for (unsigned seed = 0; seed <= 6; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Triangulation *manifold = read_fixture("F1.tri");
        if (seed > 0)
            grow_by_two_to_three(manifold, 2 * static_cast<int>(seed), seed);
        choose_generators(manifold, FALSE, FALSE);
        cusp_fundamental_domains(manifold);
        AbelianPresentation presentation = marks_presentation(manifold);
        ASSERT_EQ(group_text(presentation), "Z");
        for (FundamentalEdge *side : sides_of(manifold, cusp_at(manifold, 0)))
            presentation.relations.push_back(
                abelianized_word(side->inclusion_map, side->inclusion_length, manifold->num_generators));
        EXPECT_EQ(group_text(presentation), "0");
        free_triangulation(manifold);
    }
}

// F2L's links are spheres, which would fold away to nothing: no domain.
// The finite vertex of a 1-4 move gets none either.
TEST(CuspFundamentalDomains, NoDomainForSphereLinksOrFiniteVertices)
{
    Triangulation *spheres = read_fixture("F2L.tri");
    choose_generators(spheres, FALSE, FALSE);
    int allocations = malloc_calls();
    cusp_fundamental_domains(spheres);
    EXPECT_EQ(malloc_calls(), allocations);
    for (Cusp *cusp : all_cusps(spheres)) {
        EXPECT_EQ(cusp->fundamental_domain, nullptr);
        EXPECT_EQ(cusp->num_generators, 0);
    }
    free_triangulation(spheres);

    Triangulation *manifold = read_fixture("F1.tri");
    one_to_four(tet_at(manifold, 0), &manifold->num_tetrahedra, -1);
    choose_generators(manifold, FALSE, FALSE);
    cusp_fundamental_domains(manifold);
    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->is_finite) {
            EXPECT_EQ(cusp->fundamental_domain, nullptr);
            EXPECT_EQ(cusp->num_generators, 0);
        } else {
            expect_sound_domain(manifold, cusp);
        }
    }
    free_triangulation(manifold);
}

// A second call replaces the lists without releasing the old ones, which
// stay whole for the caller to release; released first, the call builds the
// same count again; and free_triangulation releases what is attached.
TEST(CuspFundamentalDomains, ReleaseAndBuildAgain)
{
    int allocations = malloc_calls();
    Triangulation *manifold = read_fixture("F1.tri");
    choose_generators(manifold, FALSE, FALSE);
    cusp_fundamental_domains(manifold);
    Cusp *cusp = cusp_at(manifold, 0);
    FundamentalEdge *old_domain = cusp->fundamental_domain;
    int old_count = cusp->num_generators;

    cusp_fundamental_domains(manifold);
    EXPECT_NE(cusp->fundamental_domain, old_domain);
    EXPECT_EQ(cusp->num_generators, old_count);
    free_cusp_fundamental_domain(old_domain);

    free_cusp_fundamental_domain(cusp->fundamental_domain);
    cusp->fundamental_domain = nullptr;
    cusp_fundamental_domains(manifold);
    EXPECT_EQ(cusp->num_generators, old_count);
    expect_sound_domain(manifold, cusp);
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), allocations);
}

TEST(CuspFundamentalDomains, Refusals)
{
    struct Case {
        const char *name;
        std::function<void(Triangulation *)> prepare;
        const char *function;
    };
    const Case cases[] = {
        {"no generator marks", [](Triangulation *) {}, "cusp_fundamental_domains"},
        {"a generator number out of range",
         [](Triangulation *m) {
             choose_generators(m, FALSE, FALSE);
             m->num_generators--;
         },
         "cusp_fundamental_domains"},
        {"a face left unassigned",
         [](Triangulation *m) {
             choose_generators(m, FALSE, FALSE);
             tet_at(m, 1)->generator_status[2] = generator_unassigned;
         },
         "cusp_fundamental_domains"},
        {"scratch data already attached",
         [](Triangulation *m) {
             choose_generators(m, FALSE, FALSE);
             tet_at(m, 1)->extra = my_malloc(1);
         },
         "attach_extra"},
        {"a cusp no vertex belongs to",
         [](Triangulation *m) {
             choose_generators(m, FALSE, FALSE);
             Cusp *extra = my_new<Cusp>(1);
             initialize_cusp(extra);
             insert_cusp_before(extra, &m->cusp_list_end);
         },
         "pick_base_tet"},
    };
    for (const Case &c : cases)
        expect_fatal_error(
            [&] {
                Triangulation *manifold = read_fixture("F1.tri");
                c.prepare(manifold);
                cusp_fundamental_domains(manifold);
            },
            c.function, "cusp_fundamental_domains");
}
