/*
 * Checks how bytes become CSV records and back. Csv::Sniffer takes raw bytes in pieces and names
 * the encoding or refuses what is no text, Csv::decode and Csv::decodeAs give the text,
 * Csv::detectSeparator picks the separator, and Csv::parse or Csv::Reader splits the text into
 * fields. A slot ending in _data fills a table of rows, and the slot with the same name before
 * that ending runs once per row, with no state carried between rows. controlCharactersComeBack
 * runs the chain from Csv::writtenField to Csv::withoutFormulaGuard. Refusals and reader errors
 * are compared word for word, so rewording a message means changing the rows here.
 */
#include "csvreader.h"
#include "csvwriter.h"

#include <QBuffer>
#include <QStringEncoder>
#include <QTest>

// Lets the enum be a column of the data tables, which addColumn and QFETCH handle by metatype. It
// has to stand at global scope, before the first use of the type there.
Q_DECLARE_METATYPE(Csv::Encoding)

namespace
{

// Gives the bytes of a text in a named encoding. QStringEncoder writes no byte-order mark unless
// asked to, so rows that need one put its bytes in front themselves.
QByteArray encoded(const char* encoding, const QString& text)
{
    // The code page names are not among the encodings QStringEncoder has built in; they work only
    // where Qt was built with a converter library such as ICU.
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// Records as "a|b" per record, so a table of expectations stays readable.
QStringList joined(const Csv::Table& table)
{
    // A blank line shows up as an empty string. A field that held "|" itself would look like two
    // fields, so the tables using this keep that character out of their values.
    QStringList out;
    for (const QStringList& record : table.records)
        out << record.join(QLatin1Char('|'));
    return out;
}

// Chosen to tell the encodings apart: ą, Ś and ź have different bytes in Windows-1250 and
// ISO-8859-2, and ISO-8859-2 has neither the low quotation mark nor the dash. For that reason the
// ISO-8859-2 row below has a text of its own.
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
    void refusals_data();
    void refusals();
    void limits_data();
    void limits();
    void readInPieces_data();
    void readInPieces();
    void markDecidesTheEncoding_data();
    void markDecidesTheEncoding();
    void controlCharactersComeBack_data();
    void controlCharactersComeBack();
    void quotedControlsAreTextElsewhereRefused_data();
    void quotedControlsAreTextElsewhereRefused();
};

void TestCsvReader::encodings_data()
{
    // The column types must match the QFETCH types in encodings() exactly. A plain literal
    // streamed into a row is stored as a QString read from UTF-8, so it fits a QString column but
    // not a QByteArray one.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Csv::Encoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << polish.toUtf8() << Csv::Encoding::Utf8 << polish;
    // The expected text has no mark in it: the three bytes tell the encoding and must not come out
    // as a leading U+FEFF, which would end up in the first column's name.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + polish.toUtf8() << Csv::Encoding::Utf8Bom << polish;
    QTest::newRow("Windows-1250") << encoded("windows-1250", polish) << Csv::Encoding::Windows1250 << polish;
    // Here Ś is A6 and ą is B1. Windows-1250 has characters at both places too (¦ and ±), so the
    // bytes are valid in either code page and only the likelier letters decide.
    QTest::newRow("ISO-8859-2") << encoded("ISO-8859-2", QStringLiteral("Kraków; Śląsk; źródło; ąę"))
                                << Csv::Encoding::Iso88592 << QStringLiteral("Kraków; Śląsk; źródło; ąę");
    // Ł, ó and ń have the same bytes in both code pages. Only ź differs: 9F here, which in
    // ISO-8859-2 would be a control character.
    QTest::newRow("Windows-1250, ź telling it from ISO-8859-2")
        << encoded("windows-1250", QStringLiteral("Łódź;Gdańsk")) << Csv::Encoding::Windows1250
        << QStringLiteral("Łódź;Gdańsk");
    QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFE") + encoded("UTF-16LE", polish) << Csv::Encoding::Utf16
                                     << polish;
    // With no mark to go by, the answer has to come from the bytes alone, such as the zero high
    // byte of each ASCII character.
    QTest::newRow("UTF-16 without its mark") << encoded("UTF-16LE", polish) << Csv::Encoding::Utf16 << polish;
    // Both byte orders share the one value Utf16, so decodeAs, told only Utf16, has to take the
    // order from the mark.
    QTest::newRow("UTF-16 big-endian with its mark")
        << QByteArray("\xFE\xFF") + encoded("UTF-16BE", polish) << Csv::Encoding::Utf16 << polish;
    // Ó and Ł (D3 A3), Ó and Ż (D3 AF) are also valid UTF-8: Cyrillic ӣ and ӯ.
    const QString capitals = QStringLiteral("NAZWA;MIASTO\r\nSPÓŁKA JAWNA RÓŻA;OPOLE\r\n");
    // Being valid UTF-8 is therefore not enough to be taken for UTF-8. The next two rows hold the
    // other side: real UTF-8 with the same Polish letters, and real Cyrillic, must not be pushed
    // into a code page.
    QTest::newRow("Windows-1250 capitals that read as UTF-8 too")
        << encoded("windows-1250", capitals) << Csv::Encoding::Windows1250 << capitals;
    QTest::newRow("the same capitals in UTF-8") << capitals.toUtf8() << Csv::Encoding::Utf8 << capitals;
    const QString cyrillic = QStringLiteral("ТОВ «Ромашка»;Київ;вул. Хрещатик 1\r\nЯрослав;Львів;\r\n");
    QTest::newRow("Cyrillic in UTF-8 stays Cyrillic") << cyrillic.toUtf8() << Csv::Encoding::Utf8 << cyrillic;
    // These bytes mean the same in UTF-8 and in both code pages, so the row fixes which name is
    // given when nothing decides; the empty input gets the same one.
    QTest::newRow("plain ASCII") << QByteArray("NAZWA;NIP\r\n") << Csv::Encoding::Utf8 << "NAZWA;NIP\r\n";
    QTest::newRow("empty") << QByteArray() << Csv::Encoding::Utf8 << "";
}

// Checks detection and reading apart: decode has to find the encoding by itself, while decodeAs is
// told it. Both must give the same text, so decodeAs has to drop a byte-order mark as well.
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
    // Semicolons come once in every line, commas in 0, 1, 0 and 1 of them: a separator is expected
    // to be as regular as the header, not merely present.
    QTest::newRow("semicolon, decimal commas in the values") << "NAZWA;KWOTA\nA;1,50\nB;2\nC;3,75\n"
                                                             << ";";
    // The header has one comma and no semicolon; the semicolons below are all inside quotes and
    // must not count.
    QTest::newRow("comma, semicolons inside quotes") << "NAZWA,ULICA\n\"A; B\",x\n\"C;D\",y\n"
                                                     << ",";
    // Counted blindly, the lines have 1, 2 and 2 commas; leaving out those in quotes gives 1, 1
    // and 1.
    QTest::newRow("comma, company names with commas, quoted")
        << "NAZWA,NIP\n\"Nowak, Kowalski s.c.\",1\n\"Bajt, Sp. z o.o.\",2\n"
        << ",";
    // No candidate occurs at all, so this row and the empty one fix the fallback.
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

// Expectations are written as joined() shows them, for a text split at semicolons. The column
// "complete" is false where parse must report a problem although it still returns what it read.
void TestCsvReader::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<bool>("complete");
    QTest::newRow("CRLF") << "a;b\r\nc;d\r\n" << QStringList{"a|b", "c|d"} << true;
    QTest::newRow("LF, no final line break") << "a;b\nc;d" << QStringList{"a|b", "c|d"} << true;
    QTest::newRow("CR alone") << "a;b\rc;d\r" << QStringList{"a|b", "c|d"} << true;
    // Separators stand between fields, so two of them make three empty fields, and one at the end
    // of a line still adds an empty field.
    QTest::newRow("empty fields") << ";;\r\n;x;\r\n" << QStringList{"||", "|x|"} << true;
    QTest::newRow("a separator inside quotes") << "\"a;b\";c\r\n" << QStringList{"a;b|c"} << true;
    QTest::newRow("a line break inside quotes") << "\"ul. Długa 1\r\nlokal 2\";c\r\nd;e\r\n"
                                                << QStringList{"ul. Długa 1\r\nlokal 2|c", "d|e"} << true;
    QTest::newRow("doubled quotes") << "\"Hurtownia \"\"Ołówek\"\"\";x\r\n"
                                    << QStringList{"Hurtownia \"Ołówek\"|x"} << true;
    // In the second record three quotes end the field: the first two are one quote of the text,
    // the third closes it, which leaves e\" without the backslash.
    QTest::newRow("doubled quotes in two fields") << "\"a\"\"b\";\"c\"\"d\"\r\n\"e\"\"\";f\r\n"
                                                  << QStringList{"a\"b|c\"d", "e\"|f"} << true;
    QTest::newRow("doubled quotes and text after") << "\"a\"\"b\"c;x\r\n" << QStringList{"a\"bc|x"} << true;
    QTest::newRow("an empty quoted field") << "\"\";x\r\n" << QStringList{"|x"} << true;
    // A quote opens a quoted field only as the field's first character; later on it is plain text,
    // as in a size in inches.
    QTest::newRow("a quote inside an unquoted field") << "5\" dyskietka;x\r\n"
                                                      << QStringList{"5\" dyskietka|x"} << true;
    // Text after the closing quote is joined to the field rather than lost or refused.
    QTest::newRow("text after the closing quote") << "\"a\"b;c\r\n" << QStringList{"ab|c"} << true;
    QTest::newRow("a blank line") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"} << true;
    QTest::newRow("header only") << "NAZWA;NIP\r\n" << QStringList{"NAZWA|NIP"} << true;
    QTest::newRow("empty") << "" << QStringList{} << true;
    // The open quote swallows the rest of the text, separator and line breaks included: one record
    // comes back, with two fields, the second being everything from b to the end.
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

// The rows fix one rule: after any run of apostrophes comes a sign (=, - or @ here), and then
// exactly one apostrophe goes. Without such a sign nothing is taken, so 't Hooft keeps its own.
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
    // A value that began with an apostrophe and a sign was exported with one apostrophe more.
    QTest::newRow("a guarded apostrophe and formula") << "''=A1"
                                                      << "'=A1";
    QTest::newRow("two guarded apostrophes and a minus") << "'''-5"
                                                         << "''-5";
    QTest::newRow("apostrophes alone") << "''"
                                       << "''";
}

void TestCsvReader::formulaGuard()
{
    QFETCH(QString, field);
    QFETCH(QString, written);
    QCOMPARE(Csv::withoutFormulaGuard(field), written);
}

// Files that are no text, told before anything is read from them; text files pass.
void TestCsvReader::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    // The advice that ends each refusal below, kept in one place; it begins with the space that
    // parts it from the sentence before.
    const QString next =
        QStringLiteral(" Nic nie zaimportowano. Zapisz dane w arkuszu jako plik CSV i wybierz ten plik.");
    // The length has to be given, as in the other rows with zero bytes: a QByteArray made from the
    // literal alone would end at its first zero.
    QTest::newRow("a PNG picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06", 24)
                                   << "Plik plik.csv jest obrazem PNG, a nie plikiem CSV z tekstem." + next;
    QTest::newRow("a workbook") << QByteArray("PK\x03\x04\x14\0\x06\0", 8)
                                << "Plik plik.csv jest archiwum ZIP (może skoroszytem .xlsx lub .ods), a nie plikiem "
                                   "CSV z tekstem." +
                                       next;
    QTest::newRow("a zero byte in a text") << QByteArray("NAZWA;NIP\r\nAlfa\0;1\r\n", 19)
                                           << "Plik plik.csv nie jest plikiem tekstowym: w wierszu 2 ma bajty zerowe, "
                                              "jakich tekst nie zawiera." +
                                                  next;
    QTest::newRow("a control character") << QByteArray("NAZWA\nA\nB\x01\n")
                                         << "Plik plik.csv nie jest plikiem tekstowym: w wierszu 3 ma znak sterujący "
                                            "(kod 0x01)." +
                                                next;
    // Neither byte can begin a UTF-8 character, Windows-1250 has no character at 81 or 98, and in
    // ISO-8859-2 both are control characters.
    QTest::newRow("bytes no encoding reads") << QByteArray("NAZWA\r\nFirma \x81\x98\r\n")
                                             << "Pliku plik.csv nie da się odczytać jako tekstu w żadnym z kodowań "
                                                "UTF-8, UTF-16, Windows-1250 i ISO-8859-2 (wiersz 2)." +
                                                    next;
    // Zero bytes are ordinary in UTF-16, so the refusal speaks of a character with code 0 here,
    // not of zero bytes as in the row without a mark.
    QTest::newRow("a zero character in UTF-16")
        << QByteArray("\xFF\xFE") + encoded("UTF-16LE", QStringLiteral("NAZWA\nA")) + QByteArray(2, 0)
        << "Plik plik.csv nie jest plikiem tekstowym: w wierszu 2 ma znak sterujący (kod 0x00)." + next;
    QTest::newRow("UTF-16 is text") << QByteArray("\xFF\xFE") + encoded("UTF-16LE", polish) << QString();
    QTest::newRow("Windows-1250 is text") << encoded("windows-1250", polish) << QString();
    QTest::newRow("a tab, line breaks and a form of quotes") << QByteArray("a\tb;\"c\r\nd\";e\rf\n") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestCsvReader::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    // One Sniffer serves one file, since it keeps what earlier pieces told it. Its refusal is
    // asked for only after the last piece; an empty string means the bytes pass as text.
    Csv::Sniffer sniffer;
    // In pieces, as a file is read.
    for (qsizetype at = 0; at < bytes.size(); at += 5)
        sniffer.feed(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(5, bytes.size() - at)));
    QCOMPARE(sniffer.refusal(QStringLiteral("plik.csv")), refusal);
}

void TestCsvReader::limits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("fieldChars");
    QTest::addColumn<QStringList>("records"); // read before the reading stopped
    QTest::addColumn<QString>("error");
    // The limit is passed in the middle of a record. The records before it have been handed out
    // and stay valid, but nothing of the record at fault is.
    QTest::newRow("a record with a column too many")
        << "a;b;c\r\nd;e;f;g\r\n"
        << 3 << 100 << QStringList{"a|b|c"}
        << "Wiersz 2 pliku ma więcej niż 3 kolumn. Zostaw w arkuszu tylko kolumny z danymi i zapisz plik ponownie.";
    // With a limit of 5, bbbbb just fits and dddddd is one too many, which shows that the limit
    // itself is still allowed.
    QTest::newRow("a field too long") << "a;bbbbb\r\nc;dddddd\r\n"
                                      << 10 << 5 << QStringList{"a|bbbbb"}
                                      << "Pole w wierszu 2 pliku ma więcej niż 5 znaków — więcej, niż mieści komórka "
                                         "arkusza. Sprawdź, czy to właściwy plik.";
    QTest::newRow("a quote never closed, the rest too long")
        << "a;\"b\r\nc;d\r\ne;f\r\n"
        << 10 << 5 << QStringList{}
        << "Pole w wierszu 1 pliku ma więcej niż 5 znaków — więcej, niż mieści komórka arkusza. Sprawdź, czy to "
           "właściwy plik. Być może cudzysłów otwarty w tym wierszu nie został zamknięty.";
    QTest::newRow("a bell")
        << "a;b\r\nc;d\a\r\n"
        << 10 << 10 << QStringList{"a|b"}
        << "W wierszu 2 pliku jest znak sterujący (kod 0x07), jakiego nie ma w tekście: to nie jest "
           "plik CSV z tekstem.";
    // The last two rows take the default limits, so they fail if a default changes; each pairs a
    // record exactly at the limit with one just past it.
    const Csv::Limits standard;
    // 255 separators make 256 fields, 256 make 257.
    QTest::newRow("256 columns, then 257") << QString(255, ';') + "\n" + QString(256, ';') + "\n"
                                           << standard.columns << standard.fieldChars << QStringList{QString(255, '|')}
                                           << "Wiersz 2 pliku ma więcej niż 256 kolumn. Zostaw w arkuszu tylko kolumny "
                                              "z danymi i zapisz plik ponownie.";
    // The second field is properly closed, yet the hint about a quote appears: the reader stops
    // inside the quotes and cannot know whether a closing one follows.
    QTest::newRow("32 767 characters, then 32 768")
        << QString(32767, 'x') + "\n\"" + QString(32768, 'y') + "\"\n"
        << standard.columns << standard.fieldChars << QStringList{QString(32767, 'x')}
        << "Pole w wierszu 2 pliku ma więcej niż 32 767 znaków — więcej, niż mieści komórka arkusza. Sprawdź, czy to "
           "właściwy plik. Być może cudzysłów otwarty w tym wierszu nie został zamknięty.";
}

void TestCsvReader::limits()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(int, fieldChars);
    QFETCH(QStringList, records);
    QFETCH(QString, error);
    // The braces fill Csv::Limits in the order columns, then characters per field.
    Csv::Reader reader(text, QLatin1Char(';'), {columns, fieldChars});
    QStringList read;
    while (reader.next())
        read << reader.record().join(QLatin1Char('|'));
    QCOMPARE(read, records);
    QCOMPARE(reader.error(), error);
    // An error is final: asking again must not go on with the record after the faulty one.
    QVERIFY(!reader.next());
}

// A file read from its device in pieces gives the records its whole text gives: characters, line breaks and
// quotes cut between two pieces are put together again.
void TestCsvReader::readInPieces_data()
{
    // The same encoding twice: the name for the encoder that makes the bytes, and the value handed
    // to the reader.
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<Csv::Encoding>("reading");
    QTest::newRow("UTF-8") << "UTF-8" << Csv::Encoding::Utf8;
    QTest::newRow("UTF-16") << "UTF-16" << Csv::Encoding::Utf16;
    QTest::newRow("Windows-1250") << "windows-1250" << Csv::Encoding::Windows1250;
    QTest::newRow("ISO-8859-2") << "ISO-8859-2" << Csv::Encoding::Iso88592;
}

void TestCsvReader::readInPieces()
{
    QFETCH(QString, encoding);
    QFETCH(Csv::Encoding, reading);
    QString text;
    // Each record has a line break and doubled quotes inside a quoted field, and letters of more
    // than one byte in UTF-8, so cuts between pieces fall on all of them in time. The third field
    // is Ś for i = 0, 7, 14 and so on, otherwise empty.
    for (int i = 0; i < 6000; ++i)
        text += QStringLiteral("Zakład Łąka %1;\"ul. Żółta %1\r\nlokal \"\"2\"\"\";%2;źdźbło\r\n")
                    .arg(i)
                    .arg(i % 7 ? "" : "Ś");
    QByteArray bytes = encoded(qPrintable(encoding), text);
    // The reader is told Utf8, not Utf8Bom, and must drop the mark all the same; left in, it would
    // make the first record differ from the parsed text.
    if (reading == Csv::Encoding::Utf8)
        bytes.prepend("\xEF\xBB\xBF");
    // Demands more than 4 × 65 536 = 262 144 bytes, so the text cannot be shortened unnoticed
    // until the test no longer crosses from piece to piece.
    QVERIFY(bytes.size() > 4 * (1 << 16));
    // QBuffer works on this very array and makes no copy, so the array must outlive it; the byte
    // put in further down is seen through the same device.
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Csv::Reader reader(device, reading, QLatin1Char(';'));
    QStringList read;
    while (reader.next())
        read << reader.record().join(QLatin1Char('|'));
    QCOMPARE(reader.error(), QString());
    // Counts bytes of the device, mark included, not characters of text.
    QCOMPARE(reader.bytesRead(), bytes.size());
    QCOMPARE(read, joined(Csv::parse(text, QLatin1Char(';'))));
    // Guards against parse and Reader being wrong in the same way: 6000 records, although the text
    // has twice as many line breaks.
    QCOMPARE(read.size(), 6000);

    // A byte the code page has no character for, far into the file, is told with its record.
    if (reading == Csv::Encoding::Windows1250) {
        // The letters a and d are written as \x61\x64 because right after \xB3 they would be read
        // as further hex digits of that escape.
        bytes.insert(bytes.indexOf("Zak\xB3\x61\x64 \xA3\xB9ka 4321;"), "\x98");
        device.seek(0);
        Csv::Reader broken(device, reading, QLatin1Char(';'));
        int records = 0;
        while (broken.next())
            ++records;
        QCOMPARE(records, 4321);
        QCOMPARE(broken.error(),
                 QStringLiteral("W wierszu 4322 pliku jest bajt 0x98, który w kodowaniu Windows-1250 nie "
                                "jest znakiem. Wybierz inne kodowanie."));
    }
}

// A file that begins with UTF-8's byte-order mark is UTF-8, whatever the code pages would make of its letters;
// fed whole or a few bytes at a time, the answer is the same.
void TestCsvReader::markDecidesTheEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    const QByteArray mark("\xEF\xBB\xBF");
    // Ó, Ź and ó's second bytes are Polish letters in Windows-1250, and the non-Polish letters are no code page's.
    QTest::newRow("Polish and non-Polish letters")
        << mark + QStringLiteral("NAZWA;MIASTO\r\nŻółć;Bór\r\nGöteborg;Ǆemal Bijedić\r\n").toUtf8() << QString();
    QTest::newRow("Polish letters and Cyrillic")
        << mark + QStringLiteral("Żółć;Ołówek;Źródło\r\nОбувь;Ногой\r\n").toUtf8() << QString();
    QTest::newRow("the export's own file")
        << mark + QStringLiteral("Nazwa;Ulica\r\nŻółć;ul. Ógrodowa\r\nǅ;Ǳ\r\n").toUtf8() << QString();
    // The bytes after the mark are what UTF-16 would have, but the mark has already settled on
    // UTF-8, where zero bytes are no text.
    QTest::newRow("a mark, then the zero bytes of UTF-16's letters")
        << mark + QByteArray("N\0A\0Z\0W\0A\0;\0N\0I\0P\0\r\0\n\0", 22)
        << "Plik plik.csv nie jest plikiem tekstowym: w wierszu 1 ma bajty zerowe, jakich tekst nie zawiera. Nic nie "
           "zaimportowano. Zapisz dane w arkuszu jako plik CSV i wybierz ten plik.";
    // Windows-1250 would read these bytes as good Polish, but a mark rules out trying the code
    // pages, so the message speaks of UTF-8 alone.
    QTest::newRow("a mark, then bytes of a code page")
        << mark + QByteArray("NAZWA\r\nZak\xB3\x61\x64 \xA3\xB9ka\r\n")
        << "Pliku plik.csv nie da się odczytać jako tekstu UTF-8, choć zaczyna się znacznikiem tego kodowania (BOM): "
           "wiersz 2 ma bajty, które w nim nie są znakami. Nic nie zaimportowano. Zapisz dane w arkuszu jako plik CSV "
           "i wybierz ten plik.";
}

void TestCsvReader::markDecidesTheEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    // The mark is three bytes long, so in pieces of 1 or 2 it arrives in parts and has to be put
    // together before it can decide anything.
    for (const qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(2), qsizetype(5)}) {
        Csv::Sniffer sniffer;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            sniffer.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        // The encoding is expected for the refused rows too: a refusal does not change what the
        // mark said.
        QCOMPARE(sniffer.encoding(), Csv::Encoding::Utf8Bom);
        QCOMPARE(sniffer.refusal(QStringLiteral("plik.csv")), refusal);
    }
    if (refusal.isEmpty()) {
        const Csv::Decoded decoded = Csv::decode(bytes);
        QCOMPARE(decoded.encoding, Csv::Encoding::Utf8Bom);
        // Skips the three bytes of the mark, which must not show in the decoded text.
        QCOMPARE(decoded.text, QString::fromUtf8(bytes.sliced(3)));
    }
}

// Every control character a text can hold (U+0000–U+001F but the tab and the line breaks, U+007F–U+009F), alone,
// inside, first and last in a field, written as the program exports and read back as its import reads: the file
// is text and every field comes back as it was.
void TestCsvReader::controlCharactersComeBack_data()
{
    QTest::addColumn<QString>("control");
    // Gives 62 rows: 29 of the 32 codes below 20, and the 33 from 7F to 9F. U+0000 is among them,
    // so nothing on the way may treat a string as ending at zero.
    for (char16_t c = 0; c < 0xA0; ++c) {
        if ((c >= 0x20 && c < 0x7F) || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        QTest::addRow("U+%04X", unsigned(c)) << QString(QChar(c));
    }
}

void TestCsvReader::controlCharactersComeBack()
{
    QFETCH(QString, control);
    // Also puts the control character before a formula, next to a quote, a separator and a line
    // break, and three times in a row, so quoting, doubling and the formula guard are all tried
    // together with it.
    const QList<QStringList> rows{{QStringLiteral("NAZWA"), QStringLiteral("ULICA"), QStringLiteral("NOTATKI")},
                                  {control, QStringLiteral("Żółć") + control + QStringLiteral("x"), QString()},
                                  {control + QStringLiteral("=A1"), QStringLiteral("ul. Długa ") + control,
                                   QStringLiteral("\"") + control + QStringLiteral(";\r\n")},
                                  {QStringLiteral("Bajt"), QString(3, control.at(0)), QStringLiteral("koniec")}};
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& value : row)
            fields << Csv::writtenField(value);
        text += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    Csv::Sniffer sniffer;
    for (qsizetype at = 0; at < bytes.size(); at += 3)
        sniffer.feed(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(3, bytes.size() - at)));
    QCOMPARE(sniffer.refusal(QStringLiteral("kontrahenci.csv")), QString());
    QCOMPARE(sniffer.encoding(), Csv::Encoding::Utf8Bom);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    // The separator is detected on the whole decoded text, where one field holds a quoted
    // semicolon and line break; neither these nor the control character may mislead it.
    Csv::Reader reader(device, sniffer.encoding(), Csv::detectSeparator(Csv::decodeAs(bytes, sniffer.encoding())));
    QList<QStringList> read;
    while (reader.next()) {
        QStringList fields;
        // The guard comes off each field only after the reader has removed the quotes, the reverse
        // of the order in which the export put them on.
        for (qsizetype c = 0; c < reader.fieldCount(); ++c)
            fields << Csv::withoutFormulaGuard(reader.field(c)).toString();
        read << fields;
    }
    QCOMPARE(reader.error(), QString());
    QCOMPARE(reader.warning(), QString());
    // Compares field by field, not joined, so a boundary in the wrong place cannot hide. The null
    // QString in the rows equals the empty field read back.
    QCOMPARE(read, rows);
}

// Inside quotes a control character is part of the text, as the export writes it; outside quotes it still says the
// file is no text.
void TestCsvReader::quotedControlsAreTextElsewhereRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a bell in quotes") << QByteArray("NAZWA;NIP\r\n\"Alfa\a\";1\r\n")
                                      << QStringList{"NAZWA|NIP", "Alfa\a|1"} << QString();
    // Length 22 covers the whole literal: 11 bytes of header line, 7 for the quoted field with its
    // zero, and 4 for the rest.
    QTest::newRow("a zero in quotes") << QByteArray("NAZWA;NIP\r\n\"Al\0fa\";1\r\n", 22)
                                      << QStringList{"NAZWA|NIP", QStringLiteral("Al") + QChar(0) + "fa|1"}
                                      << QString();
    // The doubled quote must not leave the sniffer mistaken about where quotes are open, or the
    // control character in the second field would count as outside them.
    QTest::newRow("a doubled quote, then a bell in quotes")
        << QByteArray("\"a\"\"b\";\"c\x1F\"\r\n") << QStringList{"a\"b|c\x1F"} << QString();
    // The quotes in the first field are closed again, so they do not cover the bell in the second.
    QTest::newRow("a bell after the quotes closed")
        << QByteArray("\"a\";b\a\r\n") << QStringList{}
        << "Plik plik.csv nie jest plikiem tekstowym: w wierszu 1 ma znak sterujący (kod 0x07). Nic nie "
           "zaimportowano. Zapisz dane w arkuszu jako plik CSV i wybierz ten plik.";
    // U+0085 becomes the two bytes C2 85 in UTF-8.
    QTest::newRow("C1 in quotes, UTF-8") << QStringLiteral("a;\"b\u0085c\"\r\n").toUtf8()
                                         << QStringList{QStringLiteral("a|b\u0085c")} << QString();
    QTest::newRow("a bell in quotes, UTF-16")
        << QByteArray("\xFF\xFE") + encoded("UTF-16LE", QStringLiteral("Żółć;\"x\ay\"\r\n"))
        << QStringList{QStringLiteral("Żółć|x\ay")} << QString();
}

void TestCsvReader::quotedControlsAreTextElsewhereRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, records);
    QFETCH(QString, refusal);
    Csv::Sniffer sniffer;
    sniffer.feed(bytes);
    QCOMPARE(sniffer.refusal(QStringLiteral("plik.csv")), refusal);
    // A refused file is never handed to a reader, so such rows end here and their empty record
    // list is not compared.
    if (!refusal.isEmpty())
        return;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Csv::Reader reader(device, sniffer.encoding(), QLatin1Char(';'));
    QStringList read;
    while (reader.next())
        read << reader.record().join(QLatin1Char('|'));
    QCOMPARE(reader.error(), QString());
    // Sniffer and Reader each judge control characters, so both have to agree on what lies inside
    // quotes: a text the first lets pass must not stop the second.
    QCOMPARE(read, records);
}

// Supplies main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
