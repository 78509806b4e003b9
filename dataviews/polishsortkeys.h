#pragma once

#include "packedstrings.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

struct UCollator;

// Keys that put text in Polish order, as QCollator orders it for Polish with case ignored and numbers by value
// (ą after a, ł after l, "Nr 9" before "Nr 10"), made by ICU itself so that the grid compares bytes: most
// comparisons end within a key's first eight, which are kept beside the row.
class PolishSortKeys
{
public:
    PolishSortKeys();
    ~PolishSortKeys();
    PolishSortKeys(const PolishSortKeys&) = delete;
    PolishSortKeys& operator=(const PolishSortKeys&) = delete;

    // The keys of many rows at once, made on the machine's cores.
    void assign(const std::vector<QString>& texts);
    void set(size_t row, QStringView text);
    void erase(size_t row);
    void insert(size_t row); // an empty key that set() then makes
    void clear();
    size_t size() const { return m_prefix.size(); }
    // <0, 0 or >0 as a's text goes before, with or after b's.
    int compare(size_t a, size_t b) const
    {
        if (m_prefix[a] != m_prefix[b])
            return m_prefix[a] < m_prefix[b] ? -1 : 1;
        return compareRest(a, b);
    }

private:
    int compareRest(size_t a, size_t b) const;
    UCollator* collator();
    static void make(UCollator* collator, QStringView text, std::string& out);

    UCollator* m_collator = nullptr;
    PackedStrings m_keys;
    std::vector<uint64_t> m_prefix; // per row: its key's first eight bytes, big-endian
};
