#include "contractorimport.h"

#include "bulkinsert.h"
#include "dataset.h"
#include "error.h"
#include "identifiers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace
{

// A heading as compared: lower case, Polish letters without their marks, letters and digits only.
QString folded(const QString& text)
{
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
        for (const auto& [field, names] : known)
            for (const QString& name : names)
                m.insert(folded(name), QLatin1String(field));
        return m;
    }();
    return map;
}

QString nipKey(QStringView text)
{
    const QString digits = Identifiers::nipDigits(text);
    if (!digits.isEmpty())
        return digits;
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    return text.toString().toUpper().remove(separators);
}

using CheckFn = QString (*)(QStringView);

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("Nie można odczytać pliku %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    loadBytes(file.readAll());
}

void ContractorImport::loadBytes(const QByteArray& bytes)
{
    m_bytes = bytes;
    Csv::Decoded decoded = Csv::decode(bytes);
    m_encoding = decoded.encoding;
    m_separator = Csv::detectSeparator(decoded.text);
    m_headerChosen = false;
    parse(decoded.text);
}

void ContractorImport::setEncoding(Csv::Encoding encoding)
{
    if (encoding == m_encoding)
        return;
    m_encoding = encoding;
    parse(Csv::decodeAs(m_bytes, encoding));
}

void ContractorImport::setSeparator(QChar separator)
{
    if (separator == m_separator)
        return;
    m_separator = separator;
    parse(Csv::decodeAs(m_bytes, m_encoding));
}

void ContractorImport::setHeaderRow(bool header)
{
    m_headerChosen = true;
    if (header == m_header)
        return;
    m_header = header;
    reread();
    guessAssignments();
    m_checked = false;
}

void ContractorImport::parse(QString text)
{
    m_table = Csv::parse(std::move(text), m_separator);
    m_readProblem = m_table.problem;
    m_records.clear();
    for (qsizetype r = 0; r < m_table.recordCount(); ++r)
        if (!m_table.isBlank(r))
            m_records.push_back(r);
    // A heading the register knows in the first record makes it the header row, unless the user said otherwise.
    if (!m_headerChosen) {
        m_header = false;
        if (!m_records.empty())
            for (qsizetype c = 0; c < m_table.fieldCount(m_records.front()); ++c)
                if (headingFields().contains(folded(m_table.field(m_records.front(), c).toString())))
                    m_header = true;
    }
    reread();
    guessAssignments();
    m_checked = false;
}

void ContractorImport::reread()
{
    m_headings = m_header && !m_records.empty() ? m_table.record(m_records.front()) : QStringList();
    m_rows.assign(m_records.begin() + (m_header && !m_records.empty() ? 1 : 0), m_records.end());
    m_columnCount = static_cast<int>(m_headings.size());
    for (const qsizetype r : m_rows)
        m_columnCount = std::max(m_columnCount, static_cast<int>(m_table.fieldCount(r)));
    m_assign.resize(m_columnCount);
}

QString ContractorImport::heading(int column) const
{
    const QString h = m_headings.value(column).trimmed();
    return h.isEmpty() ? QStringLiteral("Kolumna %1").arg(column + 1) : h;
}

void ContractorImport::assign(int column, const QString& field)
{
    if (column < 0 || column >= m_columnCount)
        return;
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
    const auto take = [this](int column, const QString& field) {
        if (!m_assign.contains(field))
            m_assign[column] = field;
    };
    if (m_header) {
        for (int c = 0; c < m_columnCount; ++c)
            if (const auto found = headingFields().constFind(folded(m_headings.value(c)));
                found != headingFields().constEnd())
                take(c, *found);
        return;
    }
    // No headings: the columns whose values have the shape of one kind of identifier, most of them valid (a typo
    // among them is still a NIP; nine-digit phone numbers are seldom valid REGONs), or of postal codes.
    static const QRegularExpression postCode(QStringLiteral("^\\d{2}-\\d{3}$"));
    static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
    const int sample = std::min(static_cast<int>(m_rows.size()), 50);
    for (int c = 0; c < m_columnCount; ++c) {
        int filled = 0, codes = 0;
        std::array<int, 3> shaped{}, valid{}; // NIP, REGON, account
        for (int r = 0; r < sample; ++r) {
            const QString v = m_table.field(m_rows[r], c).trimmed().toString();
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
        for (size_t k = 0; k < kinds.size(); ++k)
            if (filled > 0 && shaped[k] * 5 >= filled * 4 && valid[k] * 2 >= filled)
                take(c, QLatin1String(kinds[k]));
        if (filled > 0 && codes * 5 >= filled * 4)
            take(c, QStringLiteral("KOD"));
    }
    // The first column left with words in it names the firm.
    for (int c = 0; c < m_columnCount && !m_assign.contains(QStringLiteral("NAZWA")); ++c)
        if (m_assign[c].isEmpty() && sample > 0 && !m_table.field(m_rows[0], c).trimmed().isEmpty())
            m_assign[c] = QStringLiteral("NAZWA");
}

QStringView ContractorImport::cellView(int index, int column) const
{
    return Csv::withoutFormulaGuard(m_table.field(m_rows[static_cast<size_t>(index)], column));
}

QString ContractorImport::cell(int index, int column) const
{
    return cellView(index, column).toString();
}

void ContractorImport::setRegister(const QList<std::pair<QString, QString>>& nipAndName)
{
    m_known.clear();
    for (const auto& [nip, name] : nipAndName)
        if (!nip.trimmed().isEmpty())
            m_known.insert(nipKey(nip), name);
    m_checked = false;
}

void ContractorImport::checkRows() const
{
    if (m_checked)
        return;
    m_checked = true;
    m_verdicts = QVector<Verdict>(rowCount());
    const int nipColumn = static_cast<int>(m_assign.indexOf(QStringLiteral("NUP")));
    QHash<QString, int> seen; // NIP key → file row that had it first
    for (int r = 0; r < rowCount(); ++r) {
        Verdict& v = m_verdicts[r];
        bool any = false;
        for (int c = 0; c < m_columnCount; ++c) {
            if (m_assign[c].isEmpty())
                continue;
            const QStringView value = cellView(r, c);
            any = any || !value.trimmed().isEmpty();
            if (const CheckFn check = checkOf(m_assign[c]))
                if (const QString problem = check(value); !problem.isEmpty())
                    v.invalid.insert(c, problem);
        }
        v.empty = !any;
        if (nipColumn < 0 || v.empty)
            continue;
        const QStringView nip = cellView(r, nipColumn);
        if (nip.trimmed().isEmpty())
            continue;
        const QString key = nipKey(nip);
        if (const auto known = m_known.constFind(key); known != m_known.constEnd())
            v.duplicate = QStringLiteral("NIP jest już w rejestrze: %1").arg(*known);
        else if (const auto earlier = seen.constFind(key); earlier != seen.constEnd())
            v.duplicate = QStringLiteral("NIP powtarza się w pliku (wiersz %1)").arg(*earlier);
        else
            seen.insert(key, fileRowNumber(r));
    }
}

bool ContractorImport::isImported(int index) const
{
    checkRows();
    const Verdict& v = m_verdicts[index];
    return !v.empty && (importInvalid || v.invalid.isEmpty()) && (importDuplicates || v.duplicate.isEmpty());
}

ContractorImport::Counts ContractorImport::counts() const
{
    checkRows();
    Counts n;
    n.rows = rowCount();
    for (int r = 0; r < rowCount(); ++r) {
        const Verdict& v = m_verdicts[r];
        if (isImported(r))
            ++n.imported;
        else if (v.empty)
            ++n.empty;
        else if (!importInvalid && !v.invalid.isEmpty())
            ++n.invalid;
        else
            ++n.duplicates;
    }
    return n;
}

QStringList ContractorImport::storedColumns() const
{
    QStringList columns;
    for (const Field& f : fields())
        if (m_assign.contains(f.column))
            columns << f.column;
    return columns;
}

int ContractorImport::fileRowOfStored(qsizetype storedIndex) const
{
    qsizetype n = -1;
    for (int r = 0; r < rowCount(); ++r)
        if (isImported(r) && ++n == storedIndex)
            return fileRowNumber(r);
    return 0;
}

void ContractorImport::store(Connection& connection, const QString& table) const
{
    QVector<int> from;
    for (const QString& column : storedColumns())
        from << static_cast<int>(m_assign.indexOf(column));
    std::vector<int> rows;
    for (int r = 0; r < rowCount(); ++r)
        if (isImported(r))
            rows.push_back(r);
    insertAll(connection, table, storedColumns(), static_cast<qsizetype>(rows.size()),
              [&](qsizetype row, int column) { return cellView(rows[static_cast<size_t>(row)], from[column]); });
}

void ContractorImport::store(const Dataset& contractors) const
{
    store(contractors.connection(), contractors.tableName());
}
