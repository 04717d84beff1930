// The locus graph from its file: the reader, the building of the Locus with
// the pairing of edge ends, and the labelling of arcs and components.
// After plantri2locus every slot's other end (nbr, nbr_slot) is another slot
// that points back to it, every connected piece of the diagram is a planar
// map (V - E + F = 2), and every slot carries a component number.

#include <cctype>
#include <climits>
#include <cstring>

#include "kernel.h"
#include "locusbuild.h"

namespace {

// One slot of one meeting.
struct SlotRef {
    int meeting;
    int slot;
};

SlotRef other_end(Locus *locus, SlotRef at)
{
    Meeting *meeting = &locus->meetings[at.meeting];
    return {meeting->nbr[at.slot], meeting->nbr_slot[at.slot]};
}

SlotRef across_crossing(SlotRef at) { return {at.meeting, (at.slot + 2) % 4}; }

int total_slots(Locus *locus)
{
    int count = 0;
    for (int i = 0; i < locus->num_meetings; i++)
        count += locus->meetings[i].valence;
    return count;
}

// A copy of the first `used` records of block in a new block of `capacity`
// records; the old block is released.
template <typename T> T *regrown(T *block, int used, int capacity)
{
    T *grown = my_new<T>(static_cast<size_t>(capacity));
    if (used > 0)
        std::memcpy(grown, block, static_cast<size_t>(used) * sizeof(T));
    my_free(block);
    return grown;
}

// Blocks grow by doubling up to the size the file announces, so a count
// larger than the file costs no more than the records that are there.
constexpr int first_capacity = 64;

int next_capacity(int capacity, int wanted)
{
    return capacity > wanted / 2 ? wanted : 2 * capacity;
}

int read_int_or_die(FILE *fp)
{
    int value;
    if (std::fscanf(fp, "%d", &value) != 1)
        uFatalError("read_file", "locusbuild");
    return value;
}

// The marker: the next character that is not white space, consumed whatever
// it is.
int read_marker_or_die(FILE *fp)
{
    int c;
    do
        c = std::getc(fp);
    while (c != EOF && std::isspace(c));
    if (c == EOF)
        uFatalError("read_file", "locusbuild");
    return c;
}

// One record: degree, marker, then the neighbour indices, each in 0..n-1.
int *read_vertex_list(FILE *fp, int num_records)
{
    int degree = read_int_or_die(fp);
    int marker = read_marker_or_die(fp);
    int sign = marker == '+' ? 1 : marker == '-' ? -1 : 0;
    if (degree < 1 || (sign != 0 && degree != 4))
        uFatalError("read_file", "locusbuild");

    // The list is [degree, sign, neighbours...]: degree + 2 entries.
    if (degree > INT_MAX - 2)
        uFatalError("read_file", "locusbuild");
    const int length = degree + 2;
    int capacity = length < first_capacity ? length : first_capacity;
    int *list = my_new<int>(static_cast<size_t>(capacity));
    list[0] = degree;
    list[1] = sign;
    for (int k = 2; k < length; k++) {
        if (k == capacity) {
            capacity = next_capacity(capacity, length);
            list = regrown(list, k, capacity);
        }
        int index = read_int_or_die(fp);
        if (index < 0 || index >= num_records)
            uFatalError("read_file", "locusbuild");
        list[k] = index;
    }
    return list;
}

// The first position p of the cyclic run of entry `value` in a vertex list:
// the entry at p is value and the one before it is not; -1 when none.
int run_start(const int *list, int value)
{
    int d = list[0];
    for (int p = 0; p < d; p++)
        if (list[2 + p] == value && list[2 + (p + d - 1) % d] != value)
            return p;
    return -1;
}

// The last position of that run: the entry there is value, the next is not.
int run_end(const int *list, int value)
{
    int d = list[0];
    for (int q = 0; q < d; q++)
        if (list[2 + q] == value && list[2 + (q + 1) % d] != value)
            return q;
    return -1;
}

void free_vertex_lists(int num_vertices, int **vertices)
{
    for (int i = 0; i < num_vertices; i++)
        my_free(vertices[i]);
    my_free(vertices);
}

// Every slot's other end must be another slot that points back to it: the
// walks along strands rely on it to end.
void check_pairing(Locus *locus)
{
    for (int i = 0; i < locus->num_meetings; i++)
        for (int s = 0; s < locus->meetings[i].valence; s++) {
            SlotRef end = other_end(locus, {i, s});
            if (end.meeting < 0 || end.meeting >= locus->num_meetings || end.slot < 0 ||
                end.slot >= locus->meetings[end.meeting].valence || (end.meeting == i && end.slot == s))
                uFatalError("get_meeting_info", "locusbuild");
            SlotRef back = other_end(locus, end);
            if (back.meeting != i || back.slot != s)
                uFatalError("get_meeting_info", "locusbuild");
        }
}

// Each connected piece must be a planar map: V - E + F = 2, the faces traced
// by crossing an edge and turning to the next slot round the meeting.
// Without this a rotation drawn on a torus gives finite vertices whose links
// are not spheres.
void check_planarity(Locus *locus)
{
    const int n = locus->num_meetings;
    int *piece = my_new<int>(static_cast<size_t>(n));
    int *first_dart = my_new<int>(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; i++)
        piece[i] = -1;
    first_dart[0] = 0;
    for (int i = 0; i < n; i++)
        first_dart[i + 1] = first_dart[i] + locus->meetings[i].valence;

    // Pieces by a breadth-first search over the neighbours.
    int *queue = my_new<int>(static_cast<size_t>(n));
    int num_pieces = 0;
    for (int start = 0; start < n; start++) {
        if (piece[start] >= 0)
            continue;
        int head = 0, tail = 0;
        piece[start] = num_pieces;
        queue[tail++] = start;
        while (head < tail) {
            Meeting *meeting = &locus->meetings[queue[head++]];
            for (int s = 0; s < meeting->valence; s++)
                if (piece[meeting->nbr[s]] < 0) {
                    piece[meeting->nbr[s]] = num_pieces;
                    queue[tail++] = meeting->nbr[s];
                }
        }
        num_pieces++;
    }

    // Twice V - E + F per piece: 2 per meeting, -1 per slot, 2 per face.
    int *twice_euler = my_new<int>(static_cast<size_t>(num_pieces));
    for (int k = 0; k < num_pieces; k++)
        twice_euler[k] = 0;
    for (int i = 0; i < n; i++)
        twice_euler[piece[i]] += 2 - locus->meetings[i].valence;
    const int num_darts = first_dart[n];
    Boolean *traced = my_new<Boolean>(static_cast<size_t>(num_darts));
    for (int k = 0; k < num_darts; k++)
        traced[k] = FALSE;
    for (int i = 0; i < n; i++)
        for (int s = 0; s < locus->meetings[i].valence; s++) {
            if (traced[first_dart[i] + s])
                continue;
            twice_euler[piece[i]] += 2;
            SlotRef at = {i, s};
            while (!traced[first_dart[at.meeting] + at.slot]) {
                traced[first_dart[at.meeting] + at.slot] = TRUE;
                SlotRef end = other_end(locus, at);
                at = {end.meeting, (end.slot + 1) % locus->meetings[end.meeting].valence};
            }
        }
    Boolean planar = TRUE;
    for (int k = 0; k < num_pieces; k++)
        if (twice_euler[k] != 4)
            planar = FALSE;
    my_free(traced);
    my_free(twice_euler);
    my_free(queue);
    my_free(first_dart);
    my_free(piece);
    if (!planar)
        uFatalError("plantri2locus", "locusbuild");
}

// The walks along strands below visit each slot at most once on a paired
// graph; more steps than slots means the pairing is broken.
void check_walk_length(int *steps, int bound, const char *function)
{
    if (++*steps > bound)
        uFatalError(function, "locusbuild");
}

// Walks the arc that leaves graph vertex slot `from` straight across its
// crossings: visit sees the departing slot and both slots of every crossing
// passed, in order. Returns the slot at which the arc arrives, unvisited.
template <typename Visit> SlotRef walk_arc(Locus *locus, SlotRef from, const char *function, Visit visit)
{
    const int bound = total_slots(locus);
    int steps = 0;
    visit(from);
    SlotRef at = other_end(locus, from);
    while (!locus->meetings[at.meeting].is_vertex) {
        check_walk_length(&steps, bound, function);
        visit(at);
        SlotRef out = across_crossing(at);
        visit(out);
        at = other_end(locus, out);
    }
    return at;
}

// Walks a strand from slot `from`: the current slot and the slot entered are
// marked with comp; the walk stops at a graph vertex, or when the slot to
// leave from already carries comp. marks_walked also gives both label -1.
void walk_loop(Locus *locus, SlotRef from, int comp, Boolean marks_walked, const char *function)
{
    const int bound = total_slots(locus);
    int steps = 0;
    SlotRef current = from;
    for (;;) {
        check_walk_length(&steps, bound, function);
        locus->meetings[current.meeting].component[current.slot] = comp;
        SlotRef at = other_end(locus, current);
        Meeting *entered = &locus->meetings[at.meeting];
        entered->component[at.slot] = comp;
        if (marks_walked) {
            locus->meetings[current.meeting].label[current.slot] = -1;
            entered->label[at.slot] = -1;
        }
        if (entered->is_vertex)
            return;
        current = across_crossing(at);
        if (locus->meetings[current.meeting].component[current.slot] == comp)
            return;
    }
}

// The 2-valent form: added meetings are 2-valent graph vertices.
void resize_meeting_array(Locus *locus, int new_size) { grow_meeting_array(locus, new_size, 1, 2); }

// Splices a 2-valent vertex V into the loop at slot j of crossing x: V's slot
// 0 is joined to (x, j) and labelled next_label, its slot 1 to the old other
// end. Returns V's index, num_meetings (not yet raised).
int splice_two_valent_vertex(Locus *locus, int x, int j, int next_label)
{
    resize_meeting_array(locus, locus->num_meetings + 1);
    const int v = locus->num_meetings;
    SlotRef end = other_end(locus, {x, j});
    if (locus->meetings[end.meeting].is_vertex)
        uFatalError("label_torus_components", "locusbuild");
    Meeting *vertex = &locus->meetings[v];
    vertex->nbr[0] = x;
    vertex->nbr_slot[0] = j;
    vertex->label[0] = next_label;
    vertex->nbr[1] = end.meeting;
    vertex->nbr_slot[1] = end.slot;
    vertex->label[1] = -1;
    locus->meetings[x].nbr[j] = v;
    locus->meetings[x].nbr_slot[j] = 0;
    locus->meetings[end.meeting].nbr[end.slot] = v;
    locus->meetings[end.meeting].nbr_slot[end.slot] = 1;
    return v;
}

// Replaces the provisional number b by i on every slot of every meeting.
void renumber(Locus *locus, int b, int i)
{
    for (int m = 0; m < locus->num_meetings; m++)
        for (int s = 0; s < locus->meetings[m].valence; s++)
            if (locus->meetings[m].component[s] == b)
                locus->meetings[m].component[s] = i;
}

Boolean vertex_carries(Meeting *meeting, int comp)
{
    for (int s = 0; s < meeting->valence; s++)
        if (meeting->component[s] == comp)
            return TRUE;
    return FALSE;
}

// The first provisional number (below -1) at a graph vertex that carries i,
// searching every such vertex in meeting order; 0 when there is none.
int next_provisional_number(Locus *locus, int i)
{
    for (int m = 0; m < locus->num_meetings; m++) {
        Meeting *meeting = &locus->meetings[m];
        if (!meeting->is_vertex || !vertex_carries(meeting, i))
            continue;
        for (int s = 0; s < meeting->valence; s++)
            if (meeting->component[s] < -1)
                return meeting->component[s];
    }
    return 0;
}

}  // namespace

void set_up_meeting(Meeting *meeting, int is_vertex, int valence)
{
    meeting->is_vertex = is_vertex;
    meeting->valence = valence;
    meeting->nbr_slot = my_new<int>(static_cast<size_t>(valence));
    meeting->component = my_new<int>(static_cast<size_t>(valence));
    meeting->label = my_new<int>(static_cast<size_t>(valence));
    meeting->nbr = my_new<int>(static_cast<size_t>(valence));
    for (int s = 0; s < valence; s++) {
        meeting->nbr_slot[s] = -1;
        meeting->component[s] = -1;
        meeting->label[s] = -1;
        meeting->nbr[s] = -1;
    }
    meeting->visited = FALSE;
    meeting->tets = nullptr;
}

void grow_meeting_array(Locus *locus, int new_size, int is_vertex, int valence)
{
    if (new_size < locus->num_meetings)
        uFatalError("resize_meeting_array", "graph_complement");
    Meeting *grown = my_new<Meeting>(static_cast<size_t>(new_size));
    for (int i = 0; i < locus->num_meetings; i++)
        grown[i] = locus->meetings[i];
    my_free(locus->meetings);
    locus->meetings = grown;
    for (int i = locus->num_meetings; i < new_size; i++)
        set_up_meeting(&grown[i], is_vertex, valence);
}

int read_file(FILE *fp, int ***vertices)
{
    // The first line is free: at most 198 characters, through its newline.
    char first_line[199];
    if (std::fgets(first_line, sizeof first_line, fp) == nullptr)
        return 0;

    int n;
    if (std::fscanf(fp, "%d", &n) != 1 || n == 0)
        return 0;
    if (n < 0)
        uFatalError("read_file", "locusbuild");

    int capacity = n < first_capacity ? n : first_capacity;
    int **lists = my_new<int *>(static_cast<size_t>(capacity));
    for (int r = 0; r < n; r++) {
        if (r == capacity) {
            capacity = next_capacity(capacity, n);
            lists = regrown(lists, r, capacity);
        }
        lists[r] = read_vertex_list(fp, n);
    }
    std::fclose(fp);
    *vertices = lists;
    return n;
}

Locus *plantri2locus(int num_vertices, int **vertices, double order, Boolean torus_flag)
{
    Locus *locus = my_new<Locus>(1);
    locus->num_meetings = num_vertices;
    locus->num_free_loops = 0;
    locus->num_components = 0;
    locus->meetings = my_new<Meeting>(static_cast<size_t>(num_vertices));
    for (int r = 0; r < num_vertices; r++) {
        Meeting *meeting = &locus->meetings[r];
        set_up_meeting(meeting, vertices[r][1] == 0 ? 1 : 0, vertices[r][0]);
        for (int slot = 0; slot < meeting->valence; slot++)
            get_meeting_info(meeting, r, slot, vertices);
    }
    check_pairing(locus);
    check_planarity(locus);

    if (kernel_forms->locus_frees_vertex_lists)
        free_vertex_lists(num_vertices, vertices);

    if (order > -1)
        create_labels_and_components(locus, torus_flag);
    else
        create_components(locus);
    return locus;
}

void get_meeting_info(Meeting *meeting, int row, int slot, int **vertices)
{
    const int *list = vertices[row];
    const int d = list[0];
    const int a = list[1] == -1 ? (slot + 3) % 4 : slot;

    meeting->label[slot] = -1;
    meeting->component[slot] = -1;
    const int m = list[2 + a];
    meeting->nbr[slot] = m;

    const int *nbr_list = vertices[m];
    const int n = nbr_list[0];
    const int i = run_start(list, m);
    const int j = run_end(nbr_list, row);
    if (i < 0 || j < 0)
        uFatalError("get_meeting_info", "locusbuild");

    // Parallel edges pair in reverse order: the first of one run with the
    // last of the other.
    const int k = (a - i + d) % d;
    const int position = (j - k + n) % n;
    meeting->nbr_slot[slot] = nbr_list[1] == -1 ? (position + 1) % 4 : position;
}

void create_labels_and_components(Locus *locus, Boolean torus_flag)
{
    for (int m = 0; m < locus->num_meetings; m++)
        for (int s = 0; s < locus->meetings[m].valence; s++) {
            locus->meetings[m].label[s] = -2;
            locus->meetings[m].component[s] = -1;
        }

    int counter = 0;
    for (int i = 0; i < locus->num_meetings; i++) {
        if (!locus->meetings[i].is_vertex)
            continue;
        const int comp = locus->num_components;
        for (int j = 0; j < locus->meetings[i].valence; j++) {
            Meeting *vertex = &locus->meetings[i];
            if (vertex->label[j] != -2) {
                vertex->component[j] = comp;
                continue;
            }
            SlotRef arrival = walk_arc(locus, {i, j}, "create_labels_and_components", [&](SlotRef at) {
                locus->meetings[at.meeting].component[at.slot] = comp;
                locus->meetings[at.meeting].label[at.slot] = -1;
            });
            locus->meetings[arrival.meeting].label[arrival.slot] = counter++;
        }
        locus->num_components++;
    }

    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        if (meeting->is_vertex)
            for (int j = 0; j < meeting->valence; j++)
                if (meeting->component[j] == -1)
                    uFatalError("create_labels_and_components", "locusbuild");
    }

    label_torus_components(locus, counter, torus_flag);
}

void label_torus_components(Locus *locus, int next_label, Boolean torus_flag)
{
    for (int x = 0; x < locus->num_meetings; x++) {
        if (locus->meetings[x].is_vertex)
            continue;
        for (int j = 0; j < 4; j++) {
            if (locus->meetings[x].component[j] != -1)
                continue;
            const int comp = locus->num_components;
            SlotRef start = {x, j};
            if (!torus_flag) {
                start = {splice_two_valent_vertex(locus, x, j, next_label), 0};
                next_label++;
            }
            walk_loop(locus, start, comp, FALSE, "label_torus_components");
            locus->num_components++;
            if (!torus_flag)
                locus->num_meetings++;
        }
    }
}

void create_components(Locus *locus)
{
    locus->num_components = 0;
    for (int m = 0; m < locus->num_meetings; m++)
        for (int s = 0; s < locus->meetings[m].valence; s++) {
            locus->meetings[m].label[s] = 0;
            locus->meetings[m].component[s] = -1;
        }

    // Provisional numbers -2, -3, ..., one per arc.
    int b = -2;
    for (int i = 0; i < locus->num_meetings; i++) {
        if (!locus->meetings[i].is_vertex)
            continue;
        for (int j = 0; j < locus->meetings[i].valence; j++) {
            if (locus->meetings[i].label[j] != 0)
                continue;
            auto mark = [&](SlotRef at) {
                locus->meetings[at.meeting].label[at.slot] = -1;
                locus->meetings[at.meeting].component[at.slot] = b;
            };
            mark(walk_arc(locus, {i, j}, "create_labels_and_components", mark));
            b--;
        }
    }

    // Arcs that share a graph vertex, directly or through others, merge into
    // one number per connected piece.
    int i = 0;
    for (int v = 0; v < locus->num_meetings; v++) {
        if (!locus->meetings[v].is_vertex || locus->meetings[v].component[0] >= -1)
            continue;
        for (int next = locus->meetings[v].component[0]; next != 0; next = next_provisional_number(locus, i))
            renumber(locus, next, i);
        i++;
    }

    // Loops that meet no graph vertex: one number each.
    for (int x = 0; x < locus->num_meetings; x++) {
        if (locus->meetings[x].is_vertex)
            continue;
        for (int s = 0; s < 4; s++)
            if (locus->meetings[x].label[s] == 0) {
                walk_loop(locus, {x, s}, i, TRUE, "create_labels_and_components");
                i++;
            }
    }

    locus->num_components = i;
    for (int m = 0; m < locus->num_meetings; m++)
        for (int s = 0; s < locus->meetings[m].valence; s++)
            if (locus->meetings[m].component[s] < 0)
                uFatalError("create_labels_and_components", "locusbuild");
}
