/*
 * Asks the user for a path through modal Qt dialogs and returns the first one selected.
 */
#include "filechooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace FileChooser
{

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A configured documents folder that does not exist gives way to the home folder.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString askSave(QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filter,
                const QString& suffix)
{
    // "/tmp/list.csv" opens the dialog in /tmp with "list.csv" filled in; a bare file name
    // resolves against the current folder.
    QFileDialog dialog(parent, title, QFileInfo(suggestedPath).absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Set on the dialog, not appended afterwards, so its question about replacing concerns the
    // final name.
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(QFileInfo(suggestedPath).fileName());
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString askOpen(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title, documentsFolder(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace FileChooser
