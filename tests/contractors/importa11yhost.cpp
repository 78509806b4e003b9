// The contractor import's preview shown for a screen reader on the accessibility bus, over a file of nine columns:
// a whole row, a row without its last field, one that lost three separators and one with three failing
// identifiers. Runs until it is killed, in a folder its caller removes.
#include "contractorimport.h"
#include "contractorimportdialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rendo2"));
    if (argc < 2)
        return 2;
    const QString path = QDir(QString::fromUtf8(argv[1])).filePath(QStringLiteral("kontrahenci.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral("Nazwa firmy;Ulica;Kod pocztowy;Miejscowość;NIP;REGON;Nr rachunku;Telefon;Fax\r\n"
                                  "Alfa Sp. z o.o.;ul. Długa 1;00-001;Warszawa;5252248481;123456785;61 1090 1014 0000 "
                                  "0712 1981 2874;22 111 11 11;22 111 11 12\r\n"
                                  "Beta;ul. Krótka 2;30-001;Kraków;1234563218;;;12 222 22 22\r\n"
                                  "Gamma ul. Polna 3;45-001;Opole;1027217640\r\n"
                                  "Delta;ul. Szeroka 4;50-001;Wrocław;5252248480;12345678;61 1090 1014 0000 0712 1981 "
                                  "287;71 333 33 33;\r\n")
                       .toUtf8()) < 0)
        return 3;
    file.close();
    ContractorImport import;
    import.load(path);
    import.check();
    ContractorImportDialog preview(import, QStringLiteral("kontrahenci.csv"));
    preview.show();
    return app.exec();
}
