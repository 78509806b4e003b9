// The date input's text. The first byte picks the form: the bytes as a typed or pasted text, whose date (when it is
// one) is shown and taken back the same; or the bytes as keys pressed in the input (digits, separators, erasing,
// moving, selecting, pasting, undoing, a date set by the program, the focus leaving and coming back). After every key
// the date the input last announced is the one it shows, a text that is a date is no problem, and the date it takes
// from the shown text is the one the text says.
#include "dateinput.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace
{

[[noreturn]] void fail(const char* what, const QString& shown, const QString& detail = {})
{
    std::fprintf(stderr, "%s: shown \"%s\" %s\n", what, shown.toUtf8().constData(), detail.toUtf8().constData());
    std::abort();
}

void checkText(const QString& text)
{
    const QDate date = DateInput::parse(text);
    if (!date.isValid())
        return;
    if (DateInput::parse(DateInput::format(date)) != date)
        fail("a date does not read back", text, DateInput::format(date));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the process ends with it, after the last input, as the fuzzer ends it.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0) {
        checkText(QString::fromUtf8(bytes));
        checkText(QString::fromLatin1(bytes));
        return 0;
    }
    // One window for every input, as a dialog is opened again and again: shown once, its input emptied and given
    // the focus anew (an empty text clears the undoing too). Never destroyed, as the application is not.
    static QWidget& window = *new QWidget;
    static QLineEdit& before = *new QLineEdit(&window);
    static DateInput& input = *new DateInput(&window);
    static QDate announced;
    static bool shown = false;
    if (!shown) {
        input.move(0, 30);
        QObject::connect(&input, &DateInput::dateChanged, [](const QDate& d) { announced = d; });
        window.show();
        QApplication::setActiveWindow(&window);
        shown = true;
    }
    before.setFocus(Qt::TabFocusReason);
    input.setDate(QDate());
    input.setFocus(Qt::TabFocusReason);
    if (announced != input.date())
        fail("the date announced is not the one shown", input.displayText());
    static const char typed[] = "0123456789.,-/ a";
    for (qsizetype i = 0; i < bytes.size() && i < 64; ++i) {
        const uchar b = static_cast<uchar>(bytes[i]);
        switch (b % 32) {
        case 16:
            QTest::keyClick(&input, Qt::Key_Backspace);
            break;
        case 17:
            QTest::keyClick(&input, Qt::Key_Delete);
            break;
        case 18:
            QTest::keyClick(&input, Qt::Key_Left);
            break;
        case 19:
            QTest::keyClick(&input, Qt::Key_Right);
            break;
        case 20:
            QTest::keyClick(&input, Qt::Key_Home);
            break;
        case 21:
            QTest::keyClick(&input, Qt::Key_End);
            break;
        case 22:
            QTest::keyClick(&input, Qt::Key_A, Qt::ControlModifier);
            break;
        case 23:
            QTest::keyClick(&input, Qt::Key_Left, Qt::ShiftModifier);
            break;
        case 24: { // a paste of the next few bytes
            const qsizetype n = std::min<qsizetype>(b / 32 + 1, bytes.size() - i - 1);
            QApplication::clipboard()->setText(QString::fromLatin1(bytes.sliced(i + 1, n)));
            i += n;
            QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
            break;
        }
        case 25:
            QTest::keyClick(&input, Qt::Key_Z, Qt::ControlModifier);
            break;
        case 26:
            input.setDate(QDate(2026, 1, 1).addDays(b * 97));
            break;
        case 27:
            before.setFocus(Qt::TabFocusReason);
            break;
        case 28:
            input.setFocus(Qt::TabFocusReason);
            break;
        case 29:
            input.setDate(QDate());
            break;
        case 30:
            input.setText(QString::fromLatin1(bytes.sliced(i, std::min<qsizetype>(10, bytes.size() - i))));
            break;
        default:
            QTest::keyClicks(&input, QString(QLatin1Char(typed[b % 16])));
            break;
        }
        const QString shown = input.displayText();
        if (announced != input.date())
            fail("the date announced is not the one shown", shown, DateInput::format(announced));
        if (input.isDate() && !input.problem().isEmpty())
            fail("a date has a problem", shown, input.problem());
        if (!input.isAcceptable() && input.problem().isEmpty())
            fail("no date and no problem", shown);
        if (input.isDate() && DateInput::parse(shown) != input.date())
            fail("the shown text reads as another date", shown, DateInput::format(input.date()));
    }
    return 0;
}
