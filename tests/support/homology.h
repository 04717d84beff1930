// First homology for the tests: an abelian group given by generators and
// integer relations, reduced to its free rank and invariant factors (Smith
// normal form over the integers), and the two presentations of a
// triangulation's fundamental group that the tests abelianize: one by its
// face pairings and edge relations, computed from the gluings alone, and one
// by the generator marks of choose_generators.

#ifndef HOMOLOGY_H
#define HOMOLOGY_H

#include <string>
#include <vector>

#include "kernel.h"

struct AbelianPresentation {
    int num_generators = 0;
    std::vector<std::vector<long long>> relations;  // num_generators entries each
};

// The invariant factors of the relation matrix other than 1, each dividing
// the next, and the free rank of the group.
struct AbelianGroup {
    int rank = 0;
    std::vector<long long> torsion;
};

AbelianGroup abelian_group(const AbelianPresentation &presentation);

// "0", "Z", "Z^2", "Z/5", "Z + Z/5", "Z^2 + Z/2 + Z/4", ...
std::string group_text(const AbelianGroup &group);
std::string group_text(const AbelianPresentation &presentation);

// One generator per pair of glued faces, numbered in the order the pairs are
// met (tetrahedra in list order, faces 0..3) and read as leaving the face
// met first; a face glued to itself gives a trivial generator. Relations:
// round every edge class, the pairs crossed from near face to left face as
// the walk veers left; and every pair crossed by a breadth-first spanning
// tree of the tetrahedra.
AbelianPresentation gluing_presentation(Triangulation *manifold);

// H1 of the triangulation's underlying space, as group_text writes it.
std::string first_homology_of_gluings(Triangulation *manifold);

// The presentation by the generator marks: generators 0 .. num_generators-1,
// one relation per edge class, each marked face crossed round it counted +1
// from its outgoing side and -1 from its incoming side.
AbelianPresentation marks_presentation(Triangulation *manifold);

// The abelianization of a word of letters +-(k+1) (generator k or its
// inverse), as a vector of num_generators exponents.
std::vector<long long> abelianized_word(const int *letters, int length, int num_generators);

#endif
