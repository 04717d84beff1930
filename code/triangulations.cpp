// Triangulations as records: the constructors that give every record its
// defaults, the list discipline, and the release of a whole triangulation.
//
// Invariant of the three lists: begin.next ... end.prev run through the
// records in order, every record's prev and next are mutual, begin.prev and
// end.next are empty. Constructors and builders append before the end
// sentinel; the moves insert at the positions they specify.

#include <cstring>

#include "kernel.h"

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
        // dedup's build shares cone-point arrays between copies and leaves
        // them allocated.
        if (dead_cusp->cone_points != nullptr && kernel_forms->free_releases_cone_points) {
            my_free(dead_cusp->cone_points);
            dead_cusp->cone_points = nullptr;
        }
        if (dead_cusp->fundamental_domain != nullptr)
            free_cusp_fundamental_domain(dead_cusp->fundamental_domain);
        remove_cusp(dead_cusp);
        my_free(dead_cusp);
    }

    my_free(manifold);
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
