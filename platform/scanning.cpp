/*
 * Lists the scanners SANE knows and scans one page into a QImage. Sane::get() loads the library
 * and runs sane_init on the first call, and both entry points check `initialised` before they call
 * anything else through its pointers. A scan then follows SANE's own order: open, set the options,
 * start, ask for the parameters, read to the end of the frame, cancel and close. What the device
 * announces is checked before any memory is sized by it, and what it sends is checked again block
 * by block. One mutex is held through each whole call, so a list asked for during a scan waits
 * until the page is done.
 */
#include "scanning.h"

#include "loadedlibrary.h"

#include <QMutex>
#include <cstring>
#include <sane/sane.h>
#include <sane/saneopts.h>

namespace Scanning
{
namespace
{

// SANE's functions, resolved once; the library stays for the rest of the run.
struct Sane {
    // decltype only reads the declarations in sane.h, so the pointers get SANE's exact signatures
    // while the program itself needs no link to the library.
    decltype(&::sane_init) init = nullptr;
    decltype(&::sane_exit) exit = nullptr;
    decltype(&::sane_get_devices) getDevices = nullptr;
    decltype(&::sane_open) open = nullptr;
    decltype(&::sane_close) close = nullptr;
    decltype(&::sane_get_option_descriptor) descriptor = nullptr;
    decltype(&::sane_control_option) control = nullptr;
    decltype(&::sane_start) start = nullptr;
    decltype(&::sane_get_parameters) parameters = nullptr;
    decltype(&::sane_read) read = nullptr;
    decltype(&::sane_cancel) cancel = nullptr;
    decltype(&::sane_strstatus) status = nullptr;
    // Why SANE cannot be used: the loader's reason, or the text for sane_init's status. It is set
    // once and not tried again, so a package installed meanwhile counts only from the next start.
    QString failure;
    bool initialised = false;

    static Sane& get()
    {
        static Sane sane = [] {
            Sane s;
            // Static, so that the library object outlives this lambda: the pointers copied out in
            // `s` point into it.
            static LoadedLibrary library(QStringLiteral("sane"), 1);
            library.resolve(s.init, "sane_init");
            library.resolve(s.exit, "sane_exit");
            library.resolve(s.getDevices, "sane_get_devices");
            library.resolve(s.open, "sane_open");
            library.resolve(s.close, "sane_close");
            library.resolve(s.descriptor, "sane_get_option_descriptor");
            library.resolve(s.control, "sane_control_option");
            library.resolve(s.start, "sane_start");
            library.resolve(s.parameters, "sane_get_parameters");
            library.resolve(s.read, "sane_read");
            library.resolve(s.cancel, "sane_cancel");
            library.resolve(s.status, "sane_strstatus");
            s.failure = library.failure();
            // sane_init must come before every other SANE call, and it is reached only when the
            // loader reports no failure.
            if (s.failure.isEmpty()) {
                SANE_Int version = 0;
                // The null argument is the authorization callback: a device that asks for a user
                // name and password gets none.
                const SANE_Status st = s.init(&version, nullptr);
                if (st != SANE_STATUS_GOOD)
                    s.failure = QString::fromLocal8Bit(s.status(st));
                else
                    s.initialised = true;
            }
            return s;
        }();
        return sane;
    }
    // Calls through a resolved pointer, so it is for use only after `initialised` has been
    // checked.
    QString text(SANE_Status st) const { return QString::fromLocal8Bit(status(st)); }
};

// Guards SANE, which keeps global state, and the first call of Sane::get(). It is not recursive:
// code that holds it must not call devices() or scanPage().
QMutex& lock()
{
    static QMutex m;
    return m;
}

QString unavailable(const QString& why)
{
    return QStringLiteral("Skanowanie nie jest dostępne: nie można wczytać biblioteki SANE (%1). Zainstaluj pakiet "
                          "libsane1.")
        .arg(why);
}

// Sets an option by its name, when the device has it and lets it be set; what the device does not offer stays as it
// is (a scanner without a grey mode scans in its own).
void setOption(const Sane& s, SANE_Handle h, const char* name, const QByteArray& text, int number)
{
    // Option 0 holds the number of options in SANE, so the search starts at 1 and ends at the
    // first number without a descriptor. Descriptors are fetched anew on each call, because
    // setting one option may change the others.
    for (SANE_Int n = 1;; ++n) {
        const SANE_Option_Descriptor* d = s.descriptor(h, n);
        if (!d)
            return;
        // Group headings and some other options may have no name, hence the null test before
        // strcmp.
        if (!d->name || std::strcmp(d->name, name) != 0 || !SANE_OPTION_IS_SETTABLE(d->cap))
            continue;
        SANE_Int info = 0;
        if (d->type == SANE_TYPE_STRING && !text.isEmpty()) {
            QByteArray value = text;
            // The backend may use the whole d->size bytes of the buffer, and may write the value
            // it chose back into it. "Gray" for an option of 32 bytes therefore becomes 4 letters
            // and 28 zeros; the other bound keeps room for the closing zero.
            value.resize(std::max<qsizetype>(d->size, text.size() + 1), '\0');
            s.control(h, n, SANE_ACTION_SET_VALUE, value.data(), &info);
        } else if (d->type == SANE_TYPE_INT && d->size == sizeof(SANE_Word)) {
            SANE_Word value = number;
            s.control(h, n, SANE_ACTION_SET_VALUE, &value, &info);
        } else if (d->type == SANE_TYPE_FIXED && d->size == sizeof(SANE_Word)) {
            // SANE's fixed-point numbers have 16 bits after the point: 300 dpi is passed as 300 ×
            // 65536 = 19660800.
            SANE_Word value = SANE_FIX(number);
            s.control(h, n, SANE_ACTION_SET_VALUE, &value, &info);
        }
        return;
    }
}

} // namespace

QList<Device> devices(QString* error)
{
    QMutexLocker locked(&lock());
    Sane& s = Sane::get();
    if (!s.initialised) {
        if (error)
            *error = unavailable(s.failure);
        return {};
    }
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for the scanners reached over the network too, not just the local ones.
    const SANE_Status st = s.getDevices(&list, SANE_FALSE);
    if (st != SANE_STATUS_GOOD) {
        if (error)
            *error = QStringLiteral("Nie można odczytać listy skanerów: %1.").arg(s.text(st));
        return {};
    }
    QList<Device> found;
    // The list ends with a null pointer and belongs to SANE, which may replace it at the next
    // request; the names are copied into QStrings while the lock is still held.
    for (int i = 0; list && list[i] && i < 256; ++i) {
        const SANE_Device* d = list[i];
        const QString vendor = QString::fromUtf8(d->vendor ? d->vendor : "").trimmed();
        const QString model = QString::fromUtf8(d->model ? d->model : "").trimmed();
        const QString name = QString::fromUtf8(d->name ? d->name : "");
        found.append({name, QStringLiteral("%1 %2 (%3)").arg(vendor, model, name).trimmed()});
    }
    return found;
}

QImage scanPage(const QString& device, int dpi, bool colour, QString* error)
{
    QMutexLocker locked(&lock());
    // Each failure leaves through here: the reason goes to `error`, when the caller gave one, and
    // the null image tells the caller that there is no page.
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    Sane& s = Sane::get();
    if (!s.initialised)
        return fail(unavailable(s.failure));
    SANE_Handle h = nullptr;
    SANE_Status st = s.open(device.toUtf8().constData(), &h);
    if (st != SANE_STATUS_GOOD)
        return fail(QStringLiteral("Nie można otworzyć skanera „%1”: %2.").arg(device, s.text(st)));
    // Ends the scan and closes the device on each return below. It is declared after `locked`, so
    // it is destroyed first and both calls still run under the lock.
    struct Closer {
        const Sane& s;
        SANE_Handle h;
        ~Closer()
        {
            s.cancel(h);
            s.close(h);
        }
    } closer{s, h};
    // The mode goes first, since a backend may offer other resolutions and depths in another mode.
    // The results of the three settings are not looked at: what the device really does is read
    // from its parameters after the start.
    setOption(s, h, SANE_NAME_SCAN_MODE,
              colour ? QByteArray(SANE_VALUE_SCAN_MODE_COLOR) : QByteArray(SANE_VALUE_SCAN_MODE_GRAY), 0);
    setOption(s, h, SANE_NAME_SCAN_RESOLUTION, {}, dpi);
    setOption(s, h, SANE_NAME_BIT_DEPTH, {}, 8);
    st = s.start(h);
    if (st != SANE_STATUS_GOOD)
        return fail(QStringLiteral("Skaner „%1” nie rozpoczął skanowania: %2.").arg(device, s.text(st)));
    SANE_Parameters p;
    st = s.parameters(h, &p);
    if (st != SANE_STATUS_GOOD)
        return fail(QStringLiteral("Skaner „%1” nie podał wymiarów strony: %2.").arg(device, s.text(st)));
    const bool grey = p.format == SANE_FRAME_GRAY;
    // The tests run from left to right, so the width is known to be at most 16000 before it is
    // multiplied and the product stays within 48000. A row may be longer than its pixels, for
    // padding, but not shorter. Colour sent as three separate frames is refused, since only grey
    // and RGB frames pass.
    if ((!grey && p.format != SANE_FRAME_RGB) || p.depth != 8 || p.pixels_per_line <= 0 ||
        p.pixels_per_line > maxSide || p.lines > maxSide || p.bytes_per_line < p.pixels_per_line * (grey ? 1 : 3) ||
        p.bytes_per_line > maxSide * 3)
        return fail(QStringLiteral("Skaner „%1” podał stronę, której program nie przyjmuje (%2 × %3 pikseli, %4 "
                                   "bitów). Wybierz skalę szarości albo kolor i spróbuj ponownie.")
                        .arg(device)
                        .arg(p.pixels_per_line)
                        .arg(p.lines)
                        .arg(p.depth));
    // A device that does not know the page's length (lines < 0) sends lines until it ends: never past the limit.
    const qint64 rowBytes = p.bytes_per_line;
    // Reserved ahead only when the page's length is known. An A4 page at 300 dpi in colour, 2480 ×
    // 3508 pixels without padding, takes 7440 × 3508 = 26099520 bytes.
    QByteArray data;
    if (p.lines > 0)
        data.reserve(static_cast<qsizetype>(rowBytes * p.lines));
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        SANE_Int got = 0;
        st = s.read(h, reinterpret_cast<SANE_Byte*>(block.data()), static_cast<SANE_Int>(block.size()), &got);
        if (st == SANE_STATUS_EOF)
            break;
        if (st != SANE_STATUS_GOOD)
            return fail(QStringLiteral("Skanowanie zostało przerwane: %1.").arg(s.text(st)));
        data.append(block.constData(), got);
        // Checked after each block, so the data passes a limit by less than one block of 64 KiB
        // before the scan is given up. The division bounds the rows of a page whose length was not
        // announced.
        if (data.size() > maxBytes || (p.lines > 0 && data.size() > rowBytes * p.lines) ||
            data.size() / rowBytes > maxSide)
            return fail(QStringLiteral("Skaner „%1” przysłał więcej, niż zapowiedział: strona nie została "
                                       "przyjęta.")
                            .arg(device));
    }
    // Counted from what came, not from p.lines: a page that ends early is kept with the rows it
    // has, and an incomplete last row is dropped.
    const int lines = static_cast<int>(data.size() / rowBytes);
    if (lines <= 0)
        return fail(QStringLiteral("Skaner „%1” nie przysłał żadnej strony.").arg(device));
    QImage image(p.pixels_per_line, lines, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        return fail(QStringLiteral("Za mało pamięci na zeskanowaną stronę."));
    // Copied row by row because the two strides differ: QImage aligns its rows to 4 bytes, so 1001
    // grey pixels take 1004 there, while the device has padding of its own.
    for (int y = 0; y < lines; ++y)
        std::memcpy(image.scanLine(y), data.constData() + y * rowBytes,
                    static_cast<size_t>(p.pixels_per_line * (grey ? 1 : 3)));
    // An inch is 0.0254 m, so 300 dpi becomes 11811 dots per metre.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

} // namespace Scanning
