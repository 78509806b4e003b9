#pragma once

#include <QString>

// Writes a document catalogue "dokumenty" of the given size into an SQLite file: Polish document names and
// folder paths of two or three segments, some with spaces and Polish letters. Deterministic.
void writeCatalogue(const QString& file, int rows);
