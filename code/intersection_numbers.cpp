// Intersection numbers of peripheral curves. The curves are copied into two
// scratch sets, and for every cusp the algebraic intersection number of each
// curve of set 0 with each curve of set 1 is summed over the cusp's
// triangles: once where set 0's curve leaves a triangle through a side, and
// once for the strands of set 0 that turn round each corner. The curves
// themselves are never changed here.

#include <climits>
#include <cstdlib>

#include "kernel.h"
#include "intersection_numbers.h"

namespace {
// The neighbouring side at the corner of the triangle at v that follows side
// f, in the direction of the sheet's orientation.
FaceIndex corner_side(VertexIndex v, FaceIndex f, int sheet)
{
    return sheet == right_handed ? remaining_face[f][v] : remaining_face[v][f];
}

// The signed number of set-0 strands that turn round the corner from side y
// to side x: none when the two counts have the same sign (0 counting as
// non-negative), otherwise the smaller magnitude, signed as y.
int corner_flow(int y, int x)
{
    if ((y >= 0) == (x >= 0))
        return 0;
    int flow = std::abs(x) < std::abs(y) ? std::abs(x) : std::abs(y);
    return y >= 0 ? flow : -flow;
}

void zero_intersection_numbers(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                cusp->intersection_number[i][j] = 0;
}

// Every triangle side at the cusp where a set-0 curve leaves, and every
// corner round which set-0 strands turn, adds its crossings with set 1. The
// products are formed in long long: counts that int holds (a change of basis
// may make them millions) square past int's range long before the sum comes
// back to a small intersection number.
void add_crossings(Tetrahedron *tet, Cusp *cusp, long long number[2][2])
{
    const int (*set0)[2][4][4] = tet->scratch_curve[0];
    const int (*set1)[2][4][4] = tet->scratch_curve[1];
    for (VertexIndex v = 0; v < 4; v++)
        for (FaceIndex f = 0; f < 4; f++) {
            if (f == v || tet->cusp[v] != cusp)
                continue;
            for (int h = 0; h < 2; h++) {
                FaceIndex g = corner_side(v, f, h);
                for (int i = 0; i < 2; i++) {
                    long long leaving = set0[i][h][v][f] > 0 ? set0[i][h][v][f] : 0;
                    long long flow = corner_flow(set0[i][h][v][f], set0[i][h][v][g]);
                    for (int j = 0; j < 2; j++)
                        number[i][j] += leaving * set1[j][h][v][f] + flow * set1[j][h][v][g];
                }
            }
        }
}
}  // namespace

void copy_curves_to_scratch(Triangulation *manifold, int which_set, Boolean double_copy_on_tori)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int c = 0; c < 2; c++)
            for (VertexIndex v = 0; v < 4; v++)
                for (FaceIndex f = 0; f < 4; f++) {
                    int (*scratch)[4][4] = tet->scratch_curve[which_set][c];
                    if (double_copy_on_tori && tet->cusp[v]->topology == torus_cusp) {
                        int both = tet->curve[c][right_handed][v][f] + tet->curve[c][left_handed][v][f];
                        scratch[right_handed][v][f] = both;
                        scratch[left_handed][v][f] = both;
                    } else {
                        for (int h = 0; h < 2; h++)
                            scratch[h][v][f] = tet->curve[c][h][v][f];
                    }
                }
}

void compute_intersection_numbers(Triangulation *manifold)
{
    zero_intersection_numbers(manifold);
    // Cusp by cusp, so that each sum is held whole before it is stored.
    for (Cusp *cusp : all_cusps(manifold)) {
        long long number[2][2] = {{0, 0}, {0, 0}};
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            add_crossings(tet, cusp, number);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++) {
                // A total beyond int comes only from curves far longer than
                // any basis the kernel makes: refused rather than wrapped.
                if (number[i][j] > INT_MAX || number[i][j] < INT_MIN)
                    uFatalError("compute_intersection_numbers", "intersection_numbers");
                cusp->intersection_number[i][j] = static_cast<int>(number[i][j]);
            }
    }
}
