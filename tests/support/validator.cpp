// Test-only consistency checks of a triangulation. Every check recomputes
// from the gluings alone and compares with what the records store, so a move
// that forgets an update, or updates the wrong record, shows up here.

#include "validator.h"

#include "lists.h"
#include "kernel.h"
#include "triangulations.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace {

std::vector<Tetrahedron *> tetrahedra_of(Triangulation *m) { return list_vector(all_tetrahedra(m)); }
std::vector<EdgeClass *> edges_of(Triangulation *m) { return list_vector(all_edge_classes(m)); }
std::vector<Cusp *> cusps_of(Triangulation *m) { return list_vector(all_cusps(m)); }

int image(Permutation p, int v) { return evaluate_permutation(p, v); }

// 2 x (V - E + F) of each cusp's link, from the edge classes' ends and the
// tetrahedron corners (E = 3F/2).
std::map<const Cusp *, int> fresh_euler_characteristics(Triangulation *m)
{
    std::map<const Cusp *, int> twice;
    for (Cusp *cusp : cusps_of(m))
        twice[cusp] = 0;
    for (EdgeClass *edge : edges_of(m)) {
        Tetrahedron *tet = edge->incident_tet;
        EdgeIndex e = edge->incident_edge_index;
        // Each end of an edge class is one vertex of a link, worth 2 after doubling; an edge with
        // both ends at one cusp adds 4 to it.
        twice[tet->cusp[one_vertex_at_edge[e]]] += 2;
        twice[tet->cusp[other_vertex_at_edge[e]]] += 2;
    }
    // A corner triangle adds one face and three half edges, so 2 x (1 - 3/2) = -1. A link with 8
    // corners and 4 vertices comes to 2 x 4 - 8 = 0, as for a torus; a sphere gives 4.
    for (Tetrahedron *tet : tetrahedra_of(m))
        for (int v = 0; v < 4; v++)
            twice[tet->cusp[v]] -= 1;
    return twice;
}

// The singular classes as sorted (index, order) pairs, so that two lists holding the same pairs in
// different orders compare equal.
std::vector<std::pair<int, double>> singular_locus(Triangulation *m)
{
    std::vector<std::pair<int, double>> singular;
    for (EdgeClass *edge : edges_of(m))
        if (edge->is_singular)
            singular.push_back({edge->singular_index, edge->singular_order});
    std::sort(singular.begin(), singular.end());
    return singular;
}

struct Faults {
    std::ostringstream text;
    int count = 0;
    template <typename... Args> void add(const char *format, Args... args)
    {
        char line[256];
        std::snprintf(line, sizeof line, format, args...);
        text << line << "\n";
        count++;
    }
};

}  // namespace

// Must be taken before the first move, on the same manifold that is checked later: cusps are
// remembered by address, so the check expects the same Cusp records to survive.
TriangulationBaseline take_baseline(Triangulation *manifold)
{
    TriangulationBaseline baseline;
    baseline.singular = singular_locus(manifold);
    for (const auto &[cusp, twice] : fresh_euler_characteristics(manifold))
        baseline.cusp_euler.push_back({cusp, twice});
    return baseline;
}

// Works in stages: gluings, edge classes, vertex classes, peripheral curves, and last the
// comparison with the baseline. The gluings come first because the other stages cross faces
// through them. A fault in the tetrahedron count or the gluings ends the check early; after that
// the faults are gathered and returned together.
std::string invariant_faults(Triangulation *manifold, const TriangulationBaseline &baseline)
{
    Faults faults;
    std::vector<Tetrahedron *> tets = tetrahedra_of(manifold);
    std::vector<EdgeClass *> edges = edges_of(manifold);
    std::vector<Cusp *> cusps = cusps_of(manifold);
    std::map<const Tetrahedron *, int> tet_index;
    for (size_t k = 0; k < tets.size(); k++)
        tet_index[tets[k]] = static_cast<int>(k);
    std::set<const EdgeClass *> edge_set(edges.begin(), edges.end());
    std::set<const Cusp *> cusp_set(cusps.begin(), cusps.end());

    if (static_cast<int>(tets.size()) != manifold->num_tetrahedra)
        faults.add("num_tetrahedra %d but %d tetrahedra listed", manifold->num_tetrahedra,
                   static_cast<int>(tets.size()));

    // Gluings first: the walks below are only safe on mutual gluings.
    for (Tetrahedron *tet : tets)
        for (int f = 0; f < 4; f++) {
            Tetrahedron *nbr = tet->neighbor[f];
            Permutation g = tet->gluing[f];
            // Looked up by address only, so a null or foreign neighbour is reported without being
            // dereferenced.
            if (tet_index.count(nbr) == 0) {
                faults.add("tet %d face %d: neighbour not in the list", tet_index[tet], f);
                continue;
            }
            // parity is 0 or 1 for the 24 permutations and 9 for other bytes, which have no
            // meaningful image of a face or inverse.
            if (parity[g] > 1) {
                faults.add("tet %d face %d: gluing %02X is no permutation", tet_index[tet], f, g);
                continue;
            }
            // Face f lies opposite vertex f, so the gluing's image of f is the neighbour's face.
            // With g = E1 (images 1, 0, 2, 3), face 0 meets the neighbour's face 1, which must
            // hold this tetrahedron and the inverse of g.
            int nf = image(g, f);
            if (nbr->neighbor[nf] != tet || nbr->gluing[nf] != inverse_permutation[g])
                faults.add("tet %d face %d: not glued back by the inverse", tet_index[tet], f);
        }
    if (faults.count > 0)
        return faults.text.str();
    // The kernel's own check agrees (it ends the process when it does not).
    check_neighbors_and_gluings(manifold);

    // Edge classes: a fresh walk round every tetrahedron edge.
    const int max_steps = 6 * static_cast<int>(tets.size()) + 1;
    std::set<std::pair<const Tetrahedron *, int>> walked;
    std::map<const EdgeClass *, int> occurrences;
    int valence_sum = 0;
    for (Tetrahedron *start : tets)
        for (int e0 = 0; e0 < 6; e0++) {
            // Edges already met on an earlier walk are skipped, so the steps round a class are not
            // counted twice.
            if (walked.count({start, e0}))
                continue;
            EdgeClass *edge = start->edge_class[e0];
            if (edge_set.count(edge) == 0) {
                faults.add("tet %d edge %d: class not in the edge list", tet_index[start], e0);
                continue;
            }
            Tetrahedron *tet = start;
            // a is the face the walk leaves through, b the other face that holds the edge.
            int e = e0, a = one_face_at_edge[e0], b = other_face_at_edge[e0];
            Orientation orientation = start->edge_orientation[e0];
            int steps = 0;
            do {
                walked.insert({tet, e});
                if (tet->edge_class[e] != edge)
                    faults.add("tet %d edge %d: class differs from its walk's", tet_index[tet], e);
                if (tet->edge_orientation[e] != orientation)
                    faults.add("tet %d edge %d: orientation inconsistent along its walk", tet_index[tet], e);
                Permutation g = tet->gluing[a];
                // The walk enters the neighbour through the image of a, so it must leave through
                // the image of b, and the two swap roles. With the identity gluing, a = 0 and b =
                // 1 become a = 1 and b = 0, still round edge 0.
                int a1 = image(g, b), b1 = image(g, a);
                // The expected orientation is carried along the walk and flips at each reversing
                // gluing, so the stored one is compared with a value derived from the start.
                if (parity[g] == orientation_reversing)
                    orientation = orientation == right_handed ? left_handed : right_handed;
                tet = tet->neighbor[a];
                a = a1;
                b = b1;
                e = edge_between_faces[a][b];
                steps++;
            } while ((tet != start || e != e0) && steps <= max_steps);
            // A closed walk meets each of the 6 edges per tetrahedron at most once, so a walk
            // longer than max_steps has not come back to its start.
            if (steps > max_steps) {
                faults.add("tet %d edge %d: walk does not close", tet_index[start], e0);
                continue;
            }
            if (orientation != start->edge_orientation[e0])
                faults.add("tet %d edge %d: walk returns with the orientation reversed", tet_index[start], e0);
            occurrences[edge] += steps;
        }
    for (size_t k = 0; k < edges.size(); k++) {
        EdgeClass *edge = edges[k];
        valence_sum += edge->order;
        // A listed class that no walk met reads as 0 occurrences here.
        if (occurrences[edge] != edge->order)
            faults.add("class %d: order %d but %d tetrahedron edges", static_cast<int>(k), edge->order,
                       occurrences[edge]);
        // The order of the tests matters: incident_tet is dereferenced only once it is known to be
        // in the list and the index is within 0..5.
        if (tet_index.count(edge->incident_tet) == 0 || edge->incident_edge_index < 0 ||
            edge->incident_edge_index > 5 || edge->incident_tet->edge_class[edge->incident_edge_index] != edge)
            faults.add("class %d: incident_tet does not hold it", static_cast<int>(k));
        if ((edge->is_singular == TRUE) != (edge->singular_index >= 0))
            faults.add("class %d: is_singular and singular_index disagree", static_cast<int>(k));
    }
    if (valence_sum != 6 * static_cast<int>(tets.size()))
        faults.add("valences sum to %d, not 6 x %d", valence_sum, static_cast<int>(tets.size()));

    // Vertex classes: each has one cusp of its own.
    std::set<std::pair<const Tetrahedron *, int>> reached;
    std::set<const Cusp *> cusps_met;
    for (Tetrahedron *start : tets)
        for (int v0 = 0; v0 < 4; v0++) {
            // Corners joined across faces form one vertex class, gathered breadth first from its
            // first corner.
            if (reached.count({start, v0}))
                continue;
            Cusp *cusp = start->cusp[v0];
            if (cusp_set.count(cusp) == 0)
                faults.add("tet %d vertex %d: cusp not in the cusp list", tet_index[start], v0);
            if (cusps_met.count(cusp))
                faults.add("tet %d vertex %d: cusp shared by two vertex classes", tet_index[start], v0);
            cusps_met.insert(cusp);
            std::vector<std::pair<Tetrahedron *, int>> queue = {{start, v0}};
            reached.insert({start, v0});
            for (size_t q = 0; q < queue.size(); q++) {
                // Copied rather than bound by reference, because push_back below can move the
                // vector's elements.
                auto [tet, v] = queue[q];
                if (tet->cusp[v] != cusp)
                    faults.add("tet %d vertex %d: cusp differs within its vertex class", tet_index[tet], v);
                for (int f = 0; f < 4; f++) {
                    // Face v lies opposite vertex v and does not touch it, so only the three other
                    // faces lead to corners of the same class.
                    if (f == v)
                        continue;
                    Tetrahedron *nbr = tet->neighbor[f];
                    int nv = image(tet->gluing[f], v);
                    // insert reports whether the corner is new, so each is queued once and the
                    // loop ends.
                    if (reached.insert({nbr, nv}).second)
                        queue.push_back({nbr, nv});
                }
            }
        }
    for (size_t k = 0; k < cusps.size(); k++)
        if (cusps_met.count(cusps[k]) == 0)
            faults.add("cusp %d: no vertex belongs to it", static_cast<int>(k));

    // Peripheral curves: each corner triangle's counts sum to 0, and the
    // counts on the two sides of a face are opposite, sheets swapped across
    // an orientation-reversing gluing.
    for (Tetrahedron *tet : tets)
        for (int c = 0; c < 2; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++) {
                    int sum = 0;
                    for (int f = 0; f < 4; f++) {
                        if (f == v)
                            continue;
                        sum += tet->curve[c][h][v][f];
                        Permutation g = tet->gluing[f];
                        int nh = parity[g] == orientation_preserving ? h : 1 - h;
                        // Sides holding 2, -3 and 1 sum to 0 and need -2, 3 and -1 across their
                        // faces. A face is compared from both its sides, so one mismatch appears
                        // in two lines.
                        if (tet->neighbor[f]->curve[c][nh][image(g, v)][image(g, f)] != -tet->curve[c][h][v][f])
                            faults.add("tet %d curve %d sheet %d vertex %d face %d: not matched across the face",
                                       tet_index[tet], c, h, v, f);
                    }
                    if (sum != 0)
                        faults.add("tet %d curve %d sheet %d vertex %d: counts sum to %d", tet_index[tet], c, h, v,
                                   sum);
                }

    if (singular_locus(manifold) != baseline.singular)
        faults.add("singular locus changed");
    std::map<const Cusp *, int> euler = fresh_euler_characteristics(manifold);
    if (euler.size() != baseline.cusp_euler.size())
        faults.add("%d cusps, %d before", static_cast<int>(euler.size()), static_cast<int>(baseline.cusp_euler.size()));
    // When the sizes agree, finding every baseline cusp means that the set of cusps is the same.
    // count comes first because operator[] would insert a missing cusp.
    for (const auto &[cusp, twice] : baseline.cusp_euler)
        if (euler.count(cusp) == 0 || euler[cusp] != twice)
            faults.add("a cusp's Euler characteristic changed");

    return faults.text.str();
}

std::string edge_list_summary(Triangulation *manifold)
{
    std::string text;
    for (EdgeClass *edge : edges_of(manifold)) {
        if (!text.empty())
            text += " ";
        text += std::to_string(edge->order);
        if (edge->is_singular)
            text += "s" + std::to_string(edge->singular_index);
    }
    return text;
}

// Depends on the order of the tetrahedra and on their vertex numbering, so equal text means the
// same labelled gluings, not merely isomorphic triangulations.
std::string gluing_fingerprint(Triangulation *manifold)
{
    std::string text;
    for (Tetrahedron *tet : tetrahedra_of(manifold)) {
        if (!text.empty())
            text += " ";
        text += "[";
        for (int f = 0; f < 4; f++) {
            // Room for the longest item: a comma, an int of up to 11 characters, a colon, two hex
            // digits and the terminating null make 16.
            char item[16];
            std::snprintf(item, sizeof item, "%s%d:%02X", f == 0 ? "" : ",", list_position(manifold, tet->neighbor[f]),
                          tet->gluing[f]);
            text += item;
        }
        text += "]";
    }
    return text;
}

std::string tets_and_edge_list(Triangulation *manifold)
{
    return std::to_string(manifold->num_tetrahedra) + " tets; " + edge_list_summary(manifold);
}
