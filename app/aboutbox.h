#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QTableWidget;

// What "O programie" tells: which program this is and where it keeps its data.
struct AboutFacts {
    QString edition;
    QString version;
    QString dataFolder;
    QString registers; // in files, or on which server
    struct Library {
        QString name;
        QString version; // empty where it is loaded only when first needed
        QString licence;
    };
    QList<Library> libraries;
};

// The libraries the program is built on, with the versions known now.
QList<AboutFacts::Library> programLibraries();
// Where the registers are, in words: on the server a connection's parameters name, or in the files of the folder.
QString registersPlace(bool onServer, const QStringList& serverParams);

// "O programie": the edition, its version, the data folder, where the registers are, and the libraries with their
// licences. Every line can be selected and copied, for a call to the firm's administrator.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    AboutBox(const AboutFacts& facts, QWidget* parent);

    QLabel* editionLabel;
    QLabel* versionLabel;
    QLabel* folderLabel;
    QLabel* registersLabel;
    QTableWidget* librariesTable;
};
