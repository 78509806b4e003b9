// The replies' field lists the drivers of the PostgreSQL readers choose from: the key and the version first, as
// the backend asks for them, then columns of every type the readers decode (and, for the text form, more).
#pragma once

#include "pgrows.h"

#include <vector>

inline const std::vector<PgRows::Field>& pgShape(unsigned choice)
{
    static const std::vector<std::vector<PgRows::Field>> shapes{
        {{"_klucz", 20},
         {"xmin", 28},
         {"id", 23},
         {"maly", 21},
         {"duzy", 20},
         {"kwota", 701},
         {"dzien", 1082},
         {"nazwa", 25},
         {"_klucz", 20},
         {"kod", 1043},
         {"znak", 1042}},
        {{"_klucz", 20}, {"xmin", 28}, {"dzien", 1082}},
        {{"_klucz", 20}, {"xmin", 28}, {"ile", 21}, {"kwota", 1700}, {"ulamek", 700}, {"opis", 25}},
        {{"_klucz", 20}, {"xmin", 28}},
    };
    return shapes[choice % shapes.size()];
}

// The first row appended to the storage, every later one written over its cells, as a dataset reloads a row.
inline void readAll(PgRows::Reader& reader)
{
    RowStorage store;
    int64_t key = 0, version = 0;
    if (!reader.next(key, version, store))
        return;
    while (reader.next(key, version, store, size_t{0})) {
    }
}
