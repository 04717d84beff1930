// The kernel's accessors. They report what the shape-parameter solver left
// in the records and change only a triangulation's name and its cusps'
// fillings; no solve follows a change.

#include <cmath>
#include <cstring>

#include "kernel.h"
#include "interface.h"
#include "Dehn_coefficients.h"
#include "find_cusp.h"
#include "identify_solution_type.h"
#include "shortest_cusp_basis.h"

namespace {
// The parameter whose angle lies opposite the longest side of the vertex
// triangle: the largest |Im z| / |z|, the first on a tie.
int longest_side(Tetrahedron *tet)
{
    // In a triangle each side is proportional to the sine of the angle opposite it, so comparing
    // sines ranks the sides without building the triangle. Sines of 1, 0.707 and 0.707 give 0.
    int the_longest_side = 0;
    // Starting below zero lets a flat tetrahedron, whose sines are all 0, still pick parameter 0.
    // If no comparison succeeds, as with sines that are not numbers, the index also stays a valid
    // 0.
    double max_sine = -1.0;
    for (int k = 0; k < 3; k++) {
        Complex z = tet->shape[filled]->cwl[ultimate][k].rect;
        // For z = r e^(ia) this quotient is |sin a|, so the angle itself is never computed.
        double sine = std::fabs(z.imag) / complex_modulus(z);
        if (sine > max_sine) {
            max_sine = sine;
            the_longest_side = k;
        }
    }
    return the_longest_side;
}

// A shape in the lower half plane (a degenerate structure's) has no modulus,
// and asking for one must not end the process: it reads as Zero, as an
// unknown shape does.
Complex modulus_if_known(Complex shape, int precision)
{
    // The precision is tested first, so cusp_modulus is never called on a shape without correct
    // digits. A real shape, with imaginary part 0, does go through to it.
    return precision <= 0 || shape.imag < 0.0 ? Zero : cusp_modulus(shape);
}

// Writes through every pointer without testing for nullptr, so get_tet_shape needs all of its
// outputs supplied.
void report_no_shape(double *shape_rect_real, double *shape_rect_imag, double *shape_log_real,
                     double *shape_log_imag, int *precision_rect_real, int *precision_rect_imag,
                     int *precision_log_real, int *precision_log_imag, Boolean *is_geometric)
{
    *shape_rect_real = *shape_rect_imag = *shape_log_real = *shape_log_imag = 0.0;
    *precision_rect_real = *precision_rect_imag = *precision_log_real = *precision_log_imag = 0;
    *is_geometric = FALSE;
}
}  // namespace

// The returned pointer stays usable only until set_triangulation_name next replaces the name,
// since that frees the old string. It may be nullptr when no name was set.
char *get_triangulation_name(Triangulation *manifold)
{
    return manifold->name;
}

void set_triangulation_name(Triangulation *manifold, const char *new_name)
{
    // The copy is made before the old name is freed: new_name may be it.
    char *copy = my_new<char>(strlen(new_name) + 1);
    strcpy(copy, new_name);
    if (manifold->name != nullptr)
        my_free(manifold->name);
    // The triangulation owns the copy, which must come from my_new because the next renaming hands
    // it to my_free.
    manifold->name = copy;
}

SolutionType get_complete_solution_type(Triangulation *manifold)
{
    return manifold->solution_type[complete];
}

SolutionType get_filled_solution_type(Triangulation *manifold)
{
    return manifold->solution_type[filled];
}

int get_num_tetrahedra(Triangulation *manifold)
{
    return manifold->num_tetrahedra;
}

Orientability get_orientability(Triangulation *manifold)
{
    return manifold->orientability;
}

int get_num_cusps(Triangulation *manifold)
{
    return manifold->num_cusps;
}

int get_num_or_cusps(Triangulation *manifold)
{
    return manifold->num_or_cusps;
}

int get_num_nonor_cusps(Triangulation *manifold)
{
    return manifold->num_nonor_cusps;
}

int get_num_generators(Triangulation *manifold)
{
    return manifold->num_generators;
}

int get_max_singularity(Triangulation *manifold)
{
    // Complete cusps and fillings that are not integral add nothing, so a manifold with no
    // integral filling reports 1.
    int max_singularity = 1;
    for (Cusp *cusp : all_cusps(manifold))
        if (!cusp->is_complete && coefficient_is_integral(cusp->m) && coefficient_is_integral(cusp->l)) {
            // The casts are reached only after both coefficients proved integral, and a complete
            // cusp's (0, 0) never gets here. A filling (4, 6) counts as 2, a coprime one such as
            // (3, 2) as 1.
            int singularity = gcd(static_cast<int>(cusp->m), static_cast<int>(cusp->l));
            if (singularity > max_singularity)
                max_singularity = singularity;
        }
    return max_singularity;
}

int get_num_edge_classes(Triangulation *manifold, int edge_class_order, Boolean greater_than_or_equal)
{
    // With classes of orders 4, 6, 6 and 8 and edge_class_order 6, the count is 2 for an exact
    // match and 3 for greater_than_or_equal.
    int count = 0;
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (greater_than_or_equal ? edge->order >= edge_class_order : edge->order == edge_class_order)
            count++;
    return count;
}

void get_cusp_info(Triangulation *manifold, int cusp_index, CuspTopology *topology, Boolean *is_complete, double *m,
                   double *l, Complex *initial_shape, Complex *current_shape, int *initial_shape_precision,
                   int *current_shape_precision, Complex *initial_modulus, Complex *current_modulus)
{
    Cusp *cusp = find_cusp(manifold, cusp_index);

    if (topology != nullptr)
        *topology = cusp->topology;
    if (is_complete != nullptr)
        *is_complete = cusp->is_complete;
    if (m != nullptr)
        *m = cusp->m;
    if (l != nullptr)
        *l = cusp->l;
    if (initial_shape != nullptr)
        *initial_shape = cusp->cusp_shape[complete];
    if (current_shape != nullptr)
        *current_shape = cusp->cusp_shape[filled];
    if (initial_shape_precision != nullptr)
        *initial_shape_precision = cusp->shape_precision[complete];
    if (current_shape_precision != nullptr)
        *current_shape_precision = cusp->shape_precision[filled];
    // The modulus is computed from the cusp's stored shape, not from the output above, so it can
    // be asked for while initial_shape is nullptr.
    if (initial_modulus != nullptr)
        *initial_modulus = modulus_if_known(cusp->cusp_shape[complete], cusp->shape_precision[complete]);
    if (current_modulus != nullptr)
        *current_modulus = modulus_if_known(cusp->cusp_shape[filled], cusp->shape_precision[filled]);
}

FuncResult set_cusp_info(Triangulation *manifold, int cusp_index, Boolean cusp_is_complete, double m, double l)
{
    Cusp *cusp = find_cusp(manifold, cusp_index);

    // The arguments m and l are ignored here. Both coefficients must become 0 because the solver's
    // verify_coefficients ends the process on a complete cusp that has any other value.
    if (cusp_is_complete) {
        cusp->is_complete = TRUE;
        cusp->m = 0.0;
        cusp->l = 0.0;
        return result_ok;
    }
    // Both refusals come before the first write to the cusp, so a rejected filling leaves the old
    // one whole.
    if (m == 0.0 && l == 0.0) {
        uAcknowledge("Can't do (0,0) Dehn filling.");
        return result_bad_input;
    }
    if (cusp->topology == Klein_bottle_cusp && l != 0.0) {
        uAcknowledge("Only (p,0) Dehn fillings are possible on a nonorientable cusp.");
        return result_bad_input;
    }
    // The solution types, shapes and holonomies still describe the previous filling after this,
    // until do_Dehn_filling is run.
    cusp->is_complete = FALSE;
    cusp->m = m;
    cusp->l = l;
    return result_ok;
}

void get_holonomy(Triangulation *manifold, int cusp_index, Complex *meridional_holonomy,
                  Complex *longitudinal_holonomy, int *meridional_precision, int *longitudinal_precision)
{
    Cusp *cusp = find_cusp(manifold, cusp_index);

    if (meridional_holonomy != nullptr)
        *meridional_holonomy = cusp->holonomy[ultimate][M];
    if (longitudinal_holonomy != nullptr) {
        *longitudinal_holonomy = cusp->holonomy[ultimate][L];
        // On a Klein bottle the longitude's holonomy is counted on the
        // double cover, with no rotation.
        if (cusp->topology == Klein_bottle_cusp) {
            // Only the caller's copy is changed; the cusp keeps its full value. A stored 3.0 +
            // 0.2i is reported as 1.5 + 0i.
            longitudinal_holonomy->real *= 0.5;
            longitudinal_holonomy->imag = 0.0;
        }
    }
    if (meridional_precision != nullptr)
        *meridional_precision = complex_decimal_places_of_accuracy(cusp->holonomy[ultimate][M], cusp->holonomy[penultimate][M]);
    // Precision is the agreement between the last two iterates, taken on the stored values. For a
    // Klein bottle cusp it therefore describes the longitude before halving and before its
    // imaginary part is dropped.
    if (longitudinal_precision != nullptr)
        *longitudinal_precision = complex_decimal_places_of_accuracy(cusp->holonomy[ultimate][L], cusp->holonomy[penultimate][L]);
}

void get_tet_shape(Triangulation *manifold, int which_tet, Boolean fixed_alignment, double *shape_rect_real,
                   double *shape_rect_imag, double *shape_log_real, double *shape_log_imag, int *precision_rect_real,
                   int *precision_rect_imag, int *precision_log_real, int *precision_log_imag, Boolean *is_geometric)
{
    // This test precedes the range check, so without a solution any which_tet yields zeros rather
    // than a fatal error.
    if (manifold->solution_type[filled] == solution_none) {
        report_no_shape(shape_rect_real, shape_rect_imag, shape_log_real, shape_log_imag, precision_rect_real,
                        precision_rect_imag, precision_log_real, precision_log_imag, is_geometric);
        return;
    }

    if (which_tet < 0 || which_tet >= manifold->num_tetrahedra)
        uFatalError("get_tet_shape", "interface");
    Tetrahedron *tet = manifold->tet_list_begin.next;
    // The test against the end marker keeps the walk inside the list even if num_tetrahedra were
    // larger than its real length; the check after the loop then reports that mismatch as fatal.
    for (int k = 0; k < which_tet && tet != &manifold->tet_list_end; k++)
        tet = tet->next;
    if (tet == &manifold->tet_list_end)
        uFatalError("get_tet_shape", "interface");

    // The orbifold solver sets solution types without shapes.
    if (tet->shape[filled] == nullptr) {
        report_no_shape(shape_rect_real, shape_rect_imag, shape_log_real, shape_log_imag, precision_rect_real,
                        precision_rect_imag, precision_log_real, precision_log_imag, is_geometric);
        return;
    }

    // The remainder keeps the choice within 0 to 2: a longest side of 0 gives parameter 1, and one
    // of 2 wraps round to 0.
    int the_coordinate_system = fixed_alignment ? 0 : (longest_side(tet) + 1) % 3;
    ComplexWithLog ultimate_shape = tet->shape[filled]->cwl[ultimate][the_coordinate_system];
    // The same parameter index is used for both iterates; otherwise the precisions would compare
    // different edge parameters. The choice of parameter does not affect is_geometric, which looks
    // at all three.
    ComplexWithLog penultimate_shape = tet->shape[filled]->cwl[penultimate][the_coordinate_system];

    *shape_rect_real = ultimate_shape.rect.real;
    *shape_rect_imag = ultimate_shape.rect.imag;
    *shape_log_real = ultimate_shape.log.real;
    *shape_log_imag = ultimate_shape.log.imag;
    *precision_rect_real = decimal_places_of_accuracy(ultimate_shape.rect.real, penultimate_shape.rect.real);
    *precision_rect_imag = decimal_places_of_accuracy(ultimate_shape.rect.imag, penultimate_shape.rect.imag);
    *precision_log_real = decimal_places_of_accuracy(ultimate_shape.log.real, penultimate_shape.log.real);
    *precision_log_imag = decimal_places_of_accuracy(ultimate_shape.log.imag, penultimate_shape.log.imag);

    *is_geometric = tetrahedron_is_geometric(tet);
}
