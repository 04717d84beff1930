// Test-only helpers that change triangulations or the rand state for the
// move tests, and the walk over the sites of the exhaustive move tests.

#include "move_helpers.h"

#include "lists.h"
#include "test_support.h"
#include "kernel.h"
#include "simplify_triangulation.h"
#include "triangulations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

void rand_skip(int k)
{
    std::srand(1);
    for (int i = 0; i < k; i++)
        std::rand();
}

int count_rand_draws(const std::function<void()> &body, int limit)
{
    std::srand(1);
    body();
    int next = std::rand();
    std::srand(1);
    for (int k = 0; k <= limit; k++)
        if (std::rand() == next)
            return k;
    return -1;
}

int grow_by_two_to_three(Triangulation *manifold, int moves, unsigned seed)
{
    std::mt19937 generator(seed);
    int made = 0;
    for (int k = 0; k < moves; k++) {
        int index = static_cast<int>(generator() % static_cast<unsigned>(manifold->num_tetrahedra));
        FaceIndex face = static_cast<FaceIndex>(generator() % 4);
        Tetrahedron *tet = tet_at(manifold, index);
        if (two_to_three(tet, face, &manifold->num_tetrahedra, FALSE) == result_ok)
            made++;
    }
    return made;
}

void relabel_tetrahedron(Tetrahedron *tet, Permutation sigma)
{
    // As a gluing an odd permutation is the orientation-preserving one.
    const bool odd = parity[sigma] == orientation_preserving;
    const Permutation sigma_inverse = inverse_permutation[sigma];
    auto moved = [sigma](int x) { return evaluate_permutation(sigma, x); };
    auto moved_edge = [&moved](int e) {
        return edge_between_vertices[moved(one_vertex_at_edge[e])][moved(other_vertex_at_edge[e])];
    };
    Tetrahedron old = *tet;

    // The far sides first, while the old gluings still say where they are.
    for (int f = 0; f < 4; f++) {
        Tetrahedron *nbr = old.neighbor[f];
        if (nbr == tet)
            continue;
        int nf = evaluate_permutation(old.gluing[f], f);
        nbr->gluing[nf] = compose_permutations(sigma, nbr->gluing[nf]);
    }
    for (int f = 0; f < 4; f++) {
        int sf = moved(f);
        Permutation g = compose_permutations(old.gluing[f], sigma_inverse);
        if (old.neighbor[f] == tet)
            g = compose_permutations(sigma, g);
        tet->neighbor[sf] = old.neighbor[f];
        tet->gluing[sf] = g;
        tet->cusp[sf] = old.cusp[f];
    }
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++) {
            int e = edge_between_vertices[a][b];
            int se = edge_between_vertices[moved(a)][moved(b)];
            tet->edge_class[se] = old.edge_class[e];
            Orientation o = old.edge_orientation[e];
            tet->edge_orientation[se] = odd ? (o == right_handed ? left_handed : right_handed) : o;
        }
    std::set<EdgeClass *> represented;
    for (int e = 0; e < 6; e++)
        if (old.edge_class[e]->incident_tet == tet)
            represented.insert(old.edge_class[e]);
    for (EdgeClass *edge : represented) {
        edge->incident_edge_index = moved_edge(edge->incident_edge_index);
    }
    for (int c = 0; c < 2; c++)
        for (int h = 0; h < 2; h++)
            for (int v = 0; v < 4; v++)
                for (int f = 0; f < 4; f++)
                    tet->curve[c][odd ? 1 - h : h][moved(v)][moved(f)] = old.curve[c][h][v][f];

    // Shapes: each parameter moves with its edge; in the mirror image z
    // becomes 1 / conj(z), its logarithm's real part negated.
    for (int s = complete; s <= filled; s++) {
        if (tet->shape[s] == nullptr)
            continue;
        TetShape before = *tet->shape[s];
        for (int e = 0; e < 6; e++) {
            int se = moved_edge(e);
            for (int it = ultimate; it <= penultimate; it++) {
                ComplexWithLog z = before.cwl[it][edge3[e]];
                if (odd) {
                    z.log.real = -z.log.real;
                    z.rect = complex_div(One, Complex{z.rect.real, -z.rect.imag});
                }
                tet->shape[s]->cwl[it][edge3[se]] = z;
            }
        }
    }
}

void mix_orientations(Triangulation *manifold)
{
    std::vector<Tetrahedron *> tets = list_vector(all_tetrahedra(manifold));
    for (size_t k = 1; k < tets.size(); k += 2)
        relabel_tetrahedron(tets[k], 0xB4);
}

Triangulation *read_fixture_with_mixed_orientations(const std::string &file_name)
{
    Triangulation *manifold = read_fixture(file_name);
    mix_orientations(manifold);
    return manifold;
}

// Adds a loop of curve c round one end of an edge class, starting on sheet 0
// of the class's incident tetrahedron: in every tetrahedron edge of the class
// it leaves the corner triangle at that end through one face of the edge and
// enters through the other, changing sheet across every gluing that reverses
// orientation. Such counts are consistent across every face, so the moves
// must keep them consistent.
void add_loop_round_edge_end(EdgeClass *edge, int end, int c, int sign)
{
    Tetrahedron *tet = edge->incident_tet;
    int e = edge->incident_edge_index;
    int v = end == 0 ? one_vertex_at_edge[e] : other_vertex_at_edge[e];
    int a = one_face_at_edge[e], b = other_face_at_edge[e];
    int h = 0;
    for (int step = 0; step < edge->order; step++) {
        tet->curve[c][h][v][a] += sign;
        tet->curve[c][h][v][b] -= sign;
        Permutation g = tet->gluing[a];
        if (parity[g] == orientation_reversing)
            h = 1 - h;
        tet = tet->neighbor[a];
        int a1 = evaluate_permutation(g, b), b1 = evaluate_permutation(g, a);
        a = a1;
        b = b1;
        v = evaluate_permutation(g, v);
    }
}

void add_loops_round_every_edge(Triangulation *manifold)
{
    int sign = 1;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        add_loop_round_edge_end(edge, 0, M, sign);
        add_loop_round_edge_end(edge, 1, L, 2 * sign);
        sign = -sign;
    }
}

void apply_two_to_three_moves(Triangulation *manifold, const std::vector<std::pair<int, int>> &moves,
                              const TriangulationBaseline &baseline)
{
    for (auto [k, f] : moves) {
        ASSERT_EQ(two_to_three(get_tet(manifold, k), static_cast<FaceIndex>(f), &manifold->num_tetrahedra, FALSE),
                  result_ok);
        ASSERT_EQ(invariant_faults(manifold, baseline), "");
    }
}

void mix_and_add_loops(MoveSite &site)
{
    if (site.mixed)
        mix_orientations(site.manifold);
    add_loops_round_every_edge(site.manifold);
}

namespace {

Triangulation *read_maybe_mixed(const std::string &fixture, bool mixed)
{
    return mixed ? read_fixture_with_mixed_orientations(fixture) : read_fixture(fixture);
}

// A site on a fresh copy of the fixture (relabelled when read_mixed), with
// the baseline of the copy as read.
MoveSite fresh_site(const char *fixture, bool mixed, bool read_mixed)
{
    MoveSite site;
    site.fixture = fixture;
    site.mixed = mixed;
    site.manifold = read_maybe_mixed(fixture, read_mixed);
    site.baseline = take_baseline(site.manifold);
    return site;
}

// Runs body on the site's triangulation, then frees it: what the site read,
// and everything the moves made, must then be released.
void run_site(MoveSite &site, int allocations, const std::function<void(MoveSite &)> &body)
{
    body(site);
    free_triangulation(site.manifold);
    site.manifold = nullptr;
    EXPECT_EQ(malloc_calls(), allocations) << "blocks left after the site";
}

}  // namespace

Triangulation *read_site_fixture(const MoveSite &site) { return read_maybe_mixed(site.fixture, site.mixed); }

void for_each_move_site(std::initializer_list<const char *> fixtures, const std::function<void(MoveSite &)> &body)
{
    for (bool mixed : {false, true})
        for (const char *fixture : fixtures) {
            Triangulation *probe = read_fixture(fixture);
            int n = probe->num_tetrahedra;
            free_triangulation(probe);
            for (int k = 0; k < n; k++)
                for (int f = 0; f < 4; f++) {
                    SCOPED_TRACE(std::string(fixture) + (mixed ? " mixed" : "") + " tet " + std::to_string(k) +
                                 " face " + std::to_string(f));
                    int allocations = malloc_calls();
                    MoveSite site = fresh_site(fixture, mixed, mixed);
                    site.tet = k;
                    site.face = f;
                    run_site(site, allocations, body);
                }
        }
}

void for_each_move_site(const GrowthPlan &plan, const std::function<void(MoveSite &)> &body)
{
    for (bool mixed : {false, true})
        for (unsigned seed = 1; seed <= plan.last_seed; seed++) {
            const char *fixture = seed % 2 ? plan.fixture_for_odd_seeds : plan.fixture_for_even_seeds;
            for (int position = 0;; position++) {
                int allocations = malloc_calls();
                MoveSite site = fresh_site(fixture, mixed, mixed && plan.mixed_when_read);
                site.seed = seed;
                site.position = position;
                if (plan.before_growth != nullptr)
                    plan.before_growth(site.manifold);
                grow_by_two_to_three(site.manifold, plan.base_moves + static_cast<int>(seed % plan.moves_modulus),
                                     seed);
                site.edge = edge_class_at(site.manifold, position);
                if (site.edge == nullptr) {
                    free_triangulation(site.manifold);
                    EXPECT_EQ(malloc_calls(), allocations);
                    break;
                }
                SCOPED_TRACE(std::string(fixture) + (mixed ? " mixed" : "") + " seed " + std::to_string(seed) +
                             " class " + std::to_string(position));
                run_site(site, allocations, body);
            }
        }
}
