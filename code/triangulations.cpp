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
#include "cusp_fundamental_domains.h"
#include "triangulations.h"

const KernelForms shared_forms = {.program = "shared"};
const KernelForms *kernel_forms = &shared_forms;

void initialize_triangulation(Triangulation *manifold)
{
    // Fields the records leave unset are zeroed, so copies and dumps never
    // read garbage.
    std::memset(static_cast<void *>(manifold), 0, sizeof *manifold);
    manifold->name = nullptr;
    manifold->num_tetrahedra = 0;
    manifold->num_singular_arcs = 0;
    manifold->approach_value = 1.0;
    manifold->solution_type[complete] = solution_none;
    manifold->solution_type[filled] = solution_none;
    manifold->orientability = orientability_unknown;
    manifold->num_cusps = 0;
    manifold->num_or_cusps = 0;
    manifold->num_nonor_cusps = 0;
    manifold->num_generators = 0;
    manifold->CS_value_is_known = FALSE;
    manifold->CS_fudge_is_known = FALSE;
    manifold->CS_value[ultimate] = 0.0;
    manifold->CS_value[penultimate] = 0.0;
    manifold->CS_fudge[ultimate] = 0.0;
    manifold->CS_fudge[penultimate] = 0.0;

    initialize_tetrahedron(&manifold->tet_list_begin);
    initialize_tetrahedron(&manifold->tet_list_end);
    initialize_edge_class(&manifold->edge_list_begin);
    initialize_edge_class(&manifold->edge_list_end);
    initialize_cusp(&manifold->cusp_list_begin);
    initialize_cusp(&manifold->cusp_list_end);

    manifold->tet_list_begin.prev = nullptr;
    manifold->tet_list_begin.next = &manifold->tet_list_end;
    manifold->tet_list_end.prev = &manifold->tet_list_begin;
    manifold->tet_list_end.next = nullptr;

    manifold->edge_list_begin.prev = nullptr;
    manifold->edge_list_begin.next = &manifold->edge_list_end;
    manifold->edge_list_end.prev = &manifold->edge_list_begin;
    manifold->edge_list_end.next = nullptr;

    manifold->cusp_list_begin.prev = nullptr;
    manifold->cusp_list_begin.next = &manifold->cusp_list_end;
    manifold->cusp_list_end.prev = &manifold->cusp_list_begin;
    manifold->cusp_list_end.next = nullptr;
}

void initialize_tetrahedron(Tetrahedron *tet)
{
    std::memset(static_cast<void *>(tet), 0, sizeof *tet);
    for (int i = 0; i < 4; i++) {
        tet->neighbor[i] = nullptr;
        tet->gluing[i] = 0;
        tet->cusp[i] = nullptr;
        tet->generator_status[i] = generator_unassigned;
        tet->generator_index[i] = -1;
        tet->generator_parity[i] = parity_unset;
        tet->corner[i] = Zero;
        tet->tilt[i] = -1e17;
    }
    for (int c = 0; c < 2; c++)
        for (int h = 0; h < 2; h++)
            for (int v = 0; v < 4; v++)
                for (int f = 0; f < 4; f++)
                    tet->curve[c][h][v][f] = 0;
    for (int e = 0; e < 6; e++) {
        tet->edge_class[e] = nullptr;
        tet->edge_orientation[e] = orientation_unset;
    }
    for (int h = 0; h < 2; h++) {
        tet->shape[h] = nullptr;
        tet->shape_history[h] = nullptr;
    }
    tet->generator_path = -2;
    tet->cross_section = nullptr;
    tet->canonize_info = nullptr;
    tet->cusp_nbhd_position = nullptr;
    for (int s = 0; s < 2; s++) {
        for (int e = 0; e < 6; e++) {
            tet->dihedral_angle[s][e] = 1.0471975511965979;
            tet->use_orientation_parameter[s][e] = FALSE;
        }
        tet->orientation_parameter[s] = 100.0;
    }
    tet->extra = nullptr;
    tet->prev = nullptr;
    tet->next = nullptr;
}

void initialize_edge_class(EdgeClass *edge_class)
{
    std::memset(static_cast<void *>(edge_class), 0, sizeof *edge_class);
    edge_class->is_singular = FALSE;
    edge_class->singular_index = -1;
    edge_class->singular_order = 1.0;
    edge_class->inner_product[ultimate] = -1.0;
    edge_class->inner_product[penultimate] = -1.0;
    edge_class->order = 0;
    edge_class->incident_tet = nullptr;
    edge_class->incident_edge_index = -1;
    edge_class->num_incident_generators = -1;
    edge_class->complex_edge_equation = nullptr;
    edge_class->real_edge_equation_re = nullptr;
    edge_class->real_edge_equation_im = nullptr;
    edge_class->prev = nullptr;
    edge_class->next = nullptr;
}

void initialize_cusp(Cusp *cusp)
{
    std::memset(static_cast<void *>(cusp), 0, sizeof *cusp);
    cusp->inner_product[ultimate] = 0.5;
    cusp->inner_product[penultimate] = 0.5;
    cusp->topology = cusp_topology_unknown;
    cusp->is_complete = TRUE;
    cusp->m = 0.0;
    cusp->l = 0.0;
    for (int u = 0; u < 2; u++)
        for (int c = 0; c < 2; c++)
            cusp->holonomy[u][c] = Zero;
    cusp->complex_cusp_equation = nullptr;
    cusp->real_cusp_equation_re = nullptr;
    cusp->real_cusp_equation_im = nullptr;
    cusp->cusp_shape[complete] = Zero;
    cusp->cusp_shape[filled] = Zero;
    cusp->shape_precision[complete] = 0;
    cusp->shape_precision[filled] = 0;
    cusp->index = 255;
    cusp->displacement = 0.0;
    cusp->displacement_exp = 1.0;
    cusp->is_finite = FALSE;
    cusp->matching_cusp = nullptr;
    cusp->prev = nullptr;
    cusp->next = nullptr;
    cusp->fundamental_domain = nullptr;
    cusp->num_generators = 0;
    cusp->num_cone_points = 0;
    cusp->cone_points = nullptr;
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
    int num_edge_classes = 0;
    for (EdgeClass *edge = manifold->edge_list_begin.next; edge != &manifold->edge_list_end; edge = edge->next)
        num_edge_classes++;
    return num_edge_classes == manifold->num_tetrahedra ? result_ok : result_failed;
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
    for (Tetrahedron *tet = manifold->tet_list_begin.next; tet != &manifold->tet_list_end; tet = tet->next)
        tet->index = count++;
}

void number_the_edge_classes(Triangulation *manifold)
{
    int count = 0;
    for (EdgeClass *edge = manifold->edge_list_begin.next; edge != &manifold->edge_list_end; edge = edge->next)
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

    for (Tetrahedron *tet = manifold->tet_list_begin.next; tet != &manifold->tet_list_end; tet = tet->next)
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
        ShapeInversion *copy = static_cast<ShapeInversion *>(my_malloc(sizeof(ShapeInversion)));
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

// Counterparts of source records. An empty pointer stays empty; a pointer to
// a record outside the source's lists cannot be carried into the copy.
Tetrahedron *new_tet_of(const CopyTables &tables, Tetrahedron *source_tet)
{
    if (source_tet == nullptr)
        return nullptr;
    int k = source_tet->index;
    if (k < 0 || k >= tables.num_tetrahedra || tables.source_tets[k] != source_tet)
        uFatalError("copy_triangulation", "triangulations");
    return tables.new_tets[k];
}

EdgeClass *new_edge_of(const CopyTables &tables, EdgeClass *source_edge)
{
    if (source_edge == nullptr)
        return nullptr;
    int k = source_edge->index;
    if (k < 0 || k >= tables.num_edge_classes || tables.source_edges[k] != source_edge)
        uFatalError("copy_triangulation", "triangulations");
    return tables.new_edges[k];
}

Cusp *find_new_cusp(const CopyTables &tables, Cusp *source_cusp)
{
    CuspCounterpart key = {source_cusp, nullptr};
    CuspCounterpart *end = tables.cusps + tables.num_cusps;
    CuspCounterpart *found = std::lower_bound(tables.cusps, end, key, source_address_less);
    return found != end && found->source == source_cusp ? found->copy : nullptr;
}

Cusp *new_cusp_of(const CopyTables &tables, Cusp *source_cusp)
{
    if (source_cusp == nullptr)
        return nullptr;
    Cusp *copy = find_new_cusp(tables, source_cusp);
    if (copy == nullptr)
        uFatalError("copy_triangulation", "triangulations");
    return copy;
}

// For the links that only some operations keep (matching and stopper
// cusps, a cusp's base tetrahedron): the counterpart when the record is the
// source's own, else none.
Cusp *new_cusp_or_none(const CopyTables &tables, Cusp *source_cusp)
{
    return source_cusp == nullptr ? nullptr : find_new_cusp(tables, source_cusp);
}

Tetrahedron *new_tet_or_none(const CopyTables &tables, Tetrahedron *source_tet)
{
    if (source_tet == nullptr)
        return nullptr;
    int k = source_tet->index;
    if (k < 0 || k >= tables.num_tetrahedra || tables.source_tets[k] != source_tet)
        return nullptr;
    return tables.new_tets[k];
}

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

void copy_tetrahedron(const CopyTables &tables, Tetrahedron *source, Tetrahedron *copy)
{
    std::memcpy(static_cast<void *>(copy), source, sizeof *copy);
    for (int f = 0; f < 4; f++)
        copy->neighbor[f] = new_tet_of(tables, source->neighbor[f]);
    for (int v = 0; v < 4; v++)
        copy->cusp[v] = new_cusp_of(tables, source->cusp[v]);
    for (int e = 0; e < 6; e++)
        copy->edge_class[e] = new_edge_of(tables, source->edge_class[e]);
    for (int h = complete; h <= filled; h++) {
        if (source->shape[h] != nullptr) {
            copy->shape[h] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
            *copy->shape[h] = *source->shape[h];
        }
        copy_shape_history(source->shape_history[h], &copy->shape_history[h]);
    }
    if (source->cusp_nbhd_position != nullptr) {
        copy->cusp_nbhd_position = static_cast<CuspNbhdPosition *>(my_malloc(sizeof(CuspNbhdPosition)));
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
    copy->incident_tet = new_tet_of(tables, source->incident_tet);
    // Equation rows belong to the solver run that built them.
    copy->complex_edge_equation = nullptr;
    copy->real_edge_equation_re = nullptr;
    copy->real_edge_equation_im = nullptr;
    copy->prev = copy->next = nullptr;
}

void copy_cusp(const CopyTables &tables, Cusp *source, Cusp *copy)
{
    std::memcpy(static_cast<void *>(copy), source, sizeof *copy);
    copy->complex_cusp_equation = nullptr;
    copy->real_cusp_equation_re = nullptr;
    copy->real_cusp_equation_im = nullptr;
    copy->matching_cusp = new_cusp_or_none(tables, source->matching_cusp);
    copy->stopper_cusp = new_cusp_or_none(tables, source->stopper_cusp);
    copy->basepoint_tet = new_tet_or_none(tables, source->basepoint_tet);
    // Releasing both triangulations must not release one domain twice; the
    // copy has none.
    copy->fundamental_domain = nullptr;
    copy->num_generators = 0;
    if (source->cone_points != nullptr && !kernel_forms->copy_shares_cone_points) {
        copy->cone_points = static_cast<int *>(my_malloc(source->num_cone_points * sizeof(int)));
        for (int i = 0; i < source->num_cone_points; i++)
            copy->cone_points[i] = source->cone_points[i];
    }
    copy->prev = copy->next = nullptr;
}
}  // namespace

void copy_triangulation(Triangulation *source, Triangulation **destination_ptr)
{
    Triangulation *destination = static_cast<Triangulation *>(my_malloc(sizeof(Triangulation)));
    std::memcpy(static_cast<void *>(destination), source, sizeof *destination);
    if (source->name != nullptr) {
        destination->name = static_cast<char *>(my_malloc(std::strlen(source->name) + 1));
        std::strcpy(destination->name, source->name);
    }
    make_lists_empty(destination);

    number_the_tetrahedra(source);
    number_the_edge_classes(source);

    CopyTables tables;
    tables.num_tetrahedra = 0;
    for (Tetrahedron *tet = source->tet_list_begin.next; tet != &source->tet_list_end; tet = tet->next)
        tables.num_tetrahedra++;
    tables.num_edge_classes = count_the_edge_classes(source);
    tables.num_cusps = 0;
    for (Cusp *cusp = source->cusp_list_begin.next; cusp != &source->cusp_list_end; cusp = cusp->next)
        tables.num_cusps++;

    tables.source_tets = static_cast<Tetrahedron **>(my_malloc(tables.num_tetrahedra * sizeof(Tetrahedron *)));
    tables.new_tets = static_cast<Tetrahedron **>(my_malloc(tables.num_tetrahedra * sizeof(Tetrahedron *)));
    tables.source_edges = static_cast<EdgeClass **>(my_malloc(tables.num_edge_classes * sizeof(EdgeClass *)));
    tables.new_edges = static_cast<EdgeClass **>(my_malloc(tables.num_edge_classes * sizeof(EdgeClass *)));
    tables.cusps = static_cast<CuspCounterpart *>(my_malloc(tables.num_cusps * sizeof(CuspCounterpart)));

    int k = 0;
    for (Tetrahedron *tet = source->tet_list_begin.next; tet != &source->tet_list_end; tet = tet->next, k++) {
        tables.source_tets[k] = tet;
        tables.new_tets[k] = static_cast<Tetrahedron *>(my_malloc(sizeof(Tetrahedron)));
    }
    k = 0;
    for (EdgeClass *edge = source->edge_list_begin.next; edge != &source->edge_list_end; edge = edge->next, k++) {
        tables.source_edges[k] = edge;
        tables.new_edges[k] = static_cast<EdgeClass *>(my_malloc(sizeof(EdgeClass)));
    }
    k = 0;
    for (Cusp *cusp = source->cusp_list_begin.next; cusp != &source->cusp_list_end; cusp = cusp->next, k++) {
        tables.cusps[k].source = cusp;
        tables.cusps[k].copy = static_cast<Cusp *>(my_malloc(sizeof(Cusp)));
    }
    // The copies are appended in the source's list order below, so the list
    // order is kept; the table itself is sorted only for the look-up.
    Cusp **new_cusps_in_order = static_cast<Cusp **>(my_malloc(tables.num_cusps * sizeof(Cusp *)));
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
    for (Cusp *cusp = source->cusp_list_begin.next; cusp != &source->cusp_list_end; cusp = cusp->next, k++) {
        copy_cusp(tables, cusp, new_cusps_in_order[k]);
        insert_cusp_before(new_cusps_in_order[k], &destination->cusp_list_end);
    }

    my_free(new_cusps_in_order);
    my_free(tables.cusps);
    my_free(tables.new_edges);
    my_free(tables.source_edges);
    my_free(tables.new_tets);
    my_free(tables.source_tets);

    *destination_ptr = destination;
}
