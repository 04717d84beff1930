#include "homology.h"

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

typedef std::vector<std::vector<long long>> Matrix;

// The invariant factors of an integer matrix (diagonal of its Smith form,
// zeros left out) and its rank.
std::vector<long long> invariant_factors(Matrix a, int *rank)
{
    const int rows = static_cast<int>(a.size());
    const int cols = rows == 0 ? 0 : static_cast<int>(a[0].size());
    std::vector<long long> factors;
    int t = 0;
    for (; t < rows && t < cols; t++) {
        // A pivot of least magnitude, moved to (t, t).
        int pr = -1, pc = -1;
        for (int i = t; i < rows; i++)
            for (int j = t; j < cols; j++)
                if (a[i][j] != 0 && (pr < 0 || std::llabs(a[i][j]) < std::llabs(a[pr][pc])))
                    pr = i, pc = j;
        if (pr < 0)
            break;
        std::swap(a[t], a[pr]);
        for (int i = 0; i < rows; i++)
            std::swap(a[i][t], a[i][pc]);
        for (;;) {
            bool clean = true;
            for (int i = t + 1; i < rows; i++) {
                long long q = a[i][t] / a[t][t];
                for (int j = t; j < cols; j++)
                    a[i][j] -= q * a[t][j];
                if (a[i][t] != 0) {
                    std::swap(a[t], a[i]);
                    clean = false;
                }
            }
            for (int j = t + 1; j < cols; j++) {
                long long q = a[t][j] / a[t][t];
                for (int i = t; i < rows; i++)
                    a[i][j] -= q * a[i][t];
                if (a[t][j] != 0) {
                    for (int i = 0; i < rows; i++)
                        std::swap(a[i][t], a[i][j]);
                    clean = false;
                }
            }
            if (!clean)
                continue;
            // The pivot must divide the rest; otherwise fold a row in.
            int bad_row = -1;
            for (int i = t + 1; i < rows && bad_row < 0; i++)
                for (int j = t + 1; j < cols; j++)
                    if (a[i][j] % a[t][t] != 0) {
                        bad_row = i;
                        break;
                    }
            if (bad_row < 0)
                break;
            for (int j = t; j < cols; j++)
                a[t][j] += a[bad_row][j];
        }
        factors.push_back(std::llabs(a[t][t]));
    }
    *rank = t;
    return factors;
}

}  // namespace

std::string first_homology(Triangulation *manifold)
{
    std::map<Tetrahedron *, int> index;
    std::vector<Tetrahedron *> tets;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        index[tet] = static_cast<int>(tets.size());
        tets.push_back(tet);
    }
    // One generator per glued pair, oriented out of its lesser side.
    std::map<std::pair<int, int>, int> generator;
    std::map<std::pair<int, int>, int> sign;
    int num_generators = 0;
    for (Tetrahedron *tet : tets)
        for (int f = 0; f < 4; f++) {
            std::pair<int, int> here = {index[tet], f};
            std::pair<int, int> there = {index[tet->neighbor[f]], evaluate_permutation(tet->gluing[f], f)};
            if (here == there)
                ADD_FAILURE() << "a face glued to itself has no orientation here";
            if (generator.count(here))
                continue;
            generator[here] = generator[there] = num_generators++;
            sign[std::min(here, there)] = 1;
            sign[std::max(here, there)] = -1;
        }

    // A spanning tree of the dual graph: its generators are 0.
    std::vector<bool> in_tree(static_cast<size_t>(num_generators), false);
    std::vector<bool> reached(tets.size(), false);
    std::vector<int> queue = {0};
    reached[0] = true;
    for (size_t q = 0; q < queue.size(); q++)
        for (int f = 0; f < 4; f++) {
            int next = index[tets[static_cast<size_t>(queue[q])]->neighbor[f]];
            if (!reached[static_cast<size_t>(next)]) {
                reached[static_cast<size_t>(next)] = true;
                in_tree[static_cast<size_t>(generator[{queue[q], f}])] = true;
                queue.push_back(next);
            }
        }
    std::vector<int> column(static_cast<size_t>(num_generators), -1);
    int num_columns = 0;
    for (int g = 0; g < num_generators; g++)
        if (!in_tree[static_cast<size_t>(g)])
            column[static_cast<size_t>(g)] = num_columns++;

    Matrix relations;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        long long multiple = edge->is_singular ? static_cast<long long>(edge->singular_order) : 1;
        if (multiple == 0)
            continue;
        std::vector<long long> row(static_cast<size_t>(num_columns), 0);
        PositionedTet start, ptet;
        set_left_edge(edge, &start);
        ptet = start;
        int steps = 0;
        do {
            std::pair<int, int> crossed = {index[ptet.tet], ptet.left_face};
            int c = column[static_cast<size_t>(generator[crossed])];
            if (c >= 0)
                row[static_cast<size_t>(c)] += multiple * sign[crossed];
            veer_left(&ptet);
        } while (!same_positioned_tet(&ptet, &start) && ++steps <= 6 * static_cast<int>(tets.size()));
        relations.push_back(row);
    }

    int rank = 0;
    std::vector<long long> factors = relations.empty() ? std::vector<long long>() : invariant_factors(relations, &rank);
    std::sort(factors.begin(), factors.end());
    std::string text;
    for (long long d : factors)
        if (d > 1)
            text += (text.empty() ? "" : " + ") + std::string("Z/") + std::to_string(d);
    for (int k = rank; k < num_columns; k++)
        text += (text.empty() ? "" : " + ") + std::string("Z");
    return text.empty() ? "0" : text;
}
