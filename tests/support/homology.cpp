/*
 * Computes abelian groups from integer relations and writes them as text. A presentation comes
 * either from the face gluings or from the generator marks already on the tetrahedra; both get one
 * relation per edge class from the same walk round the edges. The relation matrix is then
 * diagonalized, its entries are turned into invariant factors, and the rank and torsion are read
 * off. Every relation row is as wide as the number of generators, so that number must be final
 * before the first row is made.
 */
#include "homology.h"

#include <cstdlib>
#include <map>
#include <numeric>
#include <utility>

namespace {

using Matrix = std::vector<std::vector<long long>>;

// The nonzero entries of a diagonal form of the first cols columns of a,
// reached by unimodular row and column operations: the least nonzero entry
// left becomes the pivot, and the rest of its row and column is reduced by
// remainders until it divides them all.
std::vector<long long> nonzero_diagonal(Matrix a, size_t cols)
{
    std::vector<long long> diagonal;
    size_t rows = a.size();
    size_t t = 0;
    while (t < rows && t < cols) {
        // A pivot_row equal to rows means that no nonzero entry has been found.
        size_t pivot_row = rows, pivot_col = cols;
        for (size_t i = t; i < rows; i++)
            for (size_t j = t; j < cols; j++)
                if (a[i][j] != 0 && (pivot_row == rows || std::llabs(a[i][j]) < std::llabs(a[pivot_row][pivot_col]))) {
                    pivot_row = i;
                    pivot_col = j;
                }
        if (pivot_row == rows)
            break;
        std::swap(a[t], a[pivot_row]);
        for (std::vector<long long> &row : a)
            std::swap(row[t], row[pivot_col]);

        bool divides_all = true;
        for (size_t i = t + 1; i < rows; i++) {
            // Division truncates, so what is left is smaller in absolute value than the pivot: 7
            // over a pivot of 3 leaves 1. A nonzero remainder keeps t in place, and the next round
            // finds a strictly smaller pivot, so the loop must end. The row (2, 3) becomes (2, 1),
            // then (1, 2) after the swap, then (1, 0).
            long long q = a[i][t] / a[t][t];
            for (size_t j = t; j < cols; j++)
                a[i][j] -= q * a[t][j];
            divides_all = divides_all && a[i][t] == 0;
        }
        for (size_t j = t + 1; j < cols; j++) {
            long long q = a[t][j] / a[t][t];
            for (size_t i = t; i < rows; i++)
                a[i][j] -= q * a[i][t];
            divides_all = divides_all && a[t][j] == 0;
        }
        if (divides_all) {
            // Entries need not divide one another here: a diagonal matrix with 2 and 3 comes out
            // as 2, 3.
            diagonal.push_back(std::llabs(a[t][t]));
            t++;
        }
    }
    return diagonal;
}

// A relation that sets one generator to 0.
std::vector<long long> unit_relation(int num_generators, int generator)
{
    std::vector<long long> relation(static_cast<size_t>(num_generators), 0);
    relation[static_cast<size_t>(generator)] = 1;
    return relation;
}

// Sums, round every edge class, crossing(tet, left face) over the walk's
// steps: one relation per class.
template <typename Crossing>
void add_edge_relations(Triangulation *manifold, AbelianPresentation *presentation, Crossing crossing)
{
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        std::vector<long long> relation(static_cast<size_t>(presentation->num_generators), 0);
        PositionedTet ptet;
        set_left_edge(edge, &ptet);
        for (int step = 0; step < edge->order; step++) {
            std::pair<int, int> c = crossing(ptet.tet, ptet.left_face);
            // A crossing of 0 must be skipped before its index is used, since with no generators
            // the row is empty and even index 0 is out of range.
            if (c.second != 0)
                relation[static_cast<size_t>(c.first)] += c.second;
            veer_left(&ptet);
        }
        presentation->relations.push_back(relation);
    }
}

}  // namespace

AbelianGroup abelian_group(const AbelianPresentation &presentation)
{
    std::vector<long long> diagonal =
        nonzero_diagonal(presentation.relations, static_cast<size_t>(presentation.num_generators));
    // Invariant factors: replacing a pair by its gcd and lcm keeps the group
    // and, done for every pair in order, makes each entry divide the next.
    for (size_t i = 0; i < diagonal.size(); i++)
        for (size_t j = i + 1; j < diagonal.size(); j++) {
            // The lcm needs the old diagonal[i], so it is stored before the gcd replaces that
            // entry; dividing first keeps the product small. The pair 4, 6 becomes 2, 12, and 2, 3
            // becomes 1, 6.
            long long g = std::gcd(diagonal[i], diagonal[j]);
            diagonal[j] = diagonal[i] / g * diagonal[j];
            diagonal[i] = g;
        }
    AbelianGroup group;
    // Each nonzero entry uses up one generator, and an entry of 1 leaves nothing behind. Three
    // generators with diagonal 1, 5 give rank 1 and torsion 5, written "Z + Z/5". With no
    // relations the rank is the number of generators.
    group.rank = presentation.num_generators - static_cast<int>(diagonal.size());
    for (long long d : diagonal)
        if (d != 1)
            group.torsion.push_back(d);
    return group;
}

std::string group_text(const AbelianGroup &group)
{
    std::string text;
    if (group.rank == 1)
        text = "Z";
    else if (group.rank > 1)
        text = "Z^" + std::to_string(group.rank);
    for (long long d : group.torsion)
        text += (text.empty() ? "Z/" : " + Z/") + std::to_string(d);
    return text.empty() ? "0" : text;
}

std::string group_text(const AbelianPresentation &presentation) { return group_text(abelian_group(presentation)); }

AbelianPresentation gluing_presentation(Triangulation *manifold)
{
    // (tet, face) -> (generator, +1 on the side met first, -1 on the other);
    // a face glued to itself gets a generator that a relation makes trivial.
    std::map<std::pair<Tetrahedron *, int>, std::pair<int, int>> pair_of;
    AbelianPresentation presentation;
    std::vector<int> trivial;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++) {
            // The far side of a pair was recorded with its first side, so each pair gets a single
            // generator.
            if (pair_of.count({tet, f}) != 0)
                continue;
            int g = presentation.num_generators++;
            std::pair<Tetrahedron *, int> far_side{tet->neighbor[f], evaluate_permutation(tet->gluing[f], f)};
            pair_of[{tet, f}] = {g, 1};
            // Recording the far side here would overwrite the +1 entry of the same face with -1.
            if (far_side == std::make_pair(tet, f))
                trivial.push_back(g);
            else
                pair_of[far_side] = {g, -1};
        }

    add_edge_relations(manifold, &presentation,
                       [&](Tetrahedron *tet, int f) { return pair_of.at({tet, f}); });

    // A breadth-first search from the first tetrahedron picks a spanning tree of face pairs.
    // Crossing a tree face only moves between tetrahedra, so its generator is set to 0; in a
    // connected triangulation of n tetrahedra that is n - 1 generators, and without these
    // relations the rank would be n - 1 too large.
    std::map<Tetrahedron *, bool> reached{{manifold->tet_list_begin.next, true}};
    std::vector<Tetrahedron *> queue{manifold->tet_list_begin.next};
    // The queue grows inside the loop, so it is read by index; a range loop would be left with
    // invalid iterators.
    for (size_t k = 0; k < queue.size(); k++)
        for (int f = 0; f < 4; f++) {
            Tetrahedron *nbr = queue[k]->neighbor[f];
            if (!reached[nbr]) {
                reached[nbr] = true;
                queue.push_back(nbr);
                trivial.push_back(pair_of.at({queue[k], f}).first);
            }
        }
    for (int g : trivial)
        presentation.relations.push_back(unit_relation(presentation.num_generators, g));
    return presentation;
}

std::string first_homology_of_gluings(Triangulation *manifold) { return group_text(gluing_presentation(manifold)); }

// The marks and num_generators must already be set. A face marked neither outgoing nor incoming
// contributes nothing, so no tree relations are added here.
AbelianPresentation marks_presentation(Triangulation *manifold)
{
    AbelianPresentation presentation;
    presentation.num_generators = manifold->num_generators;
    add_edge_relations(manifold, &presentation, [](Tetrahedron *tet, int f) {
        switch (tet->generator_status[f]) {
        case generator_outgoing:
            return std::make_pair(tet->generator_index[f], 1);
        case generator_incoming:
            return std::make_pair(tet->generator_index[f], -1);
        default:
            return std::make_pair(0, 0);
        }
    });
    return presentation;
}

std::vector<long long> abelianized_word(const int *letters, int length, int num_generators)
{
    std::vector<long long> exponents(static_cast<size_t>(num_generators), 0);
    // Letters count generators from 1, with the sign as exponent, so 0 must not occur and no
    // letter may exceed num_generators in absolute value. The word 1, 2, -1 on two generators
    // gives (0, 1).
    for (int k = 0; k < length; k++)
        exponents[static_cast<size_t>(std::abs(letters[k]) - 1)] += letters[k] > 0 ? 1 : -1;
    return exponents;
}
