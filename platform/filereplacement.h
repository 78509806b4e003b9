#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// One file of a replacement: the file at `target`, when there is one, is moved to `aside`; then `staged`, when
// given, is moved into its place.
struct FileMove {
    QString target;
    QString aside;
    QString staged;
};

// Moves a file; a seam for tests that make one move fail.
using RenameFunction = std::function<bool(const QString& from, const QString& to)>;

struct ReplacementFailure {
    QString target;           // whose step failed
    bool movingAside = false; // the step that failed moved the current file aside (else: placed the new one)
    // Moves that could not be undone: the old file is still at `aside`, or (where there was none) the new file
    // could not be removed from `target`.
    std::vector<FileMove> stuck;
};

// Makes the moves in order, all or none: when a step fails, every move made is undone in reverse order and the
// failure is returned. Nothing is returned when every file is in place; the set-aside files are the caller's.
std::optional<ReplacementFailure> replaceFiles(const std::vector<FileMove>& moves, const RenameFunction& rename);
