#include "contractorimport.h"

#include "bulkinsert.h"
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

QString nipKey(const QString& text)
{
    const QString digits = Identifiers::nipDigits(text);
    if (!digits.isEmpty())
        return digits;
    QString key = text.toUpper();
    key.remove(QRegularExpression(QStringLiteral("[\\s-]")));
    return key;
}

using CheckFn = QString (*)(const QString&);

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

bool blank(const QStringList& record)
{
    for (const QString& f : record)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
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
    evaluate();
}

void ContractorImport::parse(const QString& text)
{
    const Csv::Table table = Csv::parse(text, m_separator);
    m_readProblem = table.problem;
    m_records.clear();
    m_recordNumbers.clear();
    for (qsizetype i = 0; i < table.records.size(); ++i) {
        if (blank(table.records[i]))
            continue;
        m_records.append(table.records[i]);
        m_recordNumbers.append(static_cast<int>(i) + 1);
    }
    // A heading the register knows in the first record makes it the header row, unless the user said otherwise.
    if (!m_headerChosen) {
        m_header = false;
        if (!m_records.isEmpty())
            for (const QString& cell : m_records.first())
                if (headingFields().contains(folded(cell)))
                    m_header = true;
    }
    reread();
    guessAssignments();
    evaluate();
}

void ContractorImport::reread()
{
    m_headings = m_header && !m_records.isEmpty() ? m_records.first() : QStringList();
    const qsizetype first = m_header ? 1 : 0;
    m_rows = m_records.mid(first);
    m_rowNumbers = m_recordNumbers.mid(first);
    m_columnCount = static_cast<int>(m_headings.size());
    for (const QStringList& r : m_rows)
        m_columnCount = std::max(m_columnCount, static_cast<int>(r.size()));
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
    evaluate();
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
            const QString v = m_rows[r].value(c).trimmed();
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
        if (m_assign[c].isEmpty() && sample > 0 && !m_rows[0].value(c).trimmed().isEmpty())
            m_assign[c] = QStringLiteral("NAZWA");
}

QString ContractorImport::cell(int index, int column) const
{
    return Csv::withoutFormulaGuard(m_rows[index].value(column));
}

void ContractorImport::setRegister(const QList<std::pair<QString, QString>>& nipAndName)
{
    m_known.clear();
    for (const auto& [nip, name] : nipAndName)
        if (!nip.trimmed().isEmpty())
            m_known.insert(nipKey(nip), name);
    evaluate();
}

void ContractorImport::evaluate()
{
    m_verdicts = QVector<Verdict>(m_rows.size());
    const int nipColumn = static_cast<int>(m_assign.indexOf(QStringLiteral("NUP")));
    QHash<QString, int> seen; // NIP key → file row that had it first
    for (int r = 0; r < m_rows.size(); ++r) {
        Verdict& v = m_verdicts[r];
        bool any = false;
        for (int c = 0; c < m_columnCount; ++c) {
            if (m_assign[c].isEmpty())
                continue;
            const QString value = cell(r, c);
            any = any || !value.trimmed().isEmpty();
            if (const CheckFn check = checkOf(m_assign[c]))
                if (const QString problem = check(value); !problem.isEmpty())
                    v.invalid.insert(c, problem);
        }
        v.empty = !any;
        if (nipColumn < 0 || v.empty)
            continue;
        const QString nip = cell(r, nipColumn);
        if (nip.trimmed().isEmpty())
            continue;
        const QString key = nipKey(nip);
        if (const auto known = m_known.constFind(key); known != m_known.constEnd())
            v.duplicate = QStringLiteral("NIP jest już w rejestrze: %1").arg(*known);
        else if (const auto earlier = seen.constFind(key); earlier != seen.constEnd())
            v.duplicate = QStringLiteral("NIP powtarza się w pliku (wiersz %1)").arg(*earlier);
        else
            seen.insert(key, m_rowNumbers[r]);
    }
}

bool ContractorImport::isImported(int index) const
{
    const Verdict& v = m_verdicts[index];
    return !v.empty && (importInvalid || v.invalid.isEmpty()) && (importDuplicates || v.duplicate.isEmpty());
}

ContractorImport::Counts ContractorImport::counts() const
{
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

QList<QStringList> ContractorImport::rowsToStore() const
{
    QVector<int> from;
    for (const QString& column : storedColumns())
        from << static_cast<int>(m_assign.indexOf(column));
    QList<QStringList> rows;
    rows.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) {
        if (!isImported(r))
            continue;
        QStringList values;
        values.reserve(from.size());
        for (const int c : from)
            values << cell(r, c);
        rows.append(values);
    }
    return rows;
}

int ContractorImport::fileRowOfStored(qsizetype storedIndex) const
{
    qsizetype n = -1;
    for (int r = 0; r < rowCount(); ++r)
        if (isImported(r) && ++n == storedIndex)
            return m_rowNumbers[r];
    return 0;
}

void ContractorImport::store(Connection& connection, const QString& table) const
{
    insertAll(connection, table, storedColumns(), rowsToStore());
}
