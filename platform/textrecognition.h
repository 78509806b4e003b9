#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// The words of a scanned page, by Tesseract's Polish model (Debian's tesseract-ocr-pol), offline. The library is
// loaded on the first page recognised, so that a session that scans nothing never maps it or its model.
namespace TextRecognition
{

struct Word {
    QString text;
    QRect box; // in the page's pixels
};
struct Page {
    QString text;
    QList<Word> words;
    QString problem; // why there is no text, when there is none
};

// The page's words; `dpi` tells the recogniser the size of the print.
Page recognise(const QImage& page, int dpi);

} // namespace TextRecognition
