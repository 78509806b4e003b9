// The downloads folder scan against find(1) over the same tree.
#include "bench.h"
#include "downloadsarea.h"
#include "shell.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardItemModel>
#include <QTreeView>

namespace
{
// Stands in for the desktop: each call reports success and launches nothing, so the area under
// test gets the Shell it requires without starting other programs.
class NoShell final : public Shell
{
public:
    bool open(const QString&, Show, QWidget*) override { return true; }
    bool run(const QString&, Show, QWidget*) override { return true; }
    bool hasHandler(const QString&) const override { return true; }
};
} // namespace

void benchDownloadsScan(QTextStream& out, const QString& folder)
{
    const QString root = folder + QStringLiteral("/Pobrane");
    int folders = 0;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 99; ++c, ++folders)
                QDir().mkpath(QStringLiteral("%1/Kategoria %2/Podkategoria %3/Rok %4").arg(root).arg(a).arg(b).arg(c));
    // The loops count only the 10 × 10 × 99 = 9900 deepest folders; mkpath also made their
    // parents, 10 + 10 × 10 = 110, giving 10010 without the root.
    folders += 110;
    NoShell shell;
    QWidget sheet;
    DownloadsArea area(&sheet, root, shell);
    sheet.show();
    const auto [scan, find] =
        sideBySide([&] { area.rebuildTree(); },
                   [&] {
                       QProcess p;
                       // Discarding the output keeps QProcess from buffering thousands of paths,
                       // which would add to the baseline's time.
                       p.setStandardOutputFile(QProcess::nullDevice());
                       p.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("d")});
                       // Waiting here puts the whole life of the process, its start included, into
                       // the baseline's figure.
                       p.waitForFinished();
                   });
    printRatio(out, QStringLiteral("downloads tree of %1 folders vs find -type d").arg(folders), scan, find, 3.0);
}
