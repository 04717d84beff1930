#include "cusp_fixtures.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <utility>

#include <gtest/gtest.h>

#include "cusps.h"
#include "edge_classes.h"
#include "hand_built.h"
#include "lists.h"
#include "intersection_numbers.h"
#include "my_identify_solution_type.h"
#include "test_support.h"
#include "triangulations.h"

Triangulation *new_gieseking()
{
    const char *images[4] = {"1203", "2013", "0231", "0312"};
    Triangulation *manifold = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(manifold, 0);
    for (int f = 0; f < 4; f++) {
        tet->neighbor[f] = tet;
        tet->gluing[f] = permutation_of(images[f]);
    }
    create_edge_classes(manifold);
    orient_edge_classes(manifold);
    create_cusps(manifold);
    count_cusps(manifold);
    identify_cusps(manifold);
    return manifold;
}

namespace {

// A face pairing seen from one side: +1 when (tet, face) is the side the
// generator starts from, -1 from the other side.
struct FacePairing {
    int generator;
    int sign;
};

// The diagonal of the Smith normal form of an integer matrix.
std::vector<long long> smith_diagonal(std::vector<std::vector<long long>> a)
{
    std::vector<long long> diagonal;
    size_t rows = a.size(), cols = rows == 0 ? 0 : a[0].size();
    for (size_t k = 0; k < rows && k < cols; k++) {
        for (;;) {
            // The smallest nonzero entry of the remaining block as pivot.
            size_t pr = rows, pc = cols;
            for (size_t i = k; i < rows; i++)
                for (size_t j = k; j < cols; j++)
                    if (a[i][j] != 0 && (pr == rows || std::llabs(a[i][j]) < std::llabs(a[pr][pc]))) {
                        pr = i;
                        pc = j;
                    }
            if (pr == rows)
                return diagonal;
            std::swap(a[k], a[pr]);
            for (size_t i = 0; i < rows; i++)
                std::swap(a[i][k], a[i][pc]);
            bool clean = true;
            for (size_t i = k + 1; i < rows; i++) {
                long long q = a[i][k] / a[k][k];
                for (size_t j = k; j < cols; j++)
                    a[i][j] -= q * a[k][j];
                clean = clean && a[i][k] == 0;
            }
            for (size_t j = k + 1; j < cols; j++) {
                long long q = a[k][j] / a[k][k];
                for (size_t i = k; i < rows; i++)
                    a[i][j] -= q * a[i][k];
                clean = clean && a[k][j] == 0;
            }
            if (clean)
                break;
        }
        diagonal.push_back(std::llabs(a[k][k]));
    }
    return diagonal;
}
}  // namespace

std::string first_homology(Triangulation *manifold)
{
    std::map<const Tetrahedron *, int> index;
    std::vector<Tetrahedron *> tets;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        index[tet] = static_cast<int>(tets.size());
        tets.push_back(tet);
    }

    // One generator per face pairing, read from the side that comes first.
    std::map<std::pair<int, int>, FacePairing> pairing;
    int num_generators = 0;
    for (Tetrahedron *tet : tets)
        for (int f = 0; f < 4; f++) {
            std::pair<int, int> here{index[tet], f};
            std::pair<int, int> there{index[tet->neighbor[f]], evaluate_permutation(tet->gluing[f], f)};
            if (here == there)
                ADD_FAILURE() << "a face glued to itself";
            if (pairing.count(here) == 0) {
                pairing[here] = {num_generators, 1};
                pairing[there] = {num_generators, -1};
                num_generators++;
            }
        }

    // The pairings of a spanning tree of the dual graph are trivial.
    std::vector<bool> in_tree(static_cast<size_t>(num_generators), false);
    std::vector<bool> reached(tets.size(), false);
    std::vector<int> queue{0};
    reached[0] = true;
    for (size_t q = 0; q < queue.size(); q++)
        for (int f = 0; f < 4; f++) {
            Tetrahedron *tet = tets[static_cast<size_t>(queue[q])];
            int n = index[tet->neighbor[f]];
            if (!reached[static_cast<size_t>(n)]) {
                reached[static_cast<size_t>(n)] = true;
                in_tree[static_cast<size_t>(pairing[{queue[q], f}].generator)] = true;
                queue.push_back(n);
            }
        }

    // One relation per edge class: the faces crossed going once round it.
    std::vector<std::vector<long long>> relations;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        std::vector<long long> relation(static_cast<size_t>(num_generators), 0);
        PositionedTet ptet;
        set_left_edge(edge, &ptet);
        for (int step = 0; step < edge->order; step++) {
            FacePairing crossing = pairing[{index[ptet.tet], ptet.left_face}];
            relation[static_cast<size_t>(crossing.generator)] += crossing.sign;
            veer_left(&ptet);
        }
        std::vector<long long> kept;
        for (int g = 0; g < num_generators; g++)
            if (!in_tree[static_cast<size_t>(g)])
                kept.push_back(relation[static_cast<size_t>(g)]);
        relations.push_back(kept);
    }

    size_t free_generators = static_cast<size_t>(num_generators) - (tets.size() - 1);
    std::vector<long long> diagonal = smith_diagonal(relations);
    // Invariant factors: each divides the next.
    for (size_t i = 0; i < diagonal.size(); i++)
        for (size_t j = i + 1; j < diagonal.size(); j++) {
            long long g = std::gcd(diagonal[i], diagonal[j]);
            long long l = diagonal[i] / g * diagonal[j];
            diagonal[i] = g;
            diagonal[j] = l;
        }
    size_t rank = free_generators - diagonal.size();
    std::string text = rank == 0 ? "0" : rank == 1 ? "Z" : "Z^" + std::to_string(rank);
    for (long long d : diagonal)
        if (d > 1)
            text += " + Z/" + std::to_string(d);
    return text;
}

int regular_turning(Triangulation *manifold, Cusp *cusp, PeripheralCurve c)
{
    int turning = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++) {
            if (tet->cusp[v] != cusp)
                continue;
            for (int side = 0; side < 4; side++) {
                if (side == v)
                    continue;
                int next_side = remaining_face[v][side];
                for (int h = 0; h < 2; h++) {
                    int a = tet->curve[c][h][v][side], b = tet->curve[c][h][v][next_side];
                    int flow = 0;
                    if ((a >= 0) != (b >= 0))
                        flow = a >= 0 ? std::min(a, -b) : -std::min(-a, b);
                    turning += h == right_handed ? flow : -flow;
                }
            }
        }
    return turning;
}

void intersection_numbers_of_curves(Triangulation *manifold)
{
    copy_curves_to_scratch(manifold, 0, FALSE);
    copy_curves_to_scratch(manifold, 1, FALSE);
    compute_intersection_numbers(manifold);
}

std::vector<int> curve_counts(Triangulation *manifold)
{
    std::vector<int> counts;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        const int *first = &tet->curve[0][0][0][0];
        counts.insert(counts.end(), first, first + 64);
    }
    return counts;
}

int nonzero_counts(Triangulation *manifold, const std::function<bool(int c, int h, int v, int f)> &which)
{
    int n = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int c = 0; c < 2; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        n += which(c, h, v, f) && tet->curve[c][h][v][f] != 0;
    return n;
}

int diagonal_counts(Triangulation *manifold)
{
    return nonzero_counts(manifold, [](int, int, int v, int f) { return v == f; });
}

int left_handed_counts(Triangulation *manifold)
{
    return nonzero_counts(manifold, [](int, int h, int, int) { return h == left_handed; });
}

std::string fatal_line(const char *function, const char *file)
{
    return std::string("A fatal error has occurred in the function ") + function + "() in the file " + file + ".\n";
}

void expect_fatal_errors(const std::vector<FatalCase> &cases)
{
    for (const FatalCase &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult child = run_in_child(c.body);
        EXPECT_EQ(child.exit_status, 1);
        EXPECT_EQ(child.err, fatal_line(c.function, c.file));
    }
}
