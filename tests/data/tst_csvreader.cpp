#include "csvreader.h"

#include <QStringEncoder>
#include <QTest>

Q_DECLARE_METATYPE(Csv::Encoding)

namespace
{

QByteArray encoded(const char* encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// Records as "a|b" per record, so a table of expectations stays readable.
QStringList joined(const Csv::Table& table)
{
    QStringList out;
    for (const QStringList& record : table.records)
        out << record.join(QLatin1Char('|'));
    return out;
}

const QString polish = QStringLiteral("Zakład „Łąka” – źdźbło, żółć; ŚĆĘ");

} // namespace

class TestCsvReader : public QObject
{
    Q_OBJECT
private slots:
    void encodings_data();
    void encodings();
    void separators_data();
    void separators();
    void records_data();
    void records();
    void formulaGuard_data();
    void formulaGuard();
};

void TestCsvReader::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Csv::Encoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << polish.toUtf8() << Csv::Encoding::Utf8 << polish;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + polish.toUtf8() << Csv::Encoding::Utf8Bom << polish;
    QTest::newRow("Windows-1250") << encoded("windows-1250", polish) << Csv::Encoding::Windows1250 << polish;
    QTest::newRow("ISO-8859-2") << encoded("ISO-8859-2", QStringLiteral("Kraków; Śląsk; źródło; ąę"))
                                << Csv::Encoding::Iso88592 << QStringLiteral("Kraków; Śląsk; źródło; ąę");
    QTest::newRow("Windows-1250, ź telling it from ISO-8859-2")
        << encoded("windows-1250", QStringLiteral("Łódź;Gdańsk")) << Csv::Encoding::Windows1250
        << QStringLiteral("Łódź;Gdańsk");
    QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFE") + encoded("UTF-16LE", polish) << Csv::Encoding::Utf16
                                     << polish;
    QTest::newRow("plain ASCII") << QByteArray("NAZWA;NIP\r\n") << Csv::Encoding::Utf8 << "NAZWA;NIP\r\n";
    QTest::newRow("empty") << QByteArray() << Csv::Encoding::Utf8 << "";
}

void TestCsvReader::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Csv::Encoding, encoding);
    QFETCH(QString, text);
    const Csv::Decoded decoded = Csv::decode(bytes);
    QCOMPARE(decoded.encoding, encoding);
    QCOMPARE(decoded.text, text);
    QCOMPARE(Csv::decodeAs(bytes, encoding), text);
}

void TestCsvReader::separators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::newRow("semicolon") << "NAZWA;MIASTO;NIP\r\nA;Łódź;1\r\nB;Kraków;2\r\n"
                               << ";";
    QTest::newRow("comma") << "NAZWA,MIASTO,NIP\nA,Łódź,1\nB,Kraków,2\n"
                           << ",";
    QTest::newRow("tab") << "NAZWA\tMIASTO\tNIP\nA\tŁódź\t1\nB\tKraków\t2\n"
                         << "\t";
    QTest::newRow("semicolon, decimal commas in the values") << "NAZWA;KWOTA\nA;1,50\nB;2\nC;3,75\n"
                                                             << ";";
    QTest::newRow("comma, semicolons inside quotes") << "NAZWA,ULICA\n\"A; B\",x\n\"C;D\",y\n"
                                                     << ",";
    QTest::newRow("comma, company names with commas, quoted")
        << "NAZWA,NIP\n\"Nowak, Kowalski s.c.\",1\n\"Bajt, Sp. z o.o.\",2\n"
        << ",";
    QTest::newRow("one column: semicolon") << "NAZWA\nA\nB\n"
                                           << ";";
    QTest::newRow("empty") << ""
                           << ";";
}

void TestCsvReader::separators()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QCOMPARE(QString(Csv::detectSeparator(text)), separator);
}

void TestCsvReader::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<bool>("complete");
    QTest::newRow("CRLF") << "a;b\r\nc;d\r\n" << QStringList{"a|b", "c|d"} << true;
    QTest::newRow("LF, no final line break") << "a;b\nc;d" << QStringList{"a|b", "c|d"} << true;
    QTest::newRow("CR alone") << "a;b\rc;d\r" << QStringList{"a|b", "c|d"} << true;
    QTest::newRow("empty fields") << ";;\r\n;x;\r\n" << QStringList{"||", "|x|"} << true;
    QTest::newRow("a separator inside quotes") << "\"a;b\";c\r\n" << QStringList{"a;b|c"} << true;
    QTest::newRow("a line break inside quotes") << "\"ul. Długa 1\r\nlokal 2\";c\r\nd;e\r\n"
                                                << QStringList{"ul. Długa 1\r\nlokal 2|c", "d|e"} << true;
    QTest::newRow("doubled quotes") << "\"Hurtownia \"\"Ołówek\"\"\";x\r\n"
                                    << QStringList{"Hurtownia \"Ołówek\"|x"} << true;
    QTest::newRow("doubled quotes in two fields") << "\"a\"\"b\";\"c\"\"d\"\r\n\"e\"\"\";f\r\n"
                                                  << QStringList{"a\"b|c\"d", "e\"|f"} << true;
    QTest::newRow("doubled quotes and text after") << "\"a\"\"b\"c;x\r\n" << QStringList{"a\"bc|x"} << true;
    QTest::newRow("an empty quoted field") << "\"\";x\r\n" << QStringList{"|x"} << true;
    QTest::newRow("a quote inside an unquoted field") << "5\" dyskietka;x\r\n"
                                                      << QStringList{"5\" dyskietka|x"} << true;
    QTest::newRow("text after the closing quote") << "\"a\"b;c\r\n" << QStringList{"ab|c"} << true;
    QTest::newRow("a blank line") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"} << true;
    QTest::newRow("header only") << "NAZWA;NIP\r\n" << QStringList{"NAZWA|NIP"} << true;
    QTest::newRow("empty") << "" << QStringList{} << true;
    QTest::newRow("a quote never closed") << "a;\"b\r\nc;d\r\n" << QStringList{"a|b\r\nc;d\r\n"} << false;
}

void TestCsvReader::records()
{
    QFETCH(QString, text);
    QFETCH(QStringList, records);
    QFETCH(bool, complete);
    const Csv::Table table = Csv::parse(text, QLatin1Char(';'));
    QCOMPARE(joined(table), records);
    QCOMPARE(table.problem.isEmpty(), complete);
    if (!complete)
        QVERIFY2(table.problem.contains(QStringLiteral("wierszu 1")), qPrintable(table.problem));
}

void TestCsvReader::formulaGuard_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::newRow("a guarded formula") << "'=SUMA(A1)"
                                       << "=SUMA(A1)";
    QTest::newRow("a guarded minus") << "'-rabat"
                                     << "-rabat";
    QTest::newRow("a guarded at") << "'@firma"
                                  << "@firma";
    QTest::newRow("an apostrophe of its own") << "'t Hooft"
                                              << "'t Hooft";
    QTest::newRow("an apostrophe alone") << "'"
                                         << "'";
    QTest::newRow("plain") << "Bajt"
                           << "Bajt";
}

void TestCsvReader::formulaGuard()
{
    QFETCH(QString, field);
    QFETCH(QString, written);
    QCOMPARE(Csv::withoutFormulaGuard(field), written);
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
