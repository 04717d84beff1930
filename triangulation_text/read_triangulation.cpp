// The reader of the triangulation text format: parse into edge lines and
// tokens, verify, and build the triangulation with its edge classes and cusps.
// A text reaches the build only when every tetrahedron's six edges are named
// exactly once and every face is glued one way only, so the build's gluings
// are mutual and every walk round an edge follows one edge line. Nor can a
// face then be glued to itself: a fold maps the edge between the two
// vertices it exchanges onto itself, reversed, and the one line round that
// edge would name its tetrahedron edge twice or glue the face a second way.

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel.h"
#include "triangulation_text.h"
#include "cusps.h"
#include "edge_classes.h"
#include "my_identify_solution_type.h"
#include "triangulations.h"

const int vertex_at_faces[4][4] = {
    {9, 2, 3, 1},
    {3, 9, 0, 2},
    {1, 3, 9, 0},
    {2, 0, 1, 9},
};

namespace {
constexpr int line_buffer_size = 2000;

// --- scanning ---------------------------------------------------------------

int skip_whitespace(FILE *fp)
{
    int c = std::getc(fp);
    while (c != EOF && std::isspace(c))
        c = std::getc(fp);
    return c;
}

// A decimal integer after optional whitespace, as a formatted read of one int
// takes it; the character after the digits is left unread. A number beyond
// the range of int is taken whole and reported through out_of_range, its
// value 0.
Boolean read_integer(FILE *fp, int *value, Boolean *out_of_range)
{
    int c = skip_whitespace(fp);
    Boolean negative = FALSE;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(fp);
    }
    if (c == EOF || !std::isdigit(c)) {
        if (c != EOF)
            std::ungetc(c, fp);
        return FALSE;
    }
    const long long largest_magnitude = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    Boolean too_large = FALSE;
    while (c != EOF && std::isdigit(c)) {
        if (!too_large) {
            magnitude = 10 * magnitude + (c - '0');
            if (magnitude > largest_magnitude)
                too_large = TRUE;
        }
        c = std::getc(fp);
    }
    if (c != EOF)
        std::ungetc(c, fp);
    if (too_large) {
        *out_of_range = TRUE;
        *value = 0;
    } else
        *value = static_cast<int>(negative ? -magnitude : magnitude);
    return TRUE;
}

// Appends the run of decimal digits starting at ch to text; returns the
// character after the run.
int take_digits(FILE *fp, int ch, std::string *text, int *num_digits)
{
    while (ch != EOF && std::isdigit(ch)) {
        text->push_back(static_cast<char>(ch));
        ++*num_digits;
        ch = std::getc(fp);
    }
    return ch;
}

// A decimal real number after optional whitespace: sign, digits, a fraction,
// an exponent, of any length. As a formatted read takes it, an exponent
// letter without digits is consumed and adds nothing.
Boolean read_real(FILE *fp, double *value)
{
    std::string mantissa;
    int mantissa_digits = 0;
    int c = skip_whitespace(fp);
    if (c == '+' || c == '-') {
        mantissa.push_back(static_cast<char>(c));
        c = std::getc(fp);
    }
    c = take_digits(fp, c, &mantissa, &mantissa_digits);
    if (c == '.') {
        mantissa.push_back('.');
        c = take_digits(fp, std::getc(fp), &mantissa, &mantissa_digits);
    }
    if (mantissa_digits == 0) {
        if (c != EOF)
            std::ungetc(c, fp);
        return FALSE;
    }

    std::string exponent = "e";
    int exponent_digits = 0;
    if (c == 'e' || c == 'E') {
        c = std::getc(fp);
        if (c == '+' || c == '-') {
            exponent.push_back(static_cast<char>(c));
            c = std::getc(fp);
        }
        c = take_digits(fp, c, &exponent, &exponent_digits);
    }
    if (c != EOF)
        std::ungetc(c, fp);
    if (exponent_digits > 0)
        mantissa += exponent;
    *value = std::strtod(mantissa.c_str(), nullptr);
    return TRUE;
}

// The file's numbers count from 1, the parsed records' from 0. The least
// int stays where it is: it is below 0 either way, and that is all that is
// asked of it (a label below 1 is no singular label, a tetrahedron number
// below 1 is refused, and the edge number is not used).
int counted_from_zero(int number) { return number == INT_MIN ? INT_MIN : number - 1; }

int face_of_letter(int letter)
{
    switch (letter) {
    case 'u': return 0;
    case 'v': return 1;
    case 'w': return 2;
    default: return 3;
    }
}

// --- gluings ------------------------------------------------------------------

// The gluing across face a of a token (t, a, b) whose successor round the edge
// is (t', c, d): a to d, b to c, and the remaining vertices accordingly.
Permutation token_gluing(const EdgeToken *token, const EdgeToken *next)
{
    int a = token->face1, b = token->face2, c = next->face1, d = next->face2;
    int image[4];
    image[a] = d;
    image[b] = c;
    image[vertex_at_faces[a][b]] = vertex_at_faces[c][d];
    image[vertex_at_faces[b][a]] = vertex_at_faces[d][c];
    return permutation_from_images(image);
}

const EdgeToken *next_round_edge(const EdgeLine *line, const EdgeToken *token)
{
    return token->next != nullptr ? token->next : line->first_token;
}

// --- verification ---------------------------------------------------------------

size_t count_tokens(const TriangulationText *text)
{
    size_t num_tokens = 0;
    for (const EdgeLine *line = text->first_edge; line != nullptr; line = line->next)
        for (const EdgeToken *token = line->first_token; token != nullptr; token = token->next)
            num_tokens++;
    return num_tokens;
}

Boolean every_line_has_tokens_of_positive_tetrahedra(const TriangulationText *text)
{
    for (const EdgeLine *line = text->first_edge; line != nullptr; line = line->next) {
        if (line->first_token == nullptr)
            return FALSE;
        for (const EdgeToken *token = line->first_token; token != nullptr; token = token->next)
            if (token->tet < 0)
                return FALSE;
    }
    return TRUE;
}

// Every tetrahedron's six face pairs named exactly once. Called only when the
// token count is six per tetrahedron, so the marks are no larger than the
// tokens already read.
Boolean every_edge_named_once(const TriangulationText *text)
{
    const size_t num_tetrahedra = static_cast<size_t>(text->num_tetrahedra);
    Boolean *marks = my_new<Boolean>(num_tetrahedra * 16);
    for (size_t t = 0; t < num_tetrahedra; t++)
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                marks[16 * t + 4 * a + b] = a == b;
    Boolean valid = TRUE;
    for (const EdgeLine *line = text->first_edge; valid && line != nullptr; line = line->next)
        for (const EdgeToken *token = line->first_token; valid && token != nullptr; token = token->next) {
            Boolean *tet_marks = marks + 16 * static_cast<size_t>(token->tet);
            if (tet_marks[4 * token->face1 + token->face2])
                valid = FALSE;
            tet_marks[4 * token->face1 + token->face2] = TRUE;
            tet_marks[4 * token->face2 + token->face1] = TRUE;
        }
    for (size_t i = 0; valid && i < 16 * num_tetrahedra; i++)
        if (!marks[i])
            valid = FALSE;
    my_free(marks);
    return valid;
}

Boolean singular_labels_in_range(const TriangulationText *text)
{
    int num_singular_lines = 0;
    for (const EdgeLine *line = text->first_edge; line != nullptr; line = line->next)
        if (line->singular_index >= 0)
            num_singular_lines++;
    for (const EdgeLine *line = text->first_edge; line != nullptr; line = line->next)
        if (line->singular_index >= num_singular_lines)
            return FALSE;
    return TRUE;
}

// The build's face writes, simulated: refused when one face would be glued
// two different ways (a later write silently overwriting an earlier one
// would leave neighbours that are not mutual).
struct FaceWrite {
    int neighbor;  // -1 while the face is not yet written
    Permutation gluing;
};

Boolean record_face_write(FaceWrite *faces, int tet, int face, int neighbor, Permutation gluing)
{
    FaceWrite *slot = &faces[4 * static_cast<size_t>(tet) + face];
    if (slot->neighbor >= 0 && (slot->neighbor != neighbor || slot->gluing != gluing))
        return FALSE;
    slot->neighbor = neighbor;
    slot->gluing = gluing;
    return TRUE;
}

Boolean gluings_consistent(const TriangulationText *text)
{
    const size_t num_faces = 4 * static_cast<size_t>(text->num_tetrahedra);
    FaceWrite *faces = my_new<FaceWrite>(num_faces);
    for (size_t i = 0; i < num_faces; i++)
        faces[i] = {-1, 0};
    Boolean consistent = TRUE;
    for (const EdgeLine *line = text->first_edge; consistent && line != nullptr; line = line->next)
        for (const EdgeToken *token = line->first_token; consistent && token != nullptr; token = token->next) {
            const EdgeToken *next = next_round_edge(line, token);
            Permutation gluing = token_gluing(token, next);
            consistent = record_face_write(faces, token->tet, token->face1, next->tet, gluing) &&
                         record_face_write(faces, next->tet, next->face2, token->tet, inverse_permutation[gluing]);
        }
    my_free(faces);
    return consistent;
}
}

// --- the public operations ----------------------------------------------------

Triangulation *readTriangulation(FILE *fp)
{
    TriangulationText *text = readEdgeFormat(fp);
    Triangulation *manifold = nullptr;
    if (verifyEdgeFormat(text))
        manifold = edgeFormatToTriangulation(text);
    else
        std::fprintf(stderr, "failed to verify tri\n");
    freeEdgeFormat(text);
    return manifold;
}

TriangulationText *readEdgeFormat(FILE *fp)
{
    TriangulationText *text = my_new<TriangulationText>(1);
    text->num_tetrahedra = 0;
    text->first_edge = nullptr;
    text->number_out_of_range = FALSE;

    char line[line_buffer_size];
    if (std::fgets(line, line_buffer_size, fp) == nullptr || std::strcmp(line, "% ulk\n") != 0)
        // The system's own fatal texts, deliberate and pinned by the reader tests.
        uFatalError("bad file", "poo");
    // Line 2 carries nothing; the rest of a longer line is read as data.
    if (std::fgets(line, line_buffer_size, fp) == nullptr)
        return text;

    EdgeLine **line_tail = &text->first_edge;
    while (TRUE) {
        // A number beyond int counts only in a line or token that is then
        // appended: an unfinished one ends the data like any other.
        int edge_number, label;
        double order;
        Boolean fields_out_of_range = FALSE;
        if (!read_integer(fp, &edge_number, &fields_out_of_range) ||
            !read_integer(fp, &label, &fields_out_of_range) || !read_real(fp, &order))
            break;
        if (fields_out_of_range)
            text->number_out_of_range = TRUE;
        EdgeLine *edge_line = my_new<EdgeLine>(1);
        edge_line->index = counted_from_zero(edge_number);
        edge_line->singular_index = counted_from_zero(label);
        edge_line->singular_order = order;
        edge_line->first_token = nullptr;
        edge_line->next = nullptr;
        *line_tail = edge_line;
        line_tail = &edge_line->next;

        EdgeToken **token_tail = &edge_line->first_token;
        while (TRUE) {
            int tet_number;
            Boolean tet_out_of_range = FALSE;
            if (!read_integer(fp, &tet_number, &tet_out_of_range))
                break;
            int letter1 = std::getc(fp);
            if (letter1 == EOF)
                break;
            int letter2 = std::getc(fp);
            if (letter2 == EOF)
                break;
            EdgeToken *token = my_new<EdgeToken>(1);
            token->tet = counted_from_zero(tet_number);
            token->face1 = face_of_letter(letter1);
            token->face2 = face_of_letter(letter2);
            token->next = nullptr;
            *token_tail = token;
            token_tail = &token->next;
            if (tet_out_of_range)
                text->number_out_of_range = TRUE;
            if (tet_number > text->num_tetrahedra)
                text->num_tetrahedra = tet_number;
            if (std::getc(fp) == '\n')
                break;
        }

        if (std::getc(fp) == '\n')
            break;
    }
    return text;
}

int verifyEdgeFormat(TriangulationText *text)
{
    if (text->number_out_of_range)
        return 0;
    if (!every_line_has_tokens_of_positive_tetrahedra(text))
        return 0;
    // Six tokens per tetrahedron exactly: checked before any table sized by
    // the largest tetrahedron number is allocated.
    if (count_tokens(text) != 6 * static_cast<size_t>(text->num_tetrahedra))
        return 0;
    if (!every_edge_named_once(text))
        return 0;
    if (!singular_labels_in_range(text))
        return 0;
    if (!gluings_consistent(text))
        return 0;
    return 1;
}

Triangulation *edgeFormatToTriangulation(TriangulationText *text)
{
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    manifold->num_tetrahedra = text->num_tetrahedra;

    const size_t num_tetrahedra = static_cast<size_t>(text->num_tetrahedra);
    Tetrahedron **tet_of_number = my_new<Tetrahedron *>(num_tetrahedra);
    for (size_t t = 0; t < num_tetrahedra; t++) {
        tet_of_number[t] = my_new<Tetrahedron>(1);
        initialize_tetrahedron(tet_of_number[t]);
        insert_tetrahedron_before(tet_of_number[t], &manifold->tet_list_end);
    }

    for (EdgeLine *line = text->first_edge; line != nullptr; line = line->next)
        for (EdgeToken *token = line->first_token; token != nullptr; token = token->next) {
            const EdgeToken *next = next_round_edge(line, token);
            Tetrahedron *tet = tet_of_number[token->tet];
            Tetrahedron *next_tet = tet_of_number[next->tet];
            Permutation gluing = token_gluing(token, next);
            tet->neighbor[token->face1] = next_tet;
            next_tet->neighbor[next->face2] = tet;
            tet->gluing[token->face1] = gluing;
            next_tet->gluing[next->face2] = inverse_permutation[gluing];
        }

    create_edge_classes(manifold);
    orient_edge_classes(manifold);

    for (EdgeLine *line = text->first_edge; line != nullptr; line = line->next) {
        EdgeToken *first = line->first_token;
        EdgeClass *edge = tet_of_number[first->tet]->edge_class[edge_between_faces[first->face1][first->face2]];
        if (line->singular_index < 0) {
            edge->is_singular = FALSE;
            edge->singular_order = 1.0;
            edge->singular_index = -1;
        } else {
            edge->is_singular = TRUE;
            edge->singular_order = line->singular_order;
            edge->singular_index = line->singular_index;
            manifold->num_singular_arcs++;
        }
    }

    create_cusps(manifold);
    count_cusps(manifold);
    // dedup's build reads no cone points.
    if (kernel_forms->reader_identifies_cusps)
        identify_cusps(manifold);

    my_free(tet_of_number);
    return manifold;
}

void freeEdgeFormat(TriangulationText *text)
{
    if (text == nullptr)
        return;
    EdgeLine *line = text->first_edge;
    while (line != nullptr) {
        EdgeToken *token = line->first_token;
        while (token != nullptr) {
            EdgeToken *next_token = token->next;
            my_free(token);
            token = next_token;
        }
        EdgeLine *next_line = line->next;
        my_free(line);
        line = next_line;
    }
    my_free(text);
}
