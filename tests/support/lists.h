// The tests' view of a triangulation's record lists: a record's position, the
// record at a position, the count and the records in order. Each walks the
// list afresh, apart from the kernel's own numbering and counting, so that
// tests can check those.

#ifndef LISTS_H
#define LISTS_H

#include <vector>

#include "kernel.h"

// What list_position gives for a record that is not in the list: the begin
// sentinel (a where_to_resume may name it), a record of another list or a
// freed one, and no record at all.
constexpr int at_begin_sentinel = -1;
constexpr int not_in_list = -2;
constexpr int no_record = -3;

// The records in list order. The walk also stops at a null link, so that a
// list a faulty move broke shows in what the tests compare rather than in a
// crash.
template <typename T> std::vector<T *> list_vector(ListWalk<T> list)
{
    std::vector<T *> records;
    for (T *record = list.first; record != list.end_sentinel && record != nullptr; record = record->next)
        records.push_back(record);
    return records;
}

template <typename T> int list_count(ListWalk<T> list) { return static_cast<int>(list_vector(list).size()); }

// The record at position k, nullptr when there is none.
template <typename T> T *list_element(ListWalk<T> list, int k)
{
    std::vector<T *> records = list_vector(list);
    return k >= 0 && k < static_cast<int>(records.size()) ? records[k] : nullptr;
}

// Position of record in the list, counted from 0 at the first record.
template <typename T> int list_position(ListWalk<T> list, const T *record)
{
    std::vector<T *> records = list_vector(list);
    for (size_t k = 0; k < records.size(); k++)
        if (records[k] == record)
            return static_cast<int>(k);
    if (record == nullptr)
        return no_record;
    // The first record's prev is the begin sentinel (the end sentinel's, when
    // the list is empty).
    return list.first != nullptr && record == list.first->prev ? at_begin_sentinel : not_in_list;
}

// The same for each of a triangulation's three lists, chosen by record type.
inline int list_position(Triangulation *manifold, const Tetrahedron *tet)
{
    return list_position(all_tetrahedra(manifold), tet);
}
inline int list_position(Triangulation *manifold, const EdgeClass *edge)
{
    return list_position(all_edge_classes(manifold), edge);
}
inline int list_position(Triangulation *manifold, const Cusp *cusp) { return list_position(all_cusps(manifold), cusp); }

inline Tetrahedron *tet_at(Triangulation *manifold, int k) { return list_element(all_tetrahedra(manifold), k); }
inline EdgeClass *edge_class_at(Triangulation *manifold, int k) { return list_element(all_edge_classes(manifold), k); }
inline Cusp *cusp_at(Triangulation *manifold, int k) { return list_element(all_cusps(manifold), k); }

#endif
