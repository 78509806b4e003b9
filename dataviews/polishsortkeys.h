#pragma once

#include "packedstrings.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct UCollator;

// Keys that put text in Polish order, as QCollator orders it for Polish with case ignored and numbers by value
// (ą after a, ł after l, "Nr 9" before "Nr 10"), made by ICU itself so that the grid compares bytes: most
// comparisons end within a key's first eight, which are kept beside the row; only the bytes after them are kept
// apart. Made from the rows' UTF-8 text a cell at a time, never from a copy of the column.
class PolishSortKeys
{
public:
    PolishSortKeys();
    ~PolishSortKeys();
    PolishSortKeys(const PolishSortKeys&) = delete;
    PolishSortKeys& operator=(const PolishSortKeys&) = delete;

    // The keys of many rows at once, made on the machine's cores: `text` gives each row's text in UTF-8, and is
    // called from several threads at once (it must not change anything).
    void assign(size_t rows, const std::function<std::string_view(size_t row)>& text);
    void set(size_t row, std::string_view utf8);
    void erase(size_t row);
    void insert(size_t row); // an empty key that set() then makes
    void clear();
    size_t size() const { return m_prefix.size(); }
    // Bytes kept for the keys, for measurements.
    size_t storageBytes() const { return m_keys.storageBytes() + m_prefix.capacity() * sizeof(uint64_t); }
    // <0, 0 or >0 as a's text goes before, with or after b's.
    int compare(size_t a, size_t b) const
    {
        if (m_prefix[a] != m_prefix[b])
            return m_prefix[a] < m_prefix[b] ? -1 : 1;
        return compareRest(a, b);
    }

    // What one key is made with: a collator, and the room its text and key are made in, kept from row to row.
    struct Maker;

private:
    int compareRest(size_t a, size_t b) const;
    UCollator* collator();

    UCollator* m_collator = nullptr;
    PackedStrings m_keys;           // per row: the bytes of its key after the first eight (none for a short key)
    std::vector<uint64_t> m_prefix; // per row: its key's first eight bytes, big-endian, zeros after a short key
};
