/*
 * Reads the Polish text of a page image, with the place of each word, through libtesseract loaded
 * at run time. recognise() makes a new engine for each page, gives it a grey copy of the image,
 * and takes first the whole text and then the words one at a time from a result iterator. The
 * loaded functions are shared and kept for the run, and a mutex lets one page through at a time.
 * Each failure returns a Page with only `problem` filled in.
 */
#include "textrecognition.h"

#include "loadedlibrary.h"

#include <QMutex>

namespace TextRecognition
{
namespace
{

// The C interface of libtesseract, as its capi.h declares it.
struct Tesseract {
    using Api = void*;
    // These signatures are written by hand and nothing compares them with the library: one that
    // differs from capi.h still builds and then calls with wrong arguments. `init` and `recognise`
    // return 0 for success, while `next` and `box` return 0 for failure or the end.
    Api (*create)() = nullptr;
    void (*destroy)(Api) = nullptr;
    int (*init)(Api, const char*, const char*) = nullptr;
    // The four numbers are width, height, bytes per pixel and bytes per row.
    void (*setImage)(Api, const unsigned char*, int, int, int, int) = nullptr;
    void (*setResolution)(Api, int) = nullptr;
    int (*recognise)(Api, void*) = nullptr;
    char* (*text)(Api) = nullptr;
    void (*deleteText)(const char*) = nullptr;
    void* (*iterator)(Api) = nullptr;
    void (*deleteIterator)(void*) = nullptr;
    void* (*pageIterator)(void*) = nullptr;
    int (*next)(void*, int) = nullptr;
    char* (*wordText)(const void*, int) = nullptr;
    int (*box)(const void*, int, int*, int*, int*, int*) = nullptr;
    QString failure;

    static Tesseract& get()
    {
        static Tesseract t = [] {
            Tesseract s;
            static LoadedLibrary library(QStringLiteral("tesseract"), 5);
            library.resolve(s.create, "TessBaseAPICreate");
            library.resolve(s.destroy, "TessBaseAPIDelete");
            library.resolve(s.init, "TessBaseAPIInit3");
            library.resolve(s.setImage, "TessBaseAPISetImage");
            library.resolve(s.setResolution, "TessBaseAPISetSourceResolution");
            library.resolve(s.recognise, "TessBaseAPIRecognize");
            library.resolve(s.text, "TessBaseAPIGetUTF8Text");
            library.resolve(s.deleteText, "TessDeleteText");
            library.resolve(s.iterator, "TessBaseAPIGetIterator");
            library.resolve(s.deleteIterator, "TessResultIteratorDelete");
            library.resolve(s.pageIterator, "TessResultIteratorGetPageIterator");
            library.resolve(s.next, "TessResultIteratorNext");
            library.resolve(s.wordText, "TessResultIteratorGetUTF8Text");
            library.resolve(s.box, "TessPageIteratorBoundingBox");
            s.failure = library.failure();
            return s;
        }();
        return t;
    }
};

// Tesseract counts its levels from 0: block, paragraph, text line, word.
constexpr int wordLevel = 3; // RIL_WORD

QMutex& lock()
{
    static QMutex m;
    return m;
}

} // namespace

Page recognise(const QImage& page, int dpi)
{
    Page out;
    QMutexLocker locked(&lock());
    Tesseract& t = Tesseract::get();
    if (!t.failure.isEmpty()) {
        out.problem = QStringLiteral("Rozpoznawanie tekstu nie jest dostępne: nie można wczytać biblioteki Tesseract "
                                     "(%1). Zainstaluj pakiety libtesseract5 i tesseract-ocr-pol.")
                          .arg(t.failure);
        return out;
    }
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    // A null page ends here too, as its conversion is null.
    if (grey.isNull() || grey.width() > 20000 || grey.height() > 20000) {
        out.problem = QStringLiteral("Strona jest zbyt duża, by rozpoznać na niej tekst.");
        return out;
    }
    void* api = t.create();
    // Deletes the engine on each return below, while `grey` and the lock, declared earlier, still
    // exist.
    struct Gone {
        Tesseract& t;
        void* api;
        ~Gone() { t.destroy(api); }
    } gone{t, api};
    // The null path leaves Tesseract to look for the model in its default folder.
    if (t.init(api, nullptr, "pol") != 0) {
        out.problem = QStringLiteral("Rozpoznawanie tekstu nie jest dostępne: brak polskiego modelu Tesseract "
                                     "(pakiet tesseract-ocr-pol).");
        return out;
    }
    // The row length is passed apart from the width because QImage pads rows to 4 bytes: 1001
    // pixels take 1004.
    t.setImage(api, grey.constBits(), grey.width(), grey.height(), 1, static_cast<int>(grey.bytesPerLine()));
    // The resolution applies to the image already set, so this comes second. A dpi of 0 is taken
    // as 70.
    t.setResolution(api, std::clamp(dpi, 70, 1200));
    if (t.recognise(api, nullptr) != 0) {
        out.problem = QStringLiteral("Tekstu strony nie udało się rozpoznać.");
        return out;
    }
    if (char* text = t.text(api)) {
        out.text = QString::fromUtf8(text).trimmed();
        // The library allocated the text, so the library must free it; QString has its own copy by
        // now.
        t.deleteText(text);
    }
    if (void* it = t.iterator(api)) {
        // The same iterator seen as a page iterator: it moves along with `it` and is not deleted
        // separately.
        const void* pageIt = t.pageIterator(it);
        // The iterator already stands on the first word, so the loop reads before it moves.
        do {
            char* word = t.wordText(it, wordLevel);
            int left = 0, top = 0, right = 0, bottom = 0;
            if (word && t.box(pageIt, wordLevel, &left, &top, &right, &bottom)) {
                const QString w = QString::fromUtf8(word).trimmed();
                // Tesseract's right and bottom lie one pixel past the word, while QRect's corners
                // belong to it: left 10 and right 50 give a corner at 49 and a width of 40.
                if (!w.isEmpty() && right > left && bottom > top)
                    out.words.append({w, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))});
            }
            if (word)
                t.deleteText(word);
        } while (t.next(it, wordLevel));
        t.deleteIterator(it);
    }
    return out;
}

} // namespace TextRecognition
