// No way into the kernel gives it a face glued to itself. The import of an
// exchange record refuses such gluings (triangulation_data_test). The text
// reader cannot build one: a folded face maps the edge between the two
// vertices it exchanges onto itself reversed, so the only edge line round it
// names one tetrahedron edge twice, or glues the face a second way, and
// verification fails. The graph front end glues faces 0 and 1 only to the
// same faces of another tetrahedron, and faces 2 and 3 to each other. A copy
// has its source's gluings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kernel.h"
#include "graph_complement.h"
#include "triangulations.h"
#include "locus_support.h"
#include "test_support.h"

namespace {

int faces_glued_to_themselves(Triangulation *manifold)
{
    int count = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++)
            if (tet->neighbor[f] == tet && evaluate_permutation(tet->gluing[f], f) == f)
                count++;
    return count;
}

// The two tetrahedra whose faces 0.3 and 1.2 are folded onto themselves
// (neighbours 0 1 0 0 and 1 1 1 0, gluings 2031 1302 1302 2103 and 1230 3012
// 1023 2031), written by the edge-line writer: the walk round each folded
// edge meets its tetrahedron edge twice, as "1xv 1vx" and "2wx 2xw".
const char *folded_text =
    "% ulk\n"
    "two faces folded onto themselves\n"
    " 1 0 1.000 1vu 2vx 2wu 2vw 2vu 2xu 1wv 1xu 1wx 1wu\n"
    " 2 0 1.000 1xv 1vx 2wx 2xw\n";

TEST(SelfGluedFaces, TheReaderRefusesTheFoldedTriangulation)
{
    ChildResult result = run_in_child([] {
        const int blocks_before = malloc_calls();
        if (read_triangulation_text(folded_text) != nullptr || malloc_calls() != blocks_before)
            std::exit(3);
    });
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "failed to verify tri\n");
}

struct LocusCase {
    const char *file;
    double order;  // -1: the unlabelled path
};

const LocusCase locus_cases[] = {
    {"trefoil.locus", 3},          {"trefoil.locus", -1},          {"k4.locus", 3},
    {"k4.locus", -1},              {"theta_crossing.locus", 3},    {"theta_crossing.locus", -1},
    {"subdivided_theta.locus", 3}, {"subdivided_theta.locus", -1}, {"two_thetas.locus", 3},
    {"two_thetas.locus", -1},
};

class SelfGluedFacesOfComplements : public ::testing::TestWithParam<LocusCase> {};

// Before and after the finite vertices are removed.
TEST_P(SelfGluedFacesOfComplements, NoneBeforeOrAfterTheFiniteVerticesGo)
{
    const LocusCase &c = GetParam();
    Locus *locus = locus_from_fixture(c.file, c.order, FALSE);
    Triangulation *with_finite_vertices = graph_complement_with_finite_vertices(locus);
    ASSERT_NE(with_finite_vertices, nullptr);
    EXPECT_EQ(faces_glued_to_themselves(with_finite_vertices), 0);
    free_graph(locus);
    free_triangulation(with_finite_vertices);

    int num_vertices = 0;
    Triangulation *manifold = graph2manifold(open_locus_text(locus_fixture(c.file)), c.order, &num_vertices, FALSE);
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(faces_glued_to_themselves(manifold), 0);
    free_triangulation(manifold);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SelfGluedFacesOfComplements, ::testing::ValuesIn(locus_cases),
                         [](const testing::TestParamInfo<LocusCase> &instance) {
                             std::string name = instance.param.file;
                             name += instance.param.order < 0 ? " unlabelled" : " labelled";
                             return parameter_name(name.c_str());
                         });

}  // namespace
