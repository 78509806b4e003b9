#pragma once

#include <QString>

class QWidget;

// The desktop's file dialogs as the program asks them: a save dialog that adds the suffix when the user typed
// none (and asks before replacing that file), and an open dialog for existing files. Both start in the user's
// documents folder unless a path says otherwise, and return an empty string when cancelled.
namespace FileChooser
{
QString documentsFolder();
QString askSave(QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filter,
                const QString& suffix);
QString askOpen(QWidget* parent, const QString& title, const QString& filter);
} // namespace FileChooser
