/*
 * Asks for file paths, through Qt's file dialog or through an installed answerer. The three asking
 * functions each build a Question and pass it to ask, which picks between the two ways. Only
 * askSave works further on the reply, adding the suffix and looping until the path is free, its
 * replacement is agreed to or the user cancels. The answerer is one object shared by the whole
 * program and held without a lock.
 */
#include "filechooser.h"

#include "messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace FileChooser
{
namespace
{

// Being local to a function, the answerer is built on first use, so even a call made during static
// initialisation finds it ready.
Answerer& answerer()
{
    static Answerer instance;
    return instance;
}

QString ask(QWidget* parent, const Question& question)
{
    if (answerer())
        return answerer()(question);
    const bool save = question.kind == Question::Kind::Save;
    QFileDialog dialog(parent, question.title,
                       save ? QFileInfo(question.suggestedPath).absolutePath() : documentsFolder(), question.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const bool many = question.kind == Question::Kind::OpenMany;
    dialog.setFileMode(save ? QFileDialog::AnyFile : many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (save) {
        // The suffix and the question before replacing are ours, so they hold for every way of answering.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // The folder already went to the constructor, so only the name is left to propose.
        dialog.selectFile(QFileInfo(question.suggestedPath).fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Several paths travel as one string, a line each, which askOpenMany splits again; value(0)
    // gives an empty string should the list be empty.
    return many ? dialog.selectedFiles().join(QLatin1Char('\n')) : dialog.selectedFiles().value(0);
}

} // namespace

void setAnswerer(Answerer answer)
{
    answerer() = std::move(answer);
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The location may be empty or name a folder that does not exist; either fails isDir and gives
    // the home folder.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString withSuffix(const QString& path, const QString& suffix)
{
    if (path.isEmpty() || suffix.isEmpty())
        return path;
    // An extension starts with a letter and is short; what follows the last dot otherwise is part of the name.
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z][A-Za-z0-9]{0,4}\\z"));
    // Only the last part of the path is matched, so "/a.b/raport" still gains its suffix. The
    // pattern allows one to five characters after the dot: "x.xhtml" stays, "x.backup" with "pdf"
    // becomes "x.backup.pdf".
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || extension.match(name).hasMatch())
        return path;
    // A dot already typed at the end is used: "raport." becomes "raport.pdf", not "raport..pdf".
    return path + (path.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) + suffix;
}

QString askSave(QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filter,
                const QString& suffix)
{
    Question question{Question::Kind::Save, title, suggestedPath, filter, suffix};
    for (;;) {
        const QString chosen = ask(parent, question);
        if (chosen.isEmpty())
            return {};
        // The suffix comes before the existence test, so the question concerns the file that will
        // be returned: "raport" typed beside an existing "raport.pdf" does ask.
        const QString path = withSuffix(QDir::cleanPath(chosen), suffix);
        if (!QFileInfo::exists(path))
            return path;
        if (QFileInfo(path).isDir()) {
            Messages::warning(
                parent, QStringLiteral("„%1” jest folderem. Podaj nazwę pliku.").arg(QDir::toNativeSeparators(path)));
        } else if (Messages::confirm(parent, QStringLiteral("Plik „%1” już istnieje.\nCzy chcesz go zastąpić?")
                                                 .arg(QDir::toNativeSeparators(path)))) {
            return path;
        }
        question.suggestedPath = path; // asked again where the user was
    }
}

QString askOpen(QWidget* parent, const QString& title, const QString& filter, const QString& startFolder)
{
    return ask(parent,
               {Question::Kind::Open, title, startFolder.isEmpty() ? documentsFolder() : startFolder, filter, {}});
}

QStringList askOpenMany(QWidget* parent, const QString& title, const QString& filter)
{
    // Skipping empty parts turns a cancelled dialog's empty string into an empty list, not a list
    // of one empty path.
    return ask(parent, {Question::Kind::OpenMany, title, documentsFolder(), filter, {}})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace FileChooser
