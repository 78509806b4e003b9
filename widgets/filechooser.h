#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The desktop's file dialogs as the program asks them: a save dialog that adds the suffix when the user typed
// none and asks before replacing that file, and an open dialog for existing files. Both start in the user's
// documents folder unless a path says otherwise, and return an empty string when cancelled.
namespace FileChooser
{

struct Question {
    enum class Kind { Save, Open, OpenMany };
    Kind kind;
    QString title;
    QString suggestedPath; // where the dialog starts, with the file name it proposes (save only)
    QString filter;
    QString suffix; // save only
};

// Answers a question instead of the dialog, with the path a user would pick or type (empty: cancelled). The
// suffix and the question before replacing a file still come after it, as they do after the dialog.
using Answerer = std::function<QString(const Question&)>;
// An empty answerer brings the dialogs back.
void setAnswerer(Answerer answerer);

QString documentsFolder();
QString askSave(QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filter,
                const QString& suffix);
// Starts in the folder given, or in the documents folder when none is.
QString askOpen(QWidget* parent, const QString& title, const QString& filter, const QString& startFolder = {});

// Several existing files at once (an answerer gives them one a line).
QStringList askOpenMany(QWidget* parent, const QString& title, const QString& filter);
// The path with ".suffix" added unless its name already ends in a suffix of its own ("raport.pdf"); a name
// with a date in it ("lista 16.12.2026") or a dot inside a word ("Sp. z o.o. lista") has none.
QString withSuffix(const QString& path, const QString& suffix);

} // namespace FileChooser
