// Triangulations as records: the constructors that give every record its
// defaults, the list discipline, the release of a whole triangulation, and
// the whole-triangulation services: numbering, the neighbour and gluing
// check, and the deep copy (which shares no record with its source).
//
// Invariant of the three lists: begin.next ... end.prev run through the
// records in order, every record's prev and next are mutual, begin.prev and
// end.next are empty. Constructors and builders append before the end
// sentinel; the moves insert at the positions they specify.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "kernel.h"
#include "triangulations.h"
#include "cusp_fundamental_domains.h"

const KernelForms shared_forms = {.program = "shared"};
const KernelForms *kernel_forms = &shared_forms;
const TestSeams shared_seams = {};
const TestSeams *test_seams = &shared_seams;

namespace {
// Links each pair of sentinels, carrying its kind's defaults, into an empty list.
void make_lists_empty(Triangulation *manifold)
{
    initialize_tetrahedron(&manifold->tet_list_begin);
    initialize_tetrahedron(&manifold->tet_list_end);
    initialize_edge_class(&manifold->edge_list_begin);
    initialize_edge_class(&manifold->edge_list_end);
    initialize_cusp(&manifold->cusp_list_begin);
    initialize_cusp(&manifold->cusp_list_end);
    manifold->tet_list_begin.next = &manifold->tet_list_end;
    manifold->tet_list_end.prev = &manifold->tet_list_begin;
    manifold->edge_list_begin.next = &manifold->edge_list_end;
    manifold->edge_list_end.prev = &manifold->edge_list_begin;
    manifold->cusp_list_begin.next = &manifold->cusp_list_end;
    manifold->cusp_list_end.prev = &manifold->cusp_list_begin;
}
}  // namespace

// Each constructor zeroes its whole record first, so fields the records
// leave unset never hold garbage for copies and dumps, and every default of
// 0, FALSE, none, Zero or an enumeration's first value is already in place;
// only the other defaults are written.

void initialize_triangulation(Triangulation *manifold)
{
    std::memset(static_cast<void *>(manifold), 0, sizeof *manifold);
    manifold->approach_value = 1.0;
    manifold->orientability = orientability_unknown;
    make_lists_empty(manifold);
}

void initialize_tetrahedron(Tetrahedron *tet)
{
    std::memset(static_cast<void *>(tet), 0, sizeof *tet);
    for (int i = 0; i < 4; i++) {
        tet->generator_index[i] = -1;
        tet->generator_parity[i] = parity_unset;
        tet->tilt[i] = -1e17;
    }
    for (int e = 0; e < 6; e++)
        tet->edge_orientation[e] = orientation_unset;
    tet->generator_path = -2;
    for (int s = ultimate; s <= penultimate; s++) {
        for (int e = 0; e < 6; e++)
            tet->dihedral_angle[s][e] = 1.0471975511965979;
        tet->orientation_parameter[s] = 100.0;
    }
}

void initialize_edge_class(EdgeClass *edge_class)
{
    std::memset(static_cast<void *>(edge_class), 0, sizeof *edge_class);
    edge_class->singular_index = -1;
    edge_class->singular_order = 1.0;
    edge_class->inner_product[ultimate] = -1.0;
    edge_class->inner_product[penultimate] = -1.0;
    edge_class->incident_edge_index = -1;
    edge_class->num_incident_generators = -1;
}

void initialize_cusp(Cusp *cusp)
{
    std::memset(static_cast<void *>(cusp), 0, sizeof *cusp);
    cusp->inner_product[ultimate] = 0.5;
    cusp->inner_product[penultimate] = 0.5;
    cusp->topology = cusp_topology_unknown;
    cusp->is_complete = TRUE;
    cusp->index = 255;
    cusp->displacement_exp = 1.0;
}

void free_triangulation(Triangulation *manifold)
{
    if (manifold == nullptr)
        return;

    if (manifold->name != nullptr)
        my_free(manifold->name);

    while (manifold->tet_list_begin.next != &manifold->tet_list_end) {
        Tetrahedron *dead_tet = manifold->tet_list_begin.next;
        remove_tetrahedron(dead_tet);
        free_tetrahedron(dead_tet);
    }

    while (manifold->edge_list_begin.next != &manifold->edge_list_end) {
        EdgeClass *dead_class = manifold->edge_list_begin.next;
        remove_edge_class(dead_class);
        my_free(dead_class);
    }

    while (manifold->cusp_list_begin.next != &manifold->cusp_list_end) {
        Cusp *dead_cusp = manifold->cusp_list_begin.next;
        remove_cusp(dead_cusp);
        free_cusp(dead_cusp);
    }

    my_free(manifold);
}

Tetrahedron *new_appended_tetrahedron(Triangulation *manifold)
{
    Tetrahedron *tet = my_new<Tetrahedron>(1);
    initialize_tetrahedron(tet);
    insert_tetrahedron_before(tet, &manifold->tet_list_end);
    manifold->num_tetrahedra++;
    return tet;
}

void free_cusp(Cusp *cusp)
{
    // dedup's build shares cone-point arrays between copies and leaves
    // them allocated.
    if (cusp->cone_points != nullptr && kernel_forms->free_releases_cone_points) {
        my_free(cusp->cone_points);
        cusp->cone_points = nullptr;
    }
    if (cusp->fundamental_domain != nullptr)
        free_cusp_fundamental_domain(cusp->fundamental_domain);
    my_free(cusp);
}

void free_tetrahedron(Tetrahedron *tet)
{
    for (int h = 0; h < 2; h++)
        if (tet->shape[h] != nullptr) {
            my_free(tet->shape[h]);
            tet->shape[h] = nullptr;
        }
    clear_shape_history(tet);
    if (tet->cross_section != nullptr)
        my_free(tet->cross_section);
    if (tet->canonize_info != nullptr)
        my_free(tet->canonize_info);
    if (tet->cusp_nbhd_position != nullptr)
        my_free(tet->cusp_nbhd_position);
    if (tet->extra != nullptr)
        my_free(tet->extra);
    my_free(tet);
}

void clear_shape_history(Tetrahedron *tet)
{
    clear_one_shape_history(tet, complete);
    clear_one_shape_history(tet, filled);
}

void clear_one_shape_history(Tetrahedron *tet, FillingStatus which_history)
{
    while (tet->shape_history[which_history] != nullptr) {
        ShapeInversion *dead_node = tet->shape_history[which_history];
        tet->shape_history[which_history] = dead_node->next;
        my_free(dead_node);
    }
}

FuncResult check_Euler_characteristic_of_boundary(Triangulation *manifold)
{
    return count_the_edge_classes(manifold) == manifold->num_tetrahedra ? result_ok : result_failed;
}

// The list operations are written once here for all three record kinds.
namespace {
template <typename Record>
void insert_before(Record *new_record, Record *old_record)
{
    new_record->next = old_record;
    new_record->prev = old_record->prev;
    old_record->prev->next = new_record;
    old_record->prev = new_record;
}

template <typename Record>
void unlink(Record *record)
{
    record->prev->next = record->next;
    record->next->prev = record->prev;
}
}

void insert_tetrahedron_before(Tetrahedron *new_tet, Tetrahedron *old_tet) { insert_before(new_tet, old_tet); }
void insert_edge_class_before(EdgeClass *new_class, EdgeClass *old_class) { insert_before(new_class, old_class); }
void insert_cusp_before(Cusp *new_cusp, Cusp *old_cusp) { insert_before(new_cusp, old_cusp); }
void remove_tetrahedron(Tetrahedron *tet) { unlink(tet); }
void remove_edge_class(EdgeClass *edge_class) { unlink(edge_class); }
void remove_cusp(Cusp *cusp) { unlink(cusp); }

// --- numbering, checking and copying ---------------------------------------

void number_the_tetrahedra(Triangulation *manifold)
{
    int count = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        tet->index = count++;
}

void number_the_edge_classes(Triangulation *manifold)
{
    int count = 0;
    for (EdgeClass *edge : all_edge_classes(manifold))
        edge->index = count++;
}

int count_the_tetrahedra(Triangulation *manifold)
{
    int count = 0;
    for ([[maybe_unused]] Tetrahedron *tet : all_tetrahedra(manifold))
        count++;
    return count;
}

int count_the_edge_classes(Triangulation *manifold)
{
    int count = 0;
    for ([[maybe_unused]] EdgeClass *edge : all_edge_classes(manifold))
        count++;
    return count;
}

int count_the_cusps(Triangulation *manifold)
{
    int count = 0;
    for ([[maybe_unused]] Cusp *cusp : all_cusps(manifold))
        count++;
    return count;
}

void check_neighbors_and_gluings(Triangulation *manifold)
{
    number_the_tetrahedra(manifold);

    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++) {
            Tetrahedron *nbr = tet->neighbor[f];
            Permutation g = tet->gluing[f];
            int nbr_f = evaluate_permutation(g, f);
            char message[256];

            // A missing neighbour is reported as a neighbour contradiction
            // with tetrahedron number -1, rather than followed.
            if (nbr == nullptr || nbr->neighbor[nbr_f] != tet) {
                std::snprintf(message, sizeof message, "inconsistent neighbor data, tet %d face %d to tet %d face %d",
                              tet->index, f, nbr == nullptr ? -1 : nbr->index, nbr_f);
                uAcknowledge(message);
                uFatalError("check_neighbors_and_gluings", "triangulations");
            }
            if (nbr->gluing[nbr_f] != inverse_permutation[g]) {
                std::snprintf(message, sizeof message, "inconsistent gluing data, tet %d face %d to tet %d face %d",
                              tet->index, f, nbr->index, nbr_f);
                uAcknowledge(message);
                uFatalError("check_neighbors_and_gluings", "triangulations");
            }
        }
}

void copy_shape_history(ShapeInversion *source, ShapeInversion **dest)
{
    *dest = nullptr;
    ShapeInversion **tail = dest;
    for (ShapeInversion *node = source; node != nullptr; node = node->next) {
        ShapeInversion *copy = my_new<ShapeInversion>(1);
        copy->wide_angle = node->wide_angle;
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
}

namespace {
// The copy's counterpart of each source cusp, found by the source cusp's
// address. Cusps are matched by list position, so two cusps that happen to
// share an index stay two cusps in the copy.
struct CuspCounterpart {
    Cusp *source;
    Cusp *copy;
};

struct CopyTables {
    int num_tetrahedra;
    Tetrahedron **new_tets;      // by source index
    Tetrahedron **source_tets;   // by source index
    int num_edge_classes;
    EdgeClass **new_edges;       // by source index
    EdgeClass **source_edges;    // by source index
    int num_cusps;
    CuspCounterpart *cusps;      // sorted by source address
};

bool source_address_less(const CuspCounterpart &a, const CuspCounterpart &b)
{
    return std::less<Cusp *>()(a.source, b.source);
}

// The copy's counterpart of a source record, or none when the record is not
// in the source's lists. Tetrahedra and edge classes are found by their
// index, cusps by their address.
template <typename Record>
Record *listed_copy(Record *source_record, int count, Record *const *sources, Record *const *copies)
{
    int k = source_record->index;
    return k >= 0 && k < count && sources[k] == source_record ? copies[k] : nullptr;
}

Tetrahedron *find_copy(const CopyTables &tables, Tetrahedron *source_tet)
{
    return listed_copy(source_tet, tables.num_tetrahedra, tables.source_tets, tables.new_tets);
}

EdgeClass *find_copy(const CopyTables &tables, EdgeClass *source_edge)
{
    return listed_copy(source_edge, tables.num_edge_classes, tables.source_edges, tables.new_edges);
}

Cusp *find_copy(const CopyTables &tables, Cusp *source_cusp)
{
    CuspCounterpart key = {source_cusp, nullptr};
    CuspCounterpart *end = tables.cusps + tables.num_cusps;
    CuspCounterpart *found = std::lower_bound(tables.cusps, end, key, source_address_less);
    return found != end && found->source == source_cusp ? found->copy : nullptr;
}

// An empty pointer stays empty; a pointer to a record outside the source's
// lists cannot be carried into the copy.
template <typename Record>
Record *counterpart(const CopyTables &tables, Record *source_record)
{
    if (source_record == nullptr)
        return nullptr;
    Record *copy = find_copy(tables, source_record);
    if (copy == nullptr)
        uFatalError("copy_triangulation", "triangulations");
    return copy;
}

// For the links that only some operations keep (matching and stopper
// cusps, a cusp's base tetrahedron): the counterpart when the record is the
// source's own, else none.
template <typename Record>
Record *counterpart_or_none(const CopyTables &tables, Record *source_record)
{
    return source_record == nullptr ? nullptr : find_copy(tables, source_record);
}

void copy_tetrahedron(const CopyTables &tables, Tetrahedron *source, Tetrahedron *copy)
{
    std::memcpy(static_cast<void *>(copy), source, sizeof *copy);
    for (int f = 0; f < 4; f++)
        copy->neighbor[f] = counterpart(tables, source->neighbor[f]);
    for (int v = 0; v < 4; v++)
        copy->cusp[v] = counterpart(tables, source->cusp[v]);
    for (int e = 0; e < 6; e++)
        copy->edge_class[e] = counterpart(tables, source->edge_class[e]);
    for (int h = complete; h <= filled; h++) {
        if (source->shape[h] != nullptr) {
            copy->shape[h] = my_new<TetShape>(1);
            *copy->shape[h] = *source->shape[h];
        }
        copy_shape_history(source->shape_history[h], &copy->shape_history[h]);
    }
    if (source->cusp_nbhd_position != nullptr) {
        copy->cusp_nbhd_position = my_new<CuspNbhdPosition>(1);
        *copy->cusp_nbhd_position = *source->cusp_nbhd_position;
    }
    copy->cross_section = nullptr;
    copy->canonize_info = nullptr;
    copy->extra = nullptr;
    // The image under an isometry belongs to the search that set it.
    copy->image = nullptr;
    copy->prev = copy->next = nullptr;
}

void copy_edge_class(const CopyTables &tables, EdgeClass *source, EdgeClass *copy)
{
    std::memcpy(static_cast<void *>(copy), source, sizeof *copy);
    copy->incident_tet = counterpart(tables, source->incident_tet);
    // Equation rows belong to the solver run that built them.
    copy->complex_edge_equation = nullptr;
    copy->real_edge_equation_re = nullptr;
    copy->real_edge_equation_im = nullptr;
    copy->prev = copy->next = nullptr;
}

void copy_cusp(const CopyTables &tables, Cusp *source, Cusp *copy)
{
    copy_cusp_data(source, copy, kernel_forms->copy_shares_cone_points);
    copy->matching_cusp = counterpart_or_none(tables, source->matching_cusp);
    copy->stopper_cusp = counterpart_or_none(tables, source->stopper_cusp);
    copy->basepoint_tet = counterpart_or_none(tables, source->basepoint_tet);
}
}  // namespace

void copy_cusp_data(Cusp *source, Cusp *copy, Boolean share_cone_points)
{
    std::memcpy(static_cast<void *>(copy), source, sizeof *copy);
    copy->complex_cusp_equation = nullptr;
    copy->real_cusp_equation_re = nullptr;
    copy->real_cusp_equation_im = nullptr;
    // Releasing both triangulations must not release one domain twice; the
    // copy has none.
    copy->fundamental_domain = nullptr;
    copy->num_generators = 0;
    if (source->cone_points != nullptr && !share_cone_points) {
        copy->cone_points = my_new<int>(source->num_cone_points);
        for (int i = 0; i < source->num_cone_points; i++)
            copy->cone_points[i] = source->cone_points[i];
    }
    copy->prev = copy->next = nullptr;
}

void copy_triangulation(Triangulation *source, Triangulation **destination_ptr)
{
    Triangulation *destination = my_new<Triangulation>(1);
    std::memcpy(static_cast<void *>(destination), source, sizeof *destination);
    if (source->name != nullptr) {
        destination->name = my_new<char>(std::strlen(source->name) + 1);
        std::strcpy(destination->name, source->name);
    }
    make_lists_empty(destination);

    number_the_tetrahedra(source);
    number_the_edge_classes(source);

    CopyTables tables;
    tables.num_tetrahedra = count_the_tetrahedra(source);
    tables.num_edge_classes = count_the_edge_classes(source);
    tables.num_cusps = count_the_cusps(source);

    tables.source_tets = my_new<Tetrahedron *>(tables.num_tetrahedra);
    tables.new_tets = my_new<Tetrahedron *>(tables.num_tetrahedra);
    tables.source_edges = my_new<EdgeClass *>(tables.num_edge_classes);
    tables.new_edges = my_new<EdgeClass *>(tables.num_edge_classes);
    tables.cusps = my_new<CuspCounterpart>(tables.num_cusps);

    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(source)) {
        tables.source_tets[k] = tet;
        tables.new_tets[k] = my_new<Tetrahedron>(1);
        k++;
    }
    k = 0;
    for (EdgeClass *edge : all_edge_classes(source)) {
        tables.source_edges[k] = edge;
        tables.new_edges[k] = my_new<EdgeClass>(1);
        k++;
    }
    k = 0;
    for (Cusp *cusp : all_cusps(source)) {
        tables.cusps[k].source = cusp;
        tables.cusps[k].copy = my_new<Cusp>(1);
        k++;
    }
    // The copies are appended in the source's list order below, so the list
    // order is kept; the table itself is sorted only for the look-up.
    Cusp **new_cusps_in_order = my_new<Cusp *>(tables.num_cusps);
    for (k = 0; k < tables.num_cusps; k++)
        new_cusps_in_order[k] = tables.cusps[k].copy;
    std::sort(tables.cusps, tables.cusps + tables.num_cusps, source_address_less);

    for (k = 0; k < tables.num_tetrahedra; k++) {
        copy_tetrahedron(tables, tables.source_tets[k], tables.new_tets[k]);
        insert_tetrahedron_before(tables.new_tets[k], &destination->tet_list_end);
    }
    for (k = 0; k < tables.num_edge_classes; k++) {
        copy_edge_class(tables, tables.source_edges[k], tables.new_edges[k]);
        insert_edge_class_before(tables.new_edges[k], &destination->edge_list_end);
    }
    k = 0;
    for (Cusp *cusp : all_cusps(source)) {
        copy_cusp(tables, cusp, new_cusps_in_order[k]);
        insert_cusp_before(new_cusps_in_order[k], &destination->cusp_list_end);
        k++;
    }

    my_free(new_cusps_in_order);
    my_free(tables.cusps);
    my_free(tables.new_edges);
    my_free(tables.source_edges);
    my_free(tables.new_tets);
    my_free(tables.source_tets);

    *destination_ptr = destination;
}
