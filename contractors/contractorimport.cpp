/*
 * Imports contractors from a separated text file into a register table without holding the file's
 * records in memory. Loading passes over the bytes for the encoding and a digest, then parses the
 * records, keeps the first few and guesses which column holds which field. Checking reads the
 * source again and leaves one byte of flags per row, from which the counts, the reasons for
 * skipping and the storing all decide. A change of encoding, separator, header, assignment or
 * register clears m_checked, and the next method that needs the flags checks again. One of the two
 * load methods has to come first.
 */
#include "contractorimport.h"

#include "bulkinsert.h"
#include "dataset.h"
#include "error.h"
#include "identifiers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace
{

// A heading as compared: lower case, Polish letters without their marks, letters and digits only.
QString folded(const QString& text)
{
    // The two strings run in parallel: a letter found at an index of the first is replaced by the
    // one at the same index of the second, so they must stay equally long and in step.
    // "Miejscowość" becomes "miejscowosc", and "Kod poczt." becomes "kodpoczt".
    static const QString from = QStringLiteral("ąćęłńóśźż");
    static const QString to = QStringLiteral("acelnoszz");
    QString out;
    for (QChar c : text.toLower()) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
        if (c.isLetterOrNumber())
            out += c;
    }
    return out;
}

// The headings each field is known by, in spreadsheets and in other programs' exports.
const QHash<QString, QString>& headingFields()
{
    static const QHash<QString, QString> map = [] {
        const std::pair<const char*, QStringList> known[] = {
            {"NAZWA",
             {"nazwa", "nazwa firmy", "firma", "kontrahent", "nazwa kontrahenta", "nazwa pełna", "name", "company"}},
            {"ULICA", {"ulica", "ulica i numer", "adres", "street", "address"}},
            {"KOD", {"kod", "kod pocztowy", "kod poczt.", "zip", "postal code"}},
            {"MIASTO", {"miasto", "miejscowość", "poczta", "city", "town"}},
            {"NUP", {"nip", "nup", "numer nip", "nr nip", "vat id", "tax id"}},
            {"REGON", {"regon", "nr regon", "numer regon"}},
            {"BANK", {"bank", "nazwa banku"}},
            {"NRRACH",
             {"nr rachunku", "nrrach", "numer rachunku", "rachunek", "rachunek bankowy", "konto", "nr konta",
              "numer konta", "iban", "nrb"}},
            {"TELEFON", {"telefon", "tel", "tel.", "nr telefonu", "phone"}},
            {"FAX", {"fax", "faks"}},
            {"NOTATKI", {"notatki", "uwagi", "notes"}},
        };
        QHash<QString, QString> m;
        // The keys are folded just as the headings looked up later are, so case, marks and
        // punctuation need no variants in the list. Should two fields list the same folded name,
        // the later one would win.
        for (const auto& [field, names] : known)
            for (const QString& name : names)
                m.insert(folded(name), QLatin1String(field));
        return m;
    }();
    return map;
}

// The form in which two NIPs are compared: the digits if nipDigits finds them, otherwise the text
// in capitals without spaces and hyphens, so that "de 123-456" becomes "DE123456". The register's
// numbers and the file's must both pass through here, or duplicates would be missed.
QString nipKey(QStringView text)
{
    const QString digits = Identifiers::nipDigits(text);
    if (!digits.isEmpty())
        return digits;
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    return text.toString().toUpper().remove(separators);
}

using CheckFn = QString (*)(QStringView);

// Null for a field that has no check, so the caller has to test it. The checks return the
// problem's text, empty when there is none.
CheckFn checkOf(const QString& field)
{
    if (field == QLatin1String("NUP"))
        return &Identifiers::nipProblem;
    if (field == QLatin1String("REGON"))
        return &Identifiers::regonProblem;
    if (field == QLatin1String("NRRACH"))
        return &Identifiers::bankAccountProblem;
    return nullptr;
}

} // namespace

// Each entry pairs the table's column name, which m_assign holds too, with the caption shown to
// the user. The order here is also the order of the columns in storedColumns, and so in the
// insert.
const QVector<ContractorImport::Field>& ContractorImport::fields()
{
    static const QVector<Field> list{
        {QStringLiteral("NAZWA"), QStringLiteral("Nazwa firmy")},
        {QStringLiteral("ULICA"), QStringLiteral("Ulica")},
        {QStringLiteral("KOD"), QStringLiteral("Kod")},
        {QStringLiteral("MIASTO"), QStringLiteral("Miejscowość")},
        {QStringLiteral("NUP"), QStringLiteral("NIP")},
        {QStringLiteral("REGON"), QStringLiteral("Regon")},
        {QStringLiteral("BANK"), QStringLiteral("Bank")},
        {QStringLiteral("NRRACH"), QStringLiteral("Nr rachunku")},
        {QStringLiteral("TELEFON"), QStringLiteral("Telefon")},
        {QStringLiteral("FAX"), QStringLiteral("Fax")},
        {QStringLiteral("NOTATKI"), QStringLiteral("Notatki")},
    };
    return list;
}

void ContractorImport::load(const QString& path)
{
    m_path = path;
    m_fileName = QFileInfo(path).fileName();
    m_bytes.clear();
    const QFileInfo info(path);
    // A FIFO or a device would be waited on for ever, a folder read as nothing.
    if (info.exists() && !info.isFile())
        throw Error(QStringLiteral("Nie zaimportowano pliku %1: to nie jest zwykły plik.").arg(m_fileName));
    // Noted before the first pass: sourceChanged compares the file with these later, and the
    // progress total is reckoned from the size. A file that does not exist gets this far and is
    // refused when openSource fails to open it.
    m_size = info.size();
    m_modified = info.lastModified();
    sniff();
}

void ContractorImport::loadBytes(const QByteArray& bytes, const QString& fileName)
{
    // An empty path is what marks the source as the bytes in memory, for openSource and
    // sourceChanged alike.
    m_path.clear();
    m_fileName = fileName;
    m_bytes = bytes;
    m_size = bytes.size();
    sniff();
}

// Gives each pass a device of its own, standing at the start. For bytes in memory the buffer
// points at m_bytes itself, so these must not change while the device is in use; it is opened for
// reading only, which is why the const can be cast away.
std::unique_ptr<QIODevice> ContractorImport::openSource() const
{
    std::unique_ptr<QIODevice> device;
    if (m_path.isEmpty())
        device = std::make_unique<QBuffer>(const_cast<QByteArray*>(&m_bytes));
    else if (const QFileInfo info(m_path); info.exists() && !info.isFile())
        throw Error(QStringLiteral("Nie zaimportowano pliku %1: to nie jest zwykły plik.").arg(m_fileName));
    else
        device = std::make_unique<QFile>(m_path);
    if (!device->open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Nie można odczytać pliku %1: %2").arg(m_fileName, device->errorString()));
    return device;
}

bool ContractorImport::sourceChanged() const
{
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    return info.size() != m_size || info.lastModified() != m_modified;
}

// Cancelling works by exception: when the progress callback returns false, Cancelled unwinds
// whichever pass is running. check() turns it into false; the other public methods let it through
// to their caller.
void ContractorImport::report(Step step, qint64 done, qint64 total) const
{
    if (m_progress && !m_progress(step, done, total))
        throw Cancelled{};
}

// The whole file once, for the encoding and for bytes that no text has; then its first piece for the separator,
// and the records.
void ContractorImport::sniff()
{
    const qint64 total = 2 * m_size; // this pass and the reading
    Csv::Sniffer sniffer;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray head;
    {
        const std::unique_ptr<QIODevice> device = openSource();
        report(Step::Reading, 0, total);
        QByteArray piece;
        qint64 done = 0;
        for (;;) {
            // Back to the full 1 MiB each time, since the truncate below shortens the piece after
            // a short read.
            piece.resize(qint64(1) << 20);
            const qint64 n = device->read(piece.data(), piece.size());
            if (n <= 0)
                break;
            piece.truncate(n);
            sniffer.feed(piece);
            hash.addData(piece);
            // Gathers at most the first 64 KiB, which is all the separator is guessed from.
            if (head.size() < (1 << 16))
                head += piece.first(std::min<qsizetype>(piece.size(), (1 << 16) - head.size()));
            report(Step::Reading, done += n, total);
        }
    }
    m_digest = hash.result();
    // Comes before any decoding, so a refused file leaves no records of its own behind.
    if (const QString refusal = sniffer.refusal(m_fileName); !refusal.isEmpty())
        throw Error(refusal);
    m_encoding = sniffer.encoding();
    m_separator = Csv::detectSeparator(Csv::decodeAs(head, m_encoding));
    // A newly loaded file has its header guessed afresh, while a mere change of encoding or
    // separator keeps what the user chose.
    m_headerChosen = false;
    read();
    // read() only notes an error. Here, on loading, it becomes an exception; after setEncoding or
    // setSeparator it stays in m_readError.
    if (!m_readError.isEmpty())
        throw Error(QStringLiteral("Nie zaimportowano pliku %1. %2").arg(m_fileName, m_readError));
}

void ContractorImport::setEncoding(Csv::Encoding encoding)
{
    // Reading again would throw away the user's assignments, so setting the same encoding must do
    // nothing. The same goes for the separator below.
    if (encoding == m_encoding)
        return;
    m_encoding = encoding;
    read();
}

void ContractorImport::setSeparator(QChar separator)
{
    if (separator == m_separator)
        return;
    m_separator = separator;
    read();
}

void ContractorImport::setHeaderRow(bool header)
{
    // Recorded even if the value stays the same: by confirming the guess the user also stops
    // guessHeader from changing it on a later reading.
    m_headerChosen = true;
    if (header == m_header)
        return;
    // No new reading is needed: the header record is kept with the others, and cell() and
    // eachRow() step over it when m_header is set. The assignments are guessed anew, replacing
    // those made by hand.
    m_header = header;
    guessAssignments();
    m_checked = false;
}

// Parses the whole source and rebuilds all that depends on encoding and separator. Of most records
// only the number and the count of fields remain; the texts are read again when checking and
// storing.
void ContractorImport::read()
{
    m_records.clear();
    m_kept.clear();
    m_fieldCounts.clear();
    m_firstFields = 0;
    m_columnCount = 0;
    m_checked = false;
    const std::unique_ptr<QIODevice> device = openSource();
    Csv::Reader reader(*device, m_encoding, m_separator, limits);
    qint64 told = 0;
    while (reader.next()) {
        // Told about once per MiB. The sniffing pass took the first half of the scale, so a file
        // of 10 MiB goes on here from 10 towards 20.
        if (reader.bytesRead() - told >= (1 << 20))
            report(Step::Reading, m_size + (told = reader.bytesRead()), 2 * m_size);
        // Blank records get no row index. eachRow() and store() skip them the same way, and must,
        // or the flags would fall on the wrong rows.
        if (reader.isBlank())
            continue;
        m_records.push_back(static_cast<uint32_t>(reader.recordNumber()));
        m_columnCount = std::max(m_columnCount, static_cast<int>(reader.fieldCount()));
        if (m_records.size() == 1)
            m_firstFields = static_cast<int>(reader.fieldCount());
        ++m_fieldCounts[static_cast<int>(reader.fieldCount())];
        // One record more than keptRows, since the first may turn out to be the header; the rows
        // shown are then still keptRows in number.
        if (m_kept.size() <= keptRows) {
            QStringList cells = reader.record();
            // Cut only in the kept copy, which serves the display and the guesses. Checks and
            // storing see the full text from the file.
            for (QString& cell : cells)
                cell.truncate(keptChars);
            m_kept << cells;
        }
    }
    report(Step::Reading, 2 * m_size, 2 * m_size);
    m_readError = reader.error();
    m_readWarning = reader.warning();
    m_records.shrink_to_fit();
    // The order matters: the assignments need the new column count, and guessing them depends on
    // whether there is a header.
    m_assign = QVector<QString>(m_columnCount);
    guessHeader();
    guessAssignments();
}

// A heading the register knows in the first record makes it the header row, unless the user said otherwise.
void ContractorImport::guessHeader()
{
    if (m_headerChosen)
        return;
    m_header = false;
    if (!m_kept.isEmpty())
        for (const QString& cell : m_kept.front())
            if (headingFields().contains(folded(cell)))
                m_header = true;
}

QString ContractorImport::heading(int column) const
{
    // A column without a heading is named by its position counted from one: column 2 becomes
    // "Kolumna 3".
    const QString h = m_header && !m_kept.isEmpty() ? m_kept.front().value(column).trimmed() : QString();
    return h.isEmpty() ? QStringLiteral("Kolumna %1").arg(column + 1) : h;
}

void ContractorImport::assign(int column, const QString& field)
{
    if (column < 0 || column >= m_columnCount)
        return;
    // A field belongs to one column at most, so giving it to this one takes it from any other. An
    // empty field just frees the column, and several columns may be free.
    if (!field.isEmpty())
        for (QString& other : m_assign)
            if (other == field)
                other.clear();
    m_assign[column] = field;
    m_checked = false;
}

void ContractorImport::guessAssignments()
{
    m_assign.fill(QString());
    // The leftmost column that fits a field gets it; later ones are passed over.
    const auto take = [this](int column, const QString& field) {
        if (!m_assign.contains(field))
            m_assign[column] = field;
    };
    if (m_header) {
        // An empty file has no columns, so the loop does not run and the missing first record is
        // not touched.
        for (int c = 0; c < m_columnCount; ++c)
            if (const auto found = headingFields().constFind(folded(m_kept.front().value(c)));
                found != headingFields().constEnd())
                take(c, *found);
        return;
    }
    // No headings: the columns whose values have the shape of one kind of identifier, most of them valid (a typo
    // among them is still a NIP; nine-digit phone numbers are seldom valid REGONs), or of postal codes.
    static const QRegularExpression postCode(QStringLiteral("^\\d{2}-\\d{3}$"));
    static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
    // The first 50 rows at most, taken from the kept records.
    const int sample = std::min(rowCount(), 50);
    for (int c = 0; c < m_columnCount; ++c) {
        int filled = 0, codes = 0;
        std::array<int, 3> shaped{}, valid{}; // NIP, REGON, account
        for (int r = 0; r < sample; ++r) {
            const QString v = cell(r, c).trimmed();
            if (v.isEmpty())
                continue;
            ++filled;
            const qsizetype digits = QString(v).remove(notDigit).size();
            if (digits == 10) {
                ++shaped[0];
                valid[0] += Identifiers::nipProblem(v).isEmpty();
            } else if (digits == 9 || digits == 14) {
                ++shaped[1];
                valid[1] += Identifiers::regonProblem(v).isEmpty();
            } else if (digits == 26) {
                ++shaped[2];
                valid[2] += Identifiers::bankAccountProblem(v).isEmpty();
            }
            codes += postCode.match(v).hasMatch();
        }
        static const std::array<const char*, 3> kinds{"NUP", "REGON", "NRRACH"};
        // At least four fifths of the filled cells must have the right number of digits and at
        // least half must be valid. Of 10 filled cells, 8 shaped and 5 valid are enough; 7 shaped
        // are not (35 < 40).
        for (size_t k = 0; k < kinds.size(); ++k)
            if (filled > 0 && shaped[k] * 5 >= filled * 4 && valid[k] * 2 >= filled)
                take(c, QLatin1String(kinds[k]));
        if (filled > 0 && codes * 5 >= filled * 4)
            take(c, QStringLiteral("KOD"));
    }
    // The first column left with words in it names the firm.
    for (int c = 0; c < m_columnCount && !m_assign.contains(QStringLiteral("NAZWA")); ++c)
        if (m_assign[c].isEmpty() && sample > 0 && !cell(0, c).trimmed().isEmpty())
            m_assign[c] = QStringLiteral("NAZWA");
}

// The index counts rows of data, so with a header row 0 is the second kept record. Rows beyond the
// kept ones and fields a short record lacks come back empty.
QString ContractorImport::cell(int index, int column) const
{
    const qsizetype at = index + (m_header ? 1 : 0);
    if (at < 0 || at >= m_kept.size())
        return {};
    return Csv::withoutFormulaGuard(m_kept[at].value(column));
}

void ContractorImport::setRegister(const QList<std::pair<QString, QString>>& nipAndName)
{
    m_known.clear();
    // Contractors without a NIP are left out, as an empty key would match nothing useful. If two
    // share a key, the later name is the one reported.
    for (const auto& [nip, name] : nipAndName)
        if (!nip.trimmed().isEmpty())
            m_known.insert(nipKey(nip), name);
    m_checked = false;
}

// Goes through the rows again with their full text, giving each the index it has in the flags. The
// callback returns false to stop early. Throws Error if the source has changed or ends before the
// number of rows counted by read().
void ContractorImport::eachRow(Step step, const std::function<bool(const Csv::Reader&, int)>& row) const
{
    if (sourceChanged())
        throw Error(
            QStringLiteral("Plik %1 zmienił się od chwili, gdy go odczytano: zaimportuj go ponownie.").arg(m_fileName));
    const std::unique_ptr<QIODevice> device = openSource();
    Csv::Reader reader(*device, m_encoding, m_separator, limits);
    const int rows = rowCount();
    bool header = m_header;
    int index = 0;
    qint64 told = 0;
    report(step, 0, m_size);
    while (index < rows && reader.next()) {
        if (reader.isBlank())
            continue;
        // Tested after the blank records, so the header is the first record that is not blank,
        // just as in read().
        if (header) {
            header = false;
            continue;
        }
        if (reader.bytesRead() - told >= (1 << 20))
            report(step, told = reader.bytesRead(), m_size);
        if (!row(reader, index++))
            return;
    }
    if (index < rows)
        throw Error(
            QStringLiteral("Plik %1 zmienił się od chwili, gdy go odczytano: zaimportuj go ponownie.").arg(m_fileName));
    report(step, m_size, m_size);
}

int ContractorImport::expectedFields() const
{
    if (m_header)
        return m_firstFields;
    // The number of fields most rows have; of two as common, the larger. One row with a separator too many makes
    // no other row short.
    int fields = 0, rows = 0;
    // With 9 rows of 5 fields and 1 of 6 the answer is 5; with 3 rows of each it is 6. The tie is
    // settled by the comparison, so the order of the map does not matter.
    for (auto it = m_fieldCounts.cbegin(); it != m_fieldCounts.cend(); ++it)
        if (it.value() > rows || (it.value() == rows && it.key() > fields)) {
            fields = it.key();
            rows = it.value();
        }
    return fields;
}

// Judges a record by itself: too few fields, invalid identifiers, nothing to import. Duplicates
// depend on the other rows and are added by checkRows().
ContractorImport::Verdict ContractorImport::judge(const Csv::Reader& record, int expected) const
{
    Verdict v;
    const int fields = static_cast<int>(record.fieldCount());
    if (fields < expected) {
        QStringList names;
        for (int c = fields; c < expected; ++c) {
            v.missing << c;
            names << QStringLiteral("„%1”").arg(heading(c));
        }
        v.incomplete = QStringLiteral("Za mało pól (%1 z %2): brak %3 %4.")
                           .arg(QString::number(fields), QString::number(expected),
                                names.size() == 1 ? QStringLiteral("kolumny") : QStringLiteral("kolumn"),
                                names.join(QStringLiteral(", ")));
    }
    bool any = false;
    for (int c = 0; c < m_columnCount; ++c) {
        if (m_assign[c].isEmpty())
            continue;
        const QStringView value = Csv::withoutFormulaGuard(record.field(c));
        // Only assigned columns count: a row whose text stands solely in columns left unassigned
        // is empty.
        any = any || !value.trimmed().isEmpty();
        if (const CheckFn check = checkOf(m_assign[c]))
            if (const QString problem = check(value); !problem.isEmpty())
                v.invalid.insert(c, problem);
    }
    v.empty = !any;
    return v;
}

// Does its work once, until a setter clears m_checked. The results are built in local variables
// and moved to the members at the end, so a cancelled check leaves no half-filled flags and is
// simply run again.
void ContractorImport::checkRows() const
{
    if (m_checked)
        return;
    const int nipColumn = static_cast<int>(m_assign.indexOf(QStringLiteral("NUP")));
    const int expected = expectedFields();
    // The NIP key of each row before, to the file row that had it first: ten digits as a number.
    QHash<quint64, int> seenNumbers;
    QHash<QString, int> seenTexts;
    std::vector<uint8_t> flags(static_cast<size_t>(rowCount()), 0);
    std::vector<Verdict> shown;
    std::vector<std::pair<int, Verdict>> issues;
    try {
        eachRow(Step::Checking, [&](const Csv::Reader& record, int r) {
            Verdict v = judge(record, expected);
            // Rows with nothing to import take no part in the search for duplicates, and without a
            // NIP column there is no search.
            if (nipColumn >= 0 && !v.empty) {
                const QStringView nip = Csv::withoutFormulaGuard(record.field(nipColumn));
                if (!nip.trimmed().isEmpty()) {
                    const QString key = nipKey(nip);
                    bool number = false;
                    // Ten-digit keys are kept as numbers, which spares a string for each row of a
                    // large file. A key of ten characters that is no number, such as "DE12345678",
                    // goes among the texts.
                    const quint64 n = key.size() == 10 ? key.toULongLong(&number) : 0;
                    // The register comes first: a NIP it knows is not entered among those seen, so
                    // each of its repeats in the file names the registered contractor.
                    if (const auto known = m_known.constFind(key); known != m_known.constEnd()) {
                        v.duplicate = QStringLiteral("NIP jest już w rejestrze: %1").arg(*known);
                    } else if (number) {
                        // The first row with a NIP is not marked; the later ones are, and each
                        // names that first row.
                        if (const auto earlier = seenNumbers.constFind(n); earlier != seenNumbers.constEnd())
                            v.duplicate = QStringLiteral("NIP powtarza się w pliku (wiersz %1)").arg(*earlier);
                        else
                            seenNumbers.insert(n, fileRowNumber(r));
                    } else {
                        if (const auto earlier = seenTexts.constFind(key); earlier != seenTexts.constEnd())
                            v.duplicate = QStringLiteral("NIP powtarza się w pliku (wiersz %1)").arg(*earlier);
                        else
                            seenTexts.insert(key, fileRowNumber(r));
                    }
                }
            }
            uint8_t& f = flags[static_cast<size_t>(r)];
            f = (v.empty ? Empty : 0) | (v.invalid.isEmpty() ? 0 : Invalid) | (v.duplicate.isEmpty() ? 0 : Duplicate) |
                (v.incomplete.isEmpty() ? 0 : Incomplete);
            // Full verdicts are held for the rows shown and for the first 100 faulty ones after
            // them; the others have only their flags, so memory for texts stays bounded. The flags
            // have to be worked out above, before the verdict is moved away.
            if (r < keptRows)
                shown.push_back(std::move(v));
            else if (f && issues.size() < 100)
                issues.emplace_back(r, std::move(v));
            return true;
        });
    } catch (const Error& e) { // nothing of a file that cannot be read again is imported
        m_readError = e.text();
        // isImported() refuses an empty row whatever the switches say, so marking each row empty
        // keeps the whole file out. The check still counts as done, and the file is not read again
        // at every question.
        flags.assign(flags.size(), Empty);
        shown.clear();
        issues.clear();
    }
    m_flags = std::move(flags);
    m_shown = std::move(shown);
    m_issues = std::move(issues);
    m_checked = true;
}

bool ContractorImport::check()
{
    try {
        checkRows();
        return true;
    } catch (const Cancelled&) {
        return false;
    }
}

// Gives the stored verdict where there is one. For other rows it is rebuilt from the flags with
// general wording, under column -1, because the flags do not tell which column was invalid.
ContractorImport::Verdict ContractorImport::verdict(int index) const
{
    checkRows();
    if (index < static_cast<int>(m_shown.size()))
        return m_shown[static_cast<size_t>(index)];
    for (const auto& [row, v] : m_issues)
        if (row == index)
            return v;
    Verdict v;
    const uint8_t f = m_flags[static_cast<size_t>(index)];
    v.empty = f & Empty;
    if (f & Invalid)
        v.invalid.insert(-1, QStringLiteral("błędny identyfikator"));
    if (f & Duplicate)
        v.duplicate = QStringLiteral("NIP już w rejestrze lub powtórzony w pliku");
    if (f & Incomplete)
        v.incomplete = QStringLiteral("Za mało pól.");
    return v;
}

// The three switches are looked at on each call and are not part of the flags, so changing one
// needs no new check. A row with two problems gets in only if both are allowed.
bool ContractorImport::isImported(int index) const
{
    checkRows();
    const uint8_t f = m_flags[static_cast<size_t>(index)];
    return !(f & Empty) && (importInvalid || !(f & Invalid)) && (importIncomplete || !(f & Incomplete)) &&
           (importDuplicates || !(f & Duplicate));
}

ContractorImport::Counts ContractorImport::counts() const
{
    checkRows();
    Counts n;
    n.rows = rowCount();
    // Each row falls under exactly one heading, so imported, empty, invalid, incomplete and
    // duplicates add up to the rows. An invalid duplicate with both switches off counts as
    // invalid. incompleteInFile stands apart and includes rows that are imported all the same.
    for (int r = 0; r < rowCount(); ++r) {
        const uint8_t f = m_flags[static_cast<size_t>(r)];
        if (f & Incomplete)
            ++n.incompleteInFile;
        if (isImported(r))
            ++n.imported;
        else if (f & Empty)
            ++n.empty;
        else if (!importInvalid && (f & Invalid))
            ++n.invalid;
        else if (!importIncomplete && (f & Incomplete))
            ++n.incomplete;
        else
            ++n.duplicates;
    }
    return n;
}

QList<ContractorImport::Skipped> ContractorImport::skippedRows(int most) const
{
    checkRows();
    QList<Skipped> skipped;
    for (int r = 0; r < rowCount() && skipped.size() < most; ++r) {
        if (isImported(r))
            continue;
        const Verdict v = verdict(r);
        QString reason;
        // The reasons are tried in the same order as in counts(), so that the list and the figures
        // agree. A problem the user has allowed is passed over, as it is not what kept the row
        // out.
        if (v.empty) {
            reason = QStringLiteral("brak danych w wybranych kolumnach");
        } else if (!importInvalid && !v.invalid.isEmpty()) {
            QStringList why;
            // Starts at -1 to catch the general entry verdict() makes from the flags; that one has
            // no column and so gets no caption.
            for (int c = -1; c < m_columnCount; ++c)
                if (v.invalid.contains(c)) {
                    QString caption;
                    for (const Field& f : fields())
                        if (c >= 0 && f.column == m_assign[c])
                            caption = f.caption + QStringLiteral(": ");
                    why << caption + v.invalid.value(c);
                }
            reason = why.join(QStringLiteral("; "));
        } else if (!importIncomplete && !v.incomplete.isEmpty()) {
            reason = v.incomplete;
        } else {
            reason = v.duplicate;
        }
        skipped.append({fileRowNumber(r), reason});
    }
    return skipped;
}

QStringList ContractorImport::storedColumns() const
{
    QStringList columns;
    for (const Field& f : fields())
        if (m_assign.contains(f.column))
            columns << f.column;
    return columns;
}

// Leads from a position among the stored rows back to the file. If rows 0 and 2 are imported and
// row 1 is skipped, stored index 1 is row 2. Gives 0 if there is no such row.
int ContractorImport::fileRowOfStored(qsizetype storedIndex) const
{
    qsizetype n = -1;
    for (int r = 0; r < rowCount(); ++r)
        if (isImported(r) && ++n == storedIndex)
            return fileRowNumber(r);
    return 0;
}

// The rows are read from the file again as the engine takes them: the file is never held whole.
void ContractorImport::store(Connection& connection, const QString& table) const
{
    // Runs the check if it is due. The number imported is what insertAll is told to expect, so it
    // must rest on the same flags and switches as isImported() below.
    const Counts n = counts();
    // For each stored column, the file's column it comes from: the insert follows the order of
    // fields(), not that of the file.
    QVector<int> from;
    for (const QString& column : storedColumns())
        from << static_cast<int>(m_assign.indexOf(column));
    if (sourceChanged())
        throw Error(
            QStringLiteral("Plik %1 zmienił się od chwili, gdy go odczytano: zaimportuj go ponownie.").arg(m_fileName));
    const std::unique_ptr<QIODevice> device = openSource();
    Csv::Reader reader(*device, m_encoding, m_separator, limits);
    bool header = m_header;
    int index = -1;
    qsizetype current = -1; // the first report comes with the first row, in the transaction
    insertAll(connection, table, storedColumns(), n.imported, [&](qsizetype row, int column) -> QStringView {
        // Moves the reader on until it stands at the record for the row asked for; further columns
        // of that row find it already there. The reader cannot go back, so the rows must be asked
        // for in ascending order.
        while (current < row) {
            if (!reader.next())
                throw Error(QStringLiteral("Plik %1 zmienił się od chwili, gdy go odczytano: zaimportuj go ponownie.")
                                .arg(m_fileName));
            if (reader.isBlank())
                continue;
            if (header) {
                header = false;
                continue;
            }
            // The index counts every row of data, skipped ones too, as eachRow() did when the
            // flags were set; current counts only those imported.
            if (isImported(++index)) {
                ++current;
                // Told for rows 0, 4096, 8192 and so on, so that the callback does not slow down
                // each row.
                if (current % 4096 == 0)
                    report(Step::Storing, current, n.imported);
            }
        }
        return Csv::withoutFormulaGuard(reader.field(from[column]));
    });
    report(Step::Storing, n.imported, n.imported);
}

void ContractorImport::store(const Dataset& contractors) const
{
    store(contractors.connection(), contractors.tableName());
}
