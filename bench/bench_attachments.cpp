// Documents kept with the records: a 20 MB PDF added against cp and sync of the same file (and its peak memory), on
// files and on a PostgreSQL server of its own; the first page of a 200-page PDF shown against pdftoppm; a register of
// 10,000 records opened with 30,000 documents against the same register without them; a key press in the search
// line over 200,000 rows whose documents' words are searched too, against one frame.
#include "attachmentmarks.h"
#include "attachments.h"
#include "attachmentsearch.h"
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "dbgrid.h"
#include "documentpreview.h"
#include "ffdb.h"
#include "gridfilter.h"
#include "pgserver.h"
#include "schema.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace
{

// An installation's data module with its documents, over its files or a server.
std::unique_ptr<Tfdb> installation(const QString& at, const QStringList& serverParams = {})
{
    // Written before the data module is made, one parameter a line, so that it is in place when
    // setUpServer runs. Without parameters there is no setting file and the installation works on
    // its files.
    if (!serverParams.isEmpty()) {
        QFile settings(QDir(at).filePath(Tfdb::serverSettingsFile()));
        if (!settings.open(QIODevice::WriteOnly) || settings.write(serverParams.join('\n').toUtf8()) < 0)
            qFatal("cannot write the setting file");
    }
    auto fdb = std::make_unique<Tfdb>(at);
    fdb->setUpConnection(fdb->adConnection1, QStringLiteral("halvik.db"));
    fdb->setUpConnection(fdb->adConnection2, QStringLiteral("rendo.db"));
    fdb->setUpConnection(fdb->aDConnection3, QStringLiteral("deklaracje.db"));
    fdb->setUpConnection(fdb->aDConnection4, QStringLiteral("auta.db"));
    fdb->setUpConnection(fdb->adZalaczniki, Tfdb::attachmentsFile());
    fdb->setUpServer();
    // Comes after every connection is set up, the server's included, since the datasets read
    // through them.
    fdb->openDatasets();
    fdb->seedIds();
    return fdb;
}

// The connection that holds the employees and the document rows. The filling and checking code
// goes through it, so the same code serves files and server.
Connection& rowsOf(Tfdb& fdb)
{
    return fdb.usesServer() ? fdb.adSerwer : fdb.adConnection1;
}

// Puts in employees with ids 1 to n, given outright so that document rows can name them in KLUCZ.
// The rows go in as inserts of up to 500 within one transaction, which spares a statement and a
// commit per row: 10,000 employees take 20 statements, 10 employees take one.
void fillEmployees(Connection& c, int n)
{
    c.exec(QStringLiteral("BEGIN"));
    QStringList values;
    for (int i = 1; i <= n; ++i) {
        // Both places of %1 take i: employee 51 becomes "Nazwisko51 Imię" with "Stanowisko 1".
        values << QStringLiteral("(%1, 'Nazwisko%1 Imię', 'Stanowisko %2', '2020-01-10')").arg(i).arg(i % 50);
        if (values.size() == 500 || i == n) {
            c.exec(QStringLiteral("insert into pracownicy (id, \"NAZWISKOIMIE\", forma, \"DATAZAT\") values ") +
                   values.join(','));
            values.clear();
        }
    }
    c.exec(QStringLiteral("COMMIT"));
}

// Stands in for the hash of a document's content: 64 hex digits, the same for the same i. That
// lets fillDocuments give a document's row and its text the same key without any content being
// stored.
QByteArray fakeHash(int i)
{
    return QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex();
}

// `perRecord` document rows for each of the first `records` records, and, when `words`, a text of its own for each.
void fillDocuments(Tfdb& fdb, int records, int perRecord, bool words)
{
    // Two of the words, "świadectwo" and "zaświadczenie", hold the "świad" that benchSearch types,
    // so its search finds documents and not only names.
    static const char* const vocabulary[] = {
        "umowa",      "aneks",       "świadectwo",    "pracy",        "badanie",       "lekarskie",
        "szkolenie",  "bhp",         "wniosek",       "urlop",        "zaświadczenie", "kwalifikacje",
        "orzeczenie", "skierowanie", "wypowiedzenie", "porozumienie", "kontrola",      "trzeźwości",
        "kierowca",   "magazyn",     "księgowość",    "faktura",      "polisa"};
    constexpr int vocabularySize = sizeof(vocabulary) / sizeof(vocabulary[0]);
    Connection& rows = rowsOf(fdb);
    rows.exec(QStringLiteral("BEGIN"));
    QStringList values;
    // Numbers the documents across all records: document k of record r gets (r - 1) * perRecord +
    // k, so with two per record, record 3 has numbers 4 and 5. The texts below count through the
    // same numbers and so meet the same hashes.
    int n = 0;
    for (int r = 1; r <= records; ++r)
        for (int k = 0; k < perRecord; ++k, ++n) {
            values << QStringLiteral("('pracownicy', %1, 'Dokument PDF', 'dokument %2.pdf', 'application/pdf', 10000, "
                                     "'%3', '2026-01-10T10:00:00Z', 'rendo')")
                          .arg(r)
                          .arg(n)
                          .arg(QString::fromLatin1(fakeHash(n)));
            // 60,000 documents go in as 120 statements of 500 rows.
            if (values.size() == 500) {
                rows.exec(QStringLiteral("insert into zalaczniki (\"REJESTR\", \"KLUCZ\", \"RODZAJ\", \"NAZWA\", "
                                         "\"TYP\", \"ROZMIAR\", \"SHA256\", \"DODANO\", \"KTO\") values ") +
                          values.join(','));
                values.clear();
            }
        }
    if (!values.isEmpty())
        rows.exec(QStringLiteral("insert into zalaczniki (\"REJESTR\", \"KLUCZ\", \"RODZAJ\", \"NAZWA\", \"TYP\", "
                                 "\"ROZMIAR\", \"SHA256\", \"DODANO\", \"KTO\") values ") +
                  values.join(','));
    rows.exec(QStringLiteral("COMMIT"));
    if (!words)
        return;
    // On files the texts live in another database than the document rows, so they are written in a
    // transaction of their own, after the rows are committed.
    Connection& content = fdb.usesServer() ? fdb.adSerwer : fdb.adZalaczniki;
    content.exec(QStringLiteral("BEGIN"));
    // A fixed seed gives the same texts in each run, so figures from different runs can be
    // compared.
    QRandomGenerator random(46);
    for (int i = 0; i < n; ++i) {
        QStringList text;
        // Words 0, 8, 16, 24 and 32 get a number from 0 to 999 at their end. Without it the texts
        // would hold no more than the vocabulary's 23 different words, far fewer than real
        // documents put in an index.
        for (int w = 0; w < 40; ++w)
            text << QString::fromUtf8(vocabulary[random.bounded(vocabularySize)]) +
                        (w % 8 == 0 ? QString::number(random.bounded(1000)) : QString());
        values << QStringLiteral("('%1', '%2')").arg(QString::fromLatin1(fakeHash(i)), text.join(' '));
        if (values.size() == 500 || i == n - 1) {
            content.exec(QStringLiteral("insert into zalaczniki_teksty (\"SHA256\", \"TEKST\") values ") +
                         values.join(','));
            values.clear();
        }
    }
    content.exec(QStringLiteral("COMMIT"));
}

// A PDF of 20 MB: a header, bytes that differ in each run (so none is stored once already), the end.
QByteArray bigPdf(int run)
{
    QByteArray bytes = "%PDF-1.4\n% run " + QByteArray::number(run) + "\n";
    // Allocated without being cleared, as fillRange writes over all of it: 20 MiB divides evenly
    // into 5,242,880 numbers of four bytes.
    QByteArray body(20 * 1024 * 1024, Qt::Uninitialized);
    // Seeded from the run's number, so a given run yields the same bytes each time the benchmark
    // is started.
    QRandomGenerator random(static_cast<quint32>(run + 1));
    random.fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / 4);
    return bytes + body + "\n%%EOF\n";
}

// On the disk before anything is timed: neither side pays for writing the other's source.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // The flush comes before fsync, which reaches only what has already left QFile's own buffer.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush() ||
        ::fsync(f.handle()) != 0)
        qFatal("cannot write %s", qPrintable(path));
}

// Waits without a time limit. False also when the program cannot be started, so a missing tool
// stops the benchmark instead of passing for a very fast one.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Times five adds to employee 1, each followed by cp and sync of the same source, and compares the
// medians. A sixth add is measured for its memory alone. The employee has to be there already,
// which is why main fills in a few first.
void benchAdd(QTextStream& out, const QString& what, Tfdb& fdb, const QString& folder)
{
    Attachments::Store store = fdb.attachments(Tables::employees);
    const QString source = QDir(folder).filePath(QStringLiteral("skan.pdf"));
    const QString copy = QDir(folder).filePath(QStringLiteral("kopia.pdf"));
    std::vector<double> ours, baseline, reads;
    double peak = 0;
    // The reading is timed inside the add as well, so its share can be printed on its own line.
    const auto add = [&] {
        QElapsedTimer read;
        read.start();
        const Attachments::Incoming incoming = Attachments::readFile(source, QStringLiteral("skan.pdf"));
        reads.push_back(read.nsecsElapsed() / 1e6);
        store.add(Tables::employees, 1, incoming);
    };
    // Files use runs 0 to 5 and the server runs 100 to 105, so the two never get the same PDF.
    const int first = fdb.usesServer() ? 100 : 0;
    for (int round = 0; round < 5; ++round) {
        // A new source for each round, written outside the timed part: content already stored
        // would not have to be stored again.
        writeFile(source, bigPdf(first + round));
        QElapsedTimer t;
        t.start();
        add();
        ours.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // After -c and the script, sh takes the next arguments as $0 and $1, so the paths need no
        // quoting of their own. The sync makes the baseline pay for reaching the disk, as the add
        // does.
        if (!run(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync \"$1\""), source, copy}))
            qFatal("cp and sync failed");
        baseline.push_back(t.nsecsElapsed() / 1e6);
        // Removed after the time is taken, so each cp makes a new file.
        QFile::remove(copy);
    }
    // The peak of one more add, above what is resident once the memory freed by the earlier adds went back to the
    // system: its own, not hidden in a heap they left.
    writeFile(source, bigPdf(first + 5));
    malloc_trim(0);
    peak = peakGrowthMiB(add);
    QFile::remove(source);
    std::sort(ours.begin(), ours.end());
    std::sort(baseline.begin(), baseline.end());
    printRatio(
        out,
        QStringLiteral("%1: a 20 MB PDF added (read, hashed, stored, synced, its row) vs cp and sync of it").arg(what),
        ours[ours.size() / 2], baseline[baseline.size() / 2], 1.5);
    // Six values, as the add measured for memory went through the same lambda; the one at index 3
    // is printed.
    std::sort(reads.begin(), reads.end());
    out << QStringLiteral("%1: of which the file read and hashed %2 ms\n")
               .arg(what)
               .arg(reads[reads.size() / 2], 0, 'f', 2);
    // In MiB, like the peak: a growth of 30 MiB prints as 1.50× and meets the target, 41 MiB
    // misses it.
    const double file = 20.0;
    out << QStringLiteral("%1: peak memory growth adding a 20 MB PDF: %2 MiB, %3× the file (target ≤ 2×)%4\n")
               .arg(what)
               .arg(peak, 0, 'f', 1)
               .arg(peak / file, 0, 'f', 2)
               .arg(verdict(peak <= 2 * file));
    out.flush();
}

// 200 pages of text, as a long contract or a scanned file printed to PDF.
QByteArray longPdf(const QString& path)
{
    {
        // The block ends the painter and then the writer, which completes the file before it is
        // read back below.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(150);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        for (int page = 0; page < 200; ++page) {
            // The first page is there once painting begins; calling newPage for it too would leave
            // a blank page in front.
            if (page > 0)
                writer.newPage();
            // The last line is drawn at 120 + 59 * 25 = 1595, still within the frame, which ends
            // at 80 + 1560 = 1640.
            for (int line = 0; line < 60; ++line)
                painter.drawText(100, 120 + line * 25,
                                 QStringLiteral("Strona %1, wiersz %2: umowa o pracę, świadectwo pracy, aneks.")
                                     .arg(page + 1)
                                     .arg(line + 1));
            painter.drawRect(80, 80, 1080, 1560);
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// Renders the first page with DocumentPreview and with pdftoppm in turn, seven times each, and
// compares the medians. Each side opens the file itself, so reading it counts for both.
void benchPreview(QTextStream& out, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("dlugi.pdf"));
    const QByteArray bytes = longPdf(path);
    // A4 at 72 dpi, as pdftoppm -r 72 makes it.
    const QSize box(595, 842);
    // pdftoppm adds the page number and the extension to this prefix, so the cleanup at the end
    // looks for names by pattern.
    const QString prefix = QDir(folder).filePath(QStringLiteral("strona"));
    int pages = 0;
    const auto [ours, baseline] = sideBySide(
        [&] {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(path));
            const DocumentPreview::Rendered r =
                DocumentPreview::render(f.readAll(), QStringLiteral("application/pdf"), 0, box);
            // A failed rendering would return early and count as a fast one.
            if (r.image.isNull())
                qFatal("the first page was not rendered: %s", qPrintable(r.problem));
            pages = r.pages;
        },
        [&] {
            if (!run(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                      QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), path, prefix}))
                qFatal("pdftoppm failed");
        });
    printRatio(out,
               QStringLiteral("the first page of a %1-page PDF (%2 kB) previewed vs pdftoppm -f 1 -l 1 -r 72")
                   .arg(pages)
                   .arg(bytes.size() / 1024),
               ours, baseline, 1.5);
    QFile::remove(path);
    for (const QString& made : QDir(folder).entryList({QStringLiteral("strona*")}))
        QFile::remove(QDir(folder).filePath(made));
}

// Opening the register: its rows read, the records with documents asked, the grid painted with their marks.
double openRegister(Tfdb& fdb, DBGrid& grid, AttachmentMarks& marks)
{
    QElapsedTimer t;
    t.start();
    // Closing first makes the open read the rows again.
    fdb.adprac.close();
    fdb.adprac.open(); // the marks ask again as the grid's rows are read anew
    // repaint paints at once, inside the timed part; update would leave the painting to the event
    // loop, after the clock is read.
    grid.viewport()->repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    // Checked after the time is taken. The marks must be empty exactly when the table has no
    // document rows, which holds for the register with documents and for the one without.
    if (marks.records().isEmpty() != !rowsOf(fdb).backend().hasRows(QStringLiteral("zalaczniki")))
        qFatal("the paper clips were not asked again");
    return ms;
}

// Builds two installations with the same employees, gives documents to one of them, and opens both
// registers in turn, so that the difference in time is what the documents cost.
void benchOpen(QTextStream& out, const QString& folder)
{
    // Three documents for each record, so every row of the first grid carries a mark.
    constexpr int records = 10000, documents = 30000;
    // Declared before the data modules, so the folders are removed only after these have gone. The
    // grids come later still and go first.
    QTemporaryDir with(QDir(folder).filePath(QStringLiteral("z-XXXXXX"))),
        without(QDir(folder).filePath(QStringLiteral("bez-XXXXXX")));
    std::unique_ptr<Tfdb> a = installation(with.path()), b = installation(without.path());
    fillEmployees(a->adConnection1, records);
    fillEmployees(b->adConnection1, records);
    fillDocuments(*a, records, documents / records, false);
    // The datasets were opened in installation(), before the rows were put in past them by plain
    // inserts; they are opened again to see them.
    for (Tfdb* fdb : {a.get(), b.get()}) {
        fdb->adprac.close();
        fdb->adprac.open();
    }
    DBGrid gridA(QStringLiteral("DBGrid1")), gridB(QStringLiteral("DBGrid1"));
    gridA.bind(a->Dataprac);
    gridB.bind(b->Dataprac);
    AttachmentMarks* marksA = AttachmentMarks::addTo(&gridA, *a);
    AttachmentMarks* marksB = AttachmentMarks::addTo(&gridB, *b);
    // Same size and both shown, so the two grids have the same number of rows to paint.
    for (DBGrid* g : {&gridA, &gridB}) {
        g->resize(1000, 700);
        g->show();
    }
    QApplication::processEvents();
    // Each record has documents, so anything but 10,000 marks would mean that the benchmark times
    // something else.
    if (marksA->records().size() != records)
        qFatal("the marks found %lld records, not %d", static_cast<long long>(marksA->records().size()), records);
    std::vector<double> ours, baseline;
    for (int round = 0; round < 9; ++round) {
        ours.push_back(openRegister(*a, gridA, *marksA));
        baseline.push_back(openRegister(*b, gridB, *marksB));
    }
    // The parts of the whole, timed one by one: the question about documents alone, then closing
    // and opening each register without the forced repaint.
    const double asked = medianMs([&] { a->attachments(Tables::employees).recordsWith(Tables::employees); }, 9);
    const double rowsOpened = medianMs(
        [&] {
            a->adprac.close();
            a->adprac.open();
        },
        9);
    const double rowsAlone = medianMs(
        [&] {
            b->adprac.close();
            b->adprac.open();
        },
        9);
    out << QStringLiteral("of which: the records with documents asked %1 ms; the rows read with the marks %2 ms, "
                          "without documents %3 ms\n")
               .arg(asked, 0, 'f', 2)
               .arg(rowsOpened, 0, 'f', 2)
               .arg(rowsAlone, 0, 'f', 2);
    std::sort(ours.begin(), ours.end());
    std::sort(baseline.begin(), baseline.end());
    // Documents may make the opening a tenth slower: 21 ms against 20 ms is 1.05 and meets the
    // target.
    printRatio(out,
               QStringLiteral("a register of %1 records with %2 documents opened (rows, paper clips, grid painted) vs "
                              "the same register without them")
                   .arg(records)
                   .arg(documents),
               ours[ours.size() / 2], baseline[baseline.size() / 2], 1.1);
}

// Types into the search line over a filled grid and holds the slowest key against the time of one
// frame. The first use, which prepares the texts, is timed apart, as it happens once and not at
// each key.
void benchSearch(QTextStream& out, const QString& folder)
{
    // The first 30,000 of the 200,000 employees get two documents each, 60,000 texts in all.
    constexpr int records = 200000, withDocuments = 30000, perRecord = 2;
    QTemporaryDir at(QDir(folder).filePath(QStringLiteral("szukaj-XXXXXX")));
    std::unique_ptr<Tfdb> fdb = installation(at.path());
    fillEmployees(fdb->adConnection1, records);
    fillDocuments(*fdb, withDocuments, perRecord, true);
    fdb->adprac.close();
    fdb->adprac.open();
    // Owns the layout and the grid. Declared after the data module, so the widgets are gone before
    // the data they show.
    QWidget holder;
    holder.resize(1000, 700);
    auto* column = new QVBoxLayout(&holder);
    auto* grid = new DBGrid(QStringLiteral("DBGrid1"), &holder);
    column->addWidget(grid);
    grid->bind(fdb->Dataprac);
    GridFilter* search = GridFilter::addAbove(grid, QStringLiteral("pracownicy"));
    AttachmentSearch::addTo(grid, *fdb);
    holder.show();
    QApplication::processEvents();
    // Once, as the line takes the focus and at its first key: the rows' text, the documents' words indexed.
    QElapsedTimer prepared;
    prepared.start();
    grid->datasetModel()->prepareTextFilter();
    const double cells = prepared.nsecsElapsed() / 1e6;
    prepared.restart();
    // The first key brings in the documents' words; the line is then emptied, so that the typing
    // measured below starts from the whole register. Both changes fall into the second figure.
    search->input()->setText(QStringLiteral("x"));
    search->input()->setText(QString());
    out << QStringLiteral("the search line's first use over %1 rows with the words of %2 documents: the rows' text "
                          "read %3 ms, the documents' words read and indexed at the first key %4 ms\n")
               .arg(records)
               .arg(withDocuments * perRecord)
               .arg(cells, 0, 'f', 1)
               .arg(prepared.nsecsElapsed() / 1e6, 0, 'f', 1);
    // Typed letter by letter, with a second word begun and taken back, then a new word, then the
    // line emptied: rows are both filtered out and brought back. The empty text at the end starts
    // each round from the same state.
    const QStringList typed{QStringLiteral("ś"),        QStringLiteral("św"),    QStringLiteral("świ"),
                            QStringLiteral("świa"),     QStringLiteral("świad"), QStringLiteral("świad p"),
                            QStringLiteral("świad pr"), QStringLiteral("świad"), QStringLiteral("n"),
                            QStringLiteral("na"),       QStringLiteral("naz"),   QString()};
    // One list for each place in the sequence, not for each text: "świad" comes twice, reached
    // from a shorter text and from a longer one, and is judged separately.
    std::vector<std::vector<double>> perKey(typed.size());
    for (int round = 0; round < 5; ++round)
        for (qsizetype k = 0; k < typed.size(); ++k) {
            QElapsedTimer key;
            key.start();
            search->input()->setText(typed[k]);
            // The painting belongs to the key press: the user waits until the rows found are on
            // the screen.
            grid->viewport()->repaint();
            perKey[static_cast<size_t>(k)].push_back(key.nsecsElapsed() / 1e6);
        }
    double slowest = 0;
    // The median of each key is taken before the slowest is chosen, so one disturbed round does
    // not decide: 9, 10, 10, 11 and 30 ms count as 10.
    for (std::vector<double>& runs : perKey) {
        std::sort(runs.begin(), runs.end());
        slowest = std::max(slowest, runs[runs.size() / 2]);
    }
    // One frame at 60 Hz is 1000 / 60, about 16.67 ms; a ratio up to 1 means that the slowest key
    // still fits in it.
    printRatio(out,
               QStringLiteral("the slowest key press in the search line over %1 rows with the words of %2 documents "
                              "vs one frame at 60 Hz")
                   .arg(records)
                   .arg(withDocuments * perRecord),
               slowest, 1000.0 / 60.0, 1.0);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, which picks its platform then. A platform named by the
    // caller is kept, so the windows can be watched.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Leaves out one warning of the platform plugin, which would clutter the figures; everything
    // else still reaches stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
            return;
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    });
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // Each part makes its own folder within this one, so no part finds the records of another.
    QTemporaryDir dir;
    out << "Rendo2 benchmarks: documents kept with the records\n";
    // One part alone when named ("--add", "--preview", "--open", "--search"); all of them otherwise.
    const QStringList args = app.arguments().mid(1);
    // Several parts may be named together; a name that fits none of them runs nothing.
    const auto wanted = [&args](const char* part) { return args.isEmpty() || args.contains(QLatin1String(part)); };
    if (wanted("--add")) {
        QTemporaryDir at(QDir(dir.path()).filePath(QStringLiteral("pliki-XXXXXX")));
        std::unique_ptr<Tfdb> fdb = installation(at.path());
        fillEmployees(fdb->adConnection1, 10);
        benchAdd(out, QStringLiteral("files"), *fdb, dir.path());
    }
    if (wanted("--add")) {
        // Declared before the data module, which therefore goes first, while its server is still
        // there.
        PgServer server;
        QString error;
        if (!server.start(&error) || !server.createDatabase(QStringLiteral("zalaczniki"), &error))
            qFatal("the PostgreSQL server did not start: %s", qPrintable(error));
        QTemporaryDir at(QDir(dir.path()).filePath(QStringLiteral("serwer-XXXXXX")));
        std::unique_ptr<Tfdb> fdb = installation(at.path(), server.params(QStringLiteral("zalaczniki")));
        // Without this check the files could be timed under the server's name.
        if (!fdb->usesServer())
            qFatal("the installation did not connect to its server");
        fillEmployees(fdb->adSerwer, 10);
        benchAdd(out, QStringLiteral("server"), *fdb, dir.path());
    }
    if (wanted("--preview"))
        benchPreview(out, dir.path());
    if (wanted("--open"))
        benchOpen(out, dir.path());
    if (wanted("--search"))
        benchSearch(out, dir.path());
    return 0;
}
