#pragma once

#include "filechooser.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// Stands in for the file dialogs while it lives: answers each from a queue of paths, as a user picks or types
// them (none left: cancelled), and records what was asked. The suffix and the question before replacing a file
// are the program's own and still run.
class ChosenFiles
{
public:
    explicit ChosenFiles(const QStringList& paths = {})
    {
        for (const QString& path : paths)
            answers.enqueue(path);
        FileChooser::setAnswerer([this](const FileChooser::Question& question) {
            asked.append(question);
            return answers.isEmpty() ? QString() : answers.dequeue();
        });
    }
    ~ChosenFiles() { FileChooser::setAnswerer({}); }
    ChosenFiles(const ChosenFiles&) = delete;
    ChosenFiles& operator=(const ChosenFiles&) = delete;

    QQueue<QString> answers;
    QList<FileChooser::Question> asked;
};
