// The exchange record: import of a TriangulationData into a complete
// Triangulation (cusps, finite-vertex removal, orientation, peripheral
// curves, the shape-parameter structure, shortest bases and the Chern-Simons
// bookkeeping), export of one, and release. The import checks the record
// before it allocates anything, so that a record that does not describe a
// triangulation is refused with nothing built; only neighbours and gluings
// that disagree from the two sides are left to the fatal check of the built
// triangulation.

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kernel.h"
#include "triangulation_data.h"
#include "chern_simons.h"
#include "cusps.h"
#include "edge_classes.h"
#include "find_cusp.h"
#include "finite_vertices.h"
#include "hyperbolic_structure.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "shortest_cusp_basis.h"
#include "triangulations.h"
#include "volume.h"

namespace {

Boolean data_describes_triangulation(const TriangulationData *data);
char *copy_of_name(const char *name);

// The import's frame. tet_of_number and cusp_of_index give the records of
// the numbers the data uses, from the first step until the cusps are
// complete; cusp_of_index is none when no cusps are given. The three flags
// say what the data gives, and choose the later steps.
struct ImportFrame {
    const TriangulationData *data;
    Triangulation *manifold;
    Tetrahedron **tet_of_number;
    Cusp **cusp_of_index;
    Boolean cusps_given;              // the data counts its cusps
    Boolean curves_given;             // some count of the data is not 0; read only with cusps
    Boolean finite_vertices_present;  // a negative cusp index, or a sphere link mark_fake_cusps finds
    Boolean closed;                   // every vertex finite: the one cusp is drilled and filled
};

// The steps of the import, in the order it takes them.
ImportFrame start_triangulation(const TriangulationData *data);
void append_tetrahedra(ImportFrame *frame);
void append_given_cusps(ImportFrame *frame);
void glue_tetrahedra(const ImportFrame &frame);
void place_given_cusps_and_curves(ImportFrame *frame);
void build_edge_classes(const ImportFrame &frame);
void set_up_cusps(ImportFrame *frame);
void complete_cusps(const ImportFrame &frame);
void release_number_tables(ImportFrame *frame);
void orient_where_asked(const ImportFrame &frame);
void find_structures(const ImportFrame &frame);
void carry_Chern_Simons_value(const ImportFrame &frame);

}  // namespace

void data_to_triangulation(const TriangulationData *data, Triangulation **manifold_ptr)
{
    *manifold_ptr = nullptr;
    if (!data_describes_triangulation(data))
        return;

    ImportFrame frame = start_triangulation(data);
    append_tetrahedra(&frame);
    append_given_cusps(&frame);
    glue_tetrahedra(frame);
    place_given_cusps_and_curves(&frame);
    build_edge_classes(frame);
    set_up_cusps(&frame);
    complete_cusps(frame);
    release_number_tables(&frame);
    orient_where_asked(frame);
    find_structures(frame);
    carry_Chern_Simons_value(frame);

    *manifold_ptr = frame.manifold;
}

// The caller owns the new record and releases it with free_triangulation_data. The solution type,
// volume and filled shapes are informative: data_to_triangulation does not read them back but
// computes the structure anew.
void triangulation_to_data(Triangulation *manifold, TriangulationData **data_ptr)
{
    *data_ptr = nullptr;
    TriangulationData *data = my_new<TriangulationData>(1);
    data->name = copy_of_name(manifold->name);
    data->num_tetrahedra = manifold->num_tetrahedra;
    data->solution_type = manifold->solution_type[filled];
    data->volume = volume(manifold, nullptr);
    data->orientability = manifold->orientability;
    data->CS_value_is_known = manifold->CS_value_is_known;
    data->num_or_cusps = manifold->num_or_cusps;
    data->num_nonor_cusps = manifold->num_nonor_cusps;
    // Written even when unknown, so that an import reads no unset value.
    data->CS_value = manifold->CS_value_is_known ? manifold->CS_value[ultimate] : 0.0;

    data->cusp_data = my_new<CuspData>(manifold->num_cusps);
    // The cusps must carry the indices 0 to num_cusps - 1, since each one found is dereferenced at
    // once.
    for (int k = 0; k < manifold->num_cusps; k++) {
        Cusp *cusp = find_cusp(manifold, k);
        data->cusp_data[k].topology = cusp->topology;
        data->cusp_data[k].m = cusp->m;
        data->cusp_data[k].l = cusp->l;
    }

    // Neighbours are exported through their index fields, so the numbering must be fresh and must
    // follow the list order in which t counts below.
    number_the_tetrahedra(manifold);
    data->tetrahedron_data = my_new<TetrahedronData>(manifold->num_tetrahedra);
    int t = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        TetrahedronData *tet_data = &data->tetrahedron_data[t++];
        for (int f = 0; f < 4; f++) {
            tet_data->neighbor_index[f] = tet->neighbor[f]->index;
            for (int v = 0; v < 4; v++)
                tet_data->gluing[f][v] = evaluate_permutation(tet->gluing[f], v);
        }
        // Finite vertices may have distinct negative indices, but the record keeps one marker for
        // them: -3 is written as -1, while 2 stays 2.
        for (int v = 0; v < 4; v++)
            tet_data->cusp_index[v] = tet->cusp[v]->index < -1 ? -1 : tet->cusp[v]->index;
        std::memcpy(tet_data->curve, tet->curve, sizeof tet_data->curve);
        tet_data->filled_shape = tet->shape[filled] != nullptr ? tet->shape[filled]->cwl[ultimate][0].rect : Zero;
    }

    *data_ptr = data;
}

// Null is accepted, both for the record and for each of its three owned arrays; the arrays go
// first because their pointers live in the record.
void free_triangulation_data(TriangulationData *data)
{
    if (data == nullptr)
        return;
    if (data->name != nullptr)
        my_free(data->name);
    if (data->cusp_data != nullptr)
        my_free(data->cusp_data);
    if (data->tetrahedron_data != nullptr)
        my_free(data->tetrahedron_data);
    my_free(data);
}

namespace {

// --- the steps of the import ---------------------------------------------------

// The triangulation with the data's name, counts and orientability, and no
// structure yet.
ImportFrame start_triangulation(const TriangulationData *data)
{
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    manifold->name = copy_of_name(data->name);
    manifold->num_tetrahedra = data->num_tetrahedra;
    manifold->solution_type[complete] = solution_none;
    manifold->solution_type[filled] = solution_none;
    manifold->orientability = data->orientability;
    manifold->num_or_cusps = data->num_or_cusps;
    manifold->num_nonor_cusps = data->num_nonor_cusps;
    manifold->num_cusps = data->num_or_cusps + data->num_nonor_cusps;

    ImportFrame frame;
    frame.data = data;
    frame.manifold = manifold;
    frame.tet_of_number = nullptr;
    frame.cusp_of_index = nullptr;
    frame.cusps_given = manifold->num_cusps != 0 ? TRUE : FALSE;
    frame.curves_given = FALSE;
    frame.finite_vertices_present = FALSE;
    frame.closed = FALSE;
    return frame;
}

// In number order, so that tetrahedron t of the data is the t-th of the list.
void append_tetrahedra(ImportFrame *frame)
{
    frame->tet_of_number = my_new<Tetrahedron *>(frame->data->num_tetrahedra);
    for (int t = 0; t < frame->data->num_tetrahedra; t++) {
        frame->tet_of_number[t] = my_new<Tetrahedron>(1);
        initialize_tetrahedron(frame->tet_of_number[t]);
        insert_tetrahedron_before(frame->tet_of_number[t], &frame->manifold->tet_list_end);
    }
}

// In index order, when the data gives cusps.
void append_given_cusps(ImportFrame *frame)
{
    if (!frame->cusps_given)
        return;
    frame->cusp_of_index = my_new<Cusp *>(frame->manifold->num_cusps);
    for (int k = 0; k < frame->manifold->num_cusps; k++) {
        frame->cusp_of_index[k] = my_new<Cusp>(1);
        initialize_cusp(frame->cusp_of_index[k]);
        insert_cusp_before(frame->cusp_of_index[k], &frame->manifold->cusp_list_end);
    }
}

void glue_tetrahedra(const ImportFrame &frame)
{
    for (int t = 0; t < frame.data->num_tetrahedra; t++) {
        const TetrahedronData *tet_data = &frame.data->tetrahedron_data[t];
        Tetrahedron *tet = frame.tet_of_number[t];
        for (int f = 0; f < 4; f++) {
            tet->neighbor[f] = frame.tet_of_number[tet_data->neighbor_index[f]];
            tet->gluing[f] = permutation_from_images(tet_data->gluing[f]);
        }
    }
}

// A negative index leaves the vertex without a cusp: a finite vertex, whose
// cusp create_fake_cusps makes.
void place_given_cusps_and_curves(ImportFrame *frame)
{
    if (!frame->cusps_given)
        return;
    for (int t = 0; t < frame->data->num_tetrahedra; t++) {
        const TetrahedronData *tet_data = &frame->data->tetrahedron_data[t];
        Tetrahedron *tet = frame->tet_of_number[t];
        for (int v = 0; v < 4; v++) {
            if (tet_data->cusp_index[v] < 0) {
                tet->cusp[v] = nullptr;
                frame->finite_vertices_present = TRUE;
            } else
                tet->cusp[v] = frame->cusp_of_index[tet_data->cusp_index[v]];
        }
        std::memcpy(tet->curve, tet_data->curve, sizeof tet->curve);
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        if (tet->curve[c][h][v][f] != 0)
                            frame->curves_given = TRUE;
    }
}

// Gluings that disagree from the two sides end the import here.
void build_edge_classes(const ImportFrame &frame)
{
    check_neighbors_and_gluings(frame.manifold);
    create_edge_classes(frame.manifold);
    orient_edge_classes(frame.manifold);
}

// The given cusps take their data; without them, one cusp per vertex class.
void set_up_cusps(ImportFrame *frame)
{
    Triangulation *manifold = frame->manifold;
    if (!frame->cusps_given) {
        create_cusps(manifold);
        frame->finite_vertices_present = mark_fake_cusps(manifold);
        frame->closed = frame->finite_vertices_present;
        for (Cusp *cusp : all_cusps(manifold))
            if (!cusp->is_finite)
                frame->closed = FALSE;
        return;
    }
    for (int k = 0; k < manifold->num_cusps; k++) {
        Cusp *cusp = frame->cusp_of_index[k];
        cusp->topology = frame->data->cusp_data[k].topology;
        cusp->m = frame->data->cusp_data[k].m;
        cusp->l = frame->data->cusp_data[k].l;
        cusp->is_complete = cusp->m == 0.0 && cusp->l == 0.0 ? TRUE : FALSE;
        cusp->index = k;
    }
    if (frame->finite_vertices_present)
        create_fake_cusps(manifold);
}

// Curves where none are given, no finite vertex, and the cusps counted where
// the data did not count them.
void complete_cusps(const ImportFrame &frame)
{
    if (!frame.curves_given)
        peripheral_curves(frame.manifold);
    if (frame.finite_vertices_present)
        remove_finite_vertices(frame.manifold);
    if (!frame.cusps_given)
        count_cusps(frame.manifold);
}

void release_number_tables(ImportFrame *frame)
{
    my_free(frame->tet_of_number);
    frame->tet_of_number = nullptr;
    if (frame->cusp_of_index != nullptr) {
        my_free(frame->cusp_of_index);
        frame->cusp_of_index = nullptr;
    }
}

// An orientation found makes the bases right-handed, which may reverse
// meridians: news only when the data gave them.
void orient_where_asked(const ImportFrame &frame)
{
    Triangulation *manifold = frame.manifold;
    if (manifold->orientability != orientability_unknown)
        return;
    orient(manifold);
    if (manifold->orientability != oriented)
        return;
    if (frame.curves_given)
        // "insure" is the system's own spelling, kept deliberately.
        uAcknowledge("Meridians may be reversed to insure right-handed {M,L} pairs.");
    fix_peripheral_orientations(manifold);
}

// The complete and the filled structure; curves of the import's own are then
// moved into shortest bases.
void find_structures(const ImportFrame &frame)
{
    Triangulation *manifold = frame.manifold;
    find_complete_hyperbolic_structure(manifold);
    if (frame.closed && manifold->solution_type[complete] != solution_geometric &&
        manifold->solution_type[complete] != solution_nongeometric) {
        // Some drilled triangulations carry no complete structure but do
        // carry the filled one; shapes gone to 0, 1 or infinity are no start
        // for the filled solve, which then starts regular.
        initialize_filled_shapes(manifold);
    }
    do_Dehn_filling(manifold);
    if (!frame.curves_given && (manifold->solution_type[complete] == solution_geometric ||
                                manifold->solution_type[complete] == solution_nongeometric))
        install_shortest_bases(manifold);
}

void carry_Chern_Simons_value(const ImportFrame &frame)
{
    Triangulation *manifold = frame.manifold;
    manifold->CS_value_is_known = frame.data->CS_value_is_known;
    manifold->CS_value[ultimate] = frame.data->CS_value;
    manifold->CS_value[penultimate] = frame.data->CS_value;
    compute_CS_fudge_from_value(manifold);
    compute_CS_value_from_fudge(manifold);
}

// Null stays null, so an unnamed triangulation remains distinct from one with an empty name. The
// caller owns the copy.
char *copy_of_name(const char *name)
{
    if (name == nullptr)
        return nullptr;
    char *copy = my_new<char>(std::strlen(name) + 1);
    std::strcpy(copy, name);
    return copy;
}

// --- the checks of the import, in the order they are made -------------------

Boolean counts_are_sound(const TriangulationData *data)
{
    // The tetrahedron vertices are numbered 4 t + v by int.
    if (data->num_tetrahedra < 1 || data->num_tetrahedra > INT_MAX / 4 || data->tetrahedron_data == nullptr)
        return FALSE;
    // Every cusp index must be carried by a vertex class, of which there are
    // at most 4 num_tetrahedra.
    if (data->num_or_cusps < 0 || data->num_nonor_cusps < 0 ||
        static_cast<long long>(data->num_or_cusps) + data->num_nonor_cusps > 4LL * data->num_tetrahedra)
        return FALSE;
    // This int sum cannot overflow: the test above bounds it by 4 num_tetrahedra, which is at most
    // INT_MAX.
    if (data->num_or_cusps + data->num_nonor_cusps > 0 && data->cusp_data == nullptr)
        return FALSE;
    // A range test on the enumeration, which relies on these two being its first and last accepted
    // values.
    return data->orientability >= oriented_orbifold && data->orientability <= orientability_unknown ? TRUE : FALSE;
}

Boolean is_permutation(const int images[4])
{
    Boolean seen[4] = {FALSE, FALSE, FALSE, FALSE};
    for (int v = 0; v < 4; v++) {
        // The range tests come first so that seen is never indexed out of bounds. For images 0, 1,
        // 1, 3 the loop stops at v = 2, where 1 has already been seen.
        if (images[v] < 0 || images[v] > 3 || seen[images[v]])
            return FALSE;
        seen[images[v]] = TRUE;
    }
    return TRUE;
}

// Neighbours in range and permutations, odd ones only when oriented.
Boolean gluings_are_sound(const TriangulationData *data)
{
    for (int t = 0; t < data->num_tetrahedra; t++) {
        const TetrahedronData *tet_data = &data->tetrahedron_data[t];
        for (int f = 0; f < 4; f++) {
            if (tet_data->neighbor_index[f] < 0 || tet_data->neighbor_index[f] >= data->num_tetrahedra)
                return FALSE;
            // This must precede the parity test, which packs the four images into a permutation
            // and needs them to be one.
            if (!is_permutation(tet_data->gluing[f]))
                return FALSE;
            if (data->orientability == oriented && even_gluing(permutation_from_images(tet_data->gluing[f])))
                return FALSE;
        }
    }
    return TRUE;
}

// A face folded onto itself leaves the quotient without a manifold or
// cone-edge structure there, and the walks round its edges meet the same
// tetrahedron edge twice.
Boolean no_face_glued_to_itself(const TriangulationData *data)
{
    for (int t = 0; t < data->num_tetrahedra; t++)
        for (int f = 0; f < 4; f++)
            if (data->tetrahedron_data[t].neighbor_index[f] == t && data->tetrahedron_data[t].gluing[f][f] == f)
                return FALSE;
    return TRUE;
}

Boolean cusp_topologies_are_sound(const TriangulationData *data)
{
    for (int k = 0; k < data->num_or_cusps + data->num_nonor_cusps; k++)
        if (data->cusp_data[k].topology < orbifold_cusp_0 || data->cusp_data[k].topology > cusp_topology_unknown)
            return FALSE;
    return TRUE;
}

// The vertex classes of the gluings as a union-find forest over the
// tetrahedron vertices 4 t + v.
int class_root(int *parent, int x)
{
    // Each step hangs x on its grandparent, shortening later searches: with the chain 0, 1, 2, 3 a
    // search from 0 sets parent[0] to 2 and ends at root 3.
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// Needs gluings that passed gluings_are_sound, as neighbour indices and images are used as array
// positions unchecked.
void find_vertex_classes(const TriangulationData *data, int *parent)
{
    for (int x = 0; x < 4 * data->num_tetrahedra; x++)
        parent[x] = x;
    for (int t = 0; t < data->num_tetrahedra; t++) {
        const TetrahedronData *tet_data = &data->tetrahedron_data[t];
        for (int f = 0; f < 4; f++)
            for (int v = 0; v < 4; v++) {
                // Vertex f lies opposite face f, so that face's gluing identifies only the other
                // three.
                if (v == f)
                    continue;
                int a = class_root(parent, 4 * t + v);
                // For example, if vertex 1 of tetrahedron 2 goes to vertex 3 of tetrahedron 5, the
                // classes of 9 and 23 are joined. Meeting the same pair again from the other side
                // changes nothing, since a root is then made its own parent.
                int b = class_root(parent, 4 * tet_data->neighbor_index[f] + tet_data->gluing[f][v]);
                parent[a] = b;
            }
    }
}

// Each vertex class carries one index (all negative ones count as the same),
// and the indices 0..num_cusps-1 are carried by one class each.
Boolean cusp_indices_are_sound(const TriangulationData *data)
{
    const int num_cusps = data->num_or_cusps + data->num_nonor_cusps;
    const int num_vertices = 4 * data->num_tetrahedra;
    // Too large an index is refused before allocation, because class_of_cusp is indexed by it
    // below.
    for (int t = 0; t < data->num_tetrahedra; t++)
        for (int v = 0; v < 4; v++)
            if (data->tetrahedron_data[t].cusp_index[v] >= num_cusps)
                return FALSE;

    int *parent = my_new<int>(num_vertices);
    int *class_index = my_new<int>(num_vertices);  // by root: the class's index, -1 when negative
    int *class_of_cusp = my_new<int>(num_cusps);    // by index: the root of its class, -1 when unused
    find_vertex_classes(data, parent);
    for (int x = 0; x < num_vertices; x++)
        class_index[x] = -2;  // no vertex of the class seen yet
    for (int k = 0; k < num_cusps; k++)
        class_of_cusp[k] = -1;

    Boolean sound = TRUE;
    // Failure ends the loop through sound rather than a return, so the three arrays are still
    // freed.
    for (int x = 0; x < num_vertices && sound; x++) {
        int root = class_root(parent, x);
        int index = data->tetrahedron_data[x / 4].cusp_index[x % 4];
        if (index < 0)
            index = -1;
        if (class_index[root] == -2)
            class_index[root] = index;
        else if (class_index[root] != index)
            sound = FALSE;
        // The test above catches one class with two indices; this one catches two classes sharing
        // an index. Finite vertices are exempt, as many classes may be negative.
        if (index >= 0) {
            if (class_of_cusp[index] == -1)
                class_of_cusp[index] = root;
            else if (class_of_cusp[index] != root)
                sound = FALSE;
        }
    }
    // An index no vertex carries would leave a cusp in the list that belongs to no tetrahedron.
    for (int k = 0; k < num_cusps && sound; k++)
        if (class_of_cusp[k] == -1)
            sound = FALSE;

    my_free(class_of_cusp);
    my_free(class_index);
    my_free(parent);
    return sound;
}

// The neighbour across face f of tetrahedron t glues it back by the inverse.
Boolean glued_back(const TriangulationData *data, int t, int f)
{
    const int *g = data->tetrahedron_data[t].gluing[f];
    const TetrahedronData *nbr_data = &data->tetrahedron_data[data->tetrahedron_data[t].neighbor_index[f]];
    return nbr_data->neighbor_index[g[f]] == t &&
                   permutation_from_images(nbr_data->gluing[g[f]]) == inverse_permutation[permutation_from_images(g)]
               ? TRUE
               : FALSE;
}

// The corner triangles of the tetrahedron vertices 4 t + v, each with the
// sheet of its tetrahedron, joined across the faces: a strand keeps its sheet
// across an odd gluing and changes it across an even one. A forest over the
// vertices, each with its sheet relative to its parent; a class whose
// gluings disagree about a vertex's sheet has a non-orientable link.
struct SheetForest {
    int *parent;
    int *relative_sheet;  // 0 or 1
    int *size;            // by root
    Boolean *one_sided;   // by root: the class's link is non-orientable
};

// The root of x, with x's sheet relative to it in *sheet.
int sheet_root(const SheetForest &forest, int x, int *sheet)
{
    *sheet = 0;
    while (forest.parent[x] != x) {
        *sheet ^= forest.relative_sheet[x];
        x = forest.parent[x];
    }
    return x;
}

// The vertex x on its sheet meets y on the other sheet when change is 1.
void join_sheets(const SheetForest &forest, int x, int y, int change)
{
    int x_sheet, y_sheet;
    int a = sheet_root(forest, x, &x_sheet);
    int b = sheet_root(forest, y, &y_sheet);
    if (a == b) {
        if ((x_sheet ^ y_sheet) != change)
            forest.one_sided[a] = TRUE;
        return;
    }
    if (forest.size[a] > forest.size[b]) {
        int root = a;
        a = b;
        b = root;
    }
    forest.parent[a] = b;
    forest.relative_sheet[a] = x_sheet ^ y_sheet ^ change;
    forest.size[b] += forest.size[a];
    forest.one_sided[b] = forest.one_sided[b] || forest.one_sided[a] ? TRUE : FALSE;
}

// n classes of one member each, every one on its own sheet.
SheetForest new_sheet_forest(int n)
{
    SheetForest forest = {my_new<int>(n), my_new<int>(n), my_new<int>(n), my_new<Boolean>(n)};
    for (int x = 0; x < n; x++) {
        forest.parent[x] = x;
        forest.relative_sheet[x] = 0;
        forest.size[x] = 1;
        forest.one_sided[x] = FALSE;
    }
    return forest;
}

void free_sheet_forest(const SheetForest &forest)
{
    my_free(forest.one_sided);
    my_free(forest.size);
    my_free(forest.relative_sheet);
    my_free(forest.parent);
}

Boolean curves_are_given(const TriangulationData *data)
{
    for (int t = 0; t < data->num_tetrahedra; t++)
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        if (data->tetrahedron_data[t].curve[c][h][v][f] != 0)
                            return TRUE;
    return FALSE;
}

// What the structure reads of the given cusps fits their vertex links: the
// fillings are finite, and l is 0 wherever the link is not orientable (a
// Klein bottle). Given curves also keep the given topologies: each cusp a
// torus or a Klein bottle (the only cusps the shape-parameter structure
// takes), a torus exactly when its link is orientable; without curves the
// import traces new ones, and with them the topologies. The indices are
// sound by now; a face that its neighbour does not glue back by the inverse
// is passed over, for the fatal check of the built gluings.
Boolean cusps_fit_their_links(const TriangulationData *data)
{
    const Boolean curves_given = curves_are_given(data);
    for (int k = 0; k < data->num_or_cusps + data->num_nonor_cusps; k++) {
        const CuspData *cusp = &data->cusp_data[k];
        if (!std::isfinite(cusp->m) || !std::isfinite(cusp->l))
            return FALSE;
        if (curves_given && cusp->topology != torus_cusp && cusp->topology != Klein_bottle_cusp)
            return FALSE;
    }
    const int num_vertices = 4 * data->num_tetrahedra;
    SheetForest forest = new_sheet_forest(num_vertices);
    for (int t = 0; t < data->num_tetrahedra; t++) {
        const TetrahedronData *tet_data = &data->tetrahedron_data[t];
        for (int f = 0; f < 4; f++) {
            if (!glued_back(data, t, f))
                continue;
            const int change = even_gluing(permutation_from_images(tet_data->gluing[f])) ? 1 : 0;
            for (int v = 0; v < 4; v++)
                if (v != f)
                    join_sheets(forest, 4 * t + v, 4 * tet_data->neighbor_index[f] + tet_data->gluing[f][v], change);
        }
    }
    Boolean sound = TRUE;
    for (int x = 0; x < num_vertices && sound; x++) {
        const int index = data->tetrahedron_data[x / 4].cusp_index[x % 4];
        if (index < 0)
            continue;
        const CuspData *cusp = &data->cusp_data[index];
        int sheet;
        const Boolean one_sided = forest.one_sided[sheet_root(forest, x, &sheet)];
        if ((one_sided && cusp->l != 0.0) ||
            (curves_given && one_sided != (cusp->topology == Klein_bottle_cusp ? TRUE : FALSE)))
            sound = FALSE;
    }
    free_sheet_forest(forest);
    return sound;
}

// A record that says its manifold is non-orientable must have gluings that
// admit no orientation: tetrahedra joined across a face, each on the same
// side when the gluing is odd, leave one tetrahedron on both sides somewhere.
// Otherwise the solver would take an orientable manifold's torus cusps for
// cusps without shapes. Faces not glued back are passed over, for the fatal
// check of the built gluings.
Boolean declared_nonorientability_holds(const TriangulationData *data)
{
    if (data->orientability != nonorientable)
        return TRUE;
    SheetForest forest = new_sheet_forest(data->num_tetrahedra);
    for (int t = 0; t < data->num_tetrahedra; t++)
        for (int f = 0; f < 4; f++)
            if (glued_back(data, t, f))
                join_sheets(forest, t, data->tetrahedron_data[t].neighbor_index[f],
                            even_gluing(permutation_from_images(data->tetrahedron_data[t].gluing[f])) ? 1 : 0);
    Boolean one_sided = FALSE;
    for (int t = 0; t < data->num_tetrahedra; t++)
        if (forest.one_sided[t])
            one_sided = TRUE;
    free_sheet_forest(forest);
    return one_sided;
}

// --- the checks of the curves, made only when cusps are given ----------------

// Every count in absolute value, added up over the record; the sum stops as
// soon as it is too large, so it cannot overflow.
Boolean curve_total_is_bounded(const TriangulationData *data)
{
    long long total = 0;
    for (int t = 0; t < data->num_tetrahedra; t++)
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++) {
                        total += std::llabs(static_cast<long long>(data->tetrahedron_data[t].curve[c][h][v][f]));
                        if (total > max_curve_count_total)
                            return FALSE;
                    }
    return TRUE;
}

// The corner triangle at v has no side in face v.
Boolean counts_only_on_sides(const TriangulationData *data)
{
    for (int t = 0; t < data->num_tetrahedra; t++)
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    if (data->tetrahedron_data[t].curve[c][h][v][v] != 0)
                        return FALSE;
    return TRUE;
}

// What enters a corner triangle leaves it.
Boolean corner_sums_vanish(const TriangulationData *data)
{
    for (int t = 0; t < data->num_tetrahedra; t++)
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++) {
                    int sum = 0;
                    for (int f = 0; f < 4; f++)
                        if (f != v)
                            sum += data->tetrahedron_data[t].curve[c][h][v][f];
                    if (sum != 0)
                        return FALSE;
                }
    return TRUE;
}

// A strand leaving through side f of the triangle at v enters the triangle
// at gluing[f][v] of the neighbour through side gluing[f][f], on the same
// sheet across an odd gluing and on the other across an even one. A face
// whose neighbour does not glue it back by the inverse is passed over here:
// it ends the import in the fatal check of the built gluings.
Boolean counts_match_across_faces(const TriangulationData *data)
{
    for (int t = 0; t < data->num_tetrahedra; t++) {
        const TetrahedronData *tet_data = &data->tetrahedron_data[t];
        for (int f = 0; f < 4; f++) {
            const int *g = tet_data->gluing[f];
            const TetrahedronData *nbr_data = &data->tetrahedron_data[tet_data->neighbor_index[f]];
            const Permutation gluing = permutation_from_images(g);
            if (!glued_back(data, t, f))
                continue;
            for (int c = M; c <= L; c++)
                for (int h = 0; h < 2; h++) {
                    const int nbr_h = even_gluing(gluing) ? 1 - h : h;
                    for (int v = 0; v < 4; v++)
                        if (v != f && nbr_data->curve[c][nbr_h][g[v]][g[f]] != -tet_data->curve[c][h][v][f])
                            return FALSE;
                }
        }
    }
    return TRUE;
}

// One named check per rule, in this order: the counts and gluings first,
// since every later check indexes by them, and the curves' size before any
// sum of them is formed.
Boolean data_describes_triangulation(const TriangulationData *data)
{
    if (data == nullptr || !counts_are_sound(data))
        return FALSE;
    if (!gluings_are_sound(data) || !no_face_glued_to_itself(data) || !declared_nonorientability_holds(data))
        return FALSE;
    // Without cusps the record's cusp indices and curves are not read.
    if (data->num_or_cusps + data->num_nonor_cusps == 0)
        return TRUE;
    if (!cusp_topologies_are_sound(data) || !cusp_indices_are_sound(data) || !cusps_fit_their_links(data))
        return FALSE;
    if (!curve_total_is_bounded(data) || !counts_only_on_sides(data))
        return FALSE;
    return corner_sums_vanish(data) && counts_match_across_faces(data) ? TRUE : FALSE;
}

}  // namespace
