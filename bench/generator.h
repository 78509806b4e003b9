#pragma once

#include <QString>

// Writes a document catalogue "dokumenty" of the given size into an SQLite file: Polish document names and
// folder paths of two or three segments, some with spaces and Polish letters. Deterministic.
void writeCatalogue(const QString& file, int rows);

// Writes a category tree file of the given number of lines: UTF-8 with a byte-order mark, three levels by tabs,
// Polish letters in every caption.
void writeCategoryTree(const QString& file, int lines);

// How many rows each register gets from writeRegisters.
struct RegisterSizes {
    int staff = 0;  // employees, and as many personnel files of the same names
    int others = 0; // every other register table: documents, absences, contractors, vehicles, policies, costs…
};

// Writes an installation's registers into a folder: the document database (halvik.db) with the catalogue, the
// staff with their personnel files, leave, sick leave, lateness and employment history, and the contractors; the
// fleet's file (auta.db) with vehicles, their policies, costs, service intervals and mileage logs. Every table with
// the columns the extended features add; dates around today, so that some deadlines fall due. Deterministic.
void writeRegisters(const QString& folder, RegisterSizes sizes);
