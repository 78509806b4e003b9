#pragma once

#include <QString>

// Writes a document catalogue "dokumenty" of the given size into an SQLite file: Polish document names and
// folder paths of two or three segments, some with spaces and Polish letters. Deterministic.
void writeCatalogue(const QString& file, int rows);

// Writes a category tree file of the given number of lines: UTF-8 with a byte-order mark, three levels by tabs,
// Polish letters in every caption.
void writeCategoryTree(const QString& file, int lines);
