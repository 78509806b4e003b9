#pragma once

#include <QString>

class QScrollArea;
class QWidget;

// Makes a window no larger than the screen it opens on, and puts it wholly on that screen.
void fitToScreen(QWidget* window);

// Holds a dialog's content: as large as the content where the screen has room for it, scrolling where it has not
// (a small screen, or one scaled 2×), so the dialog's buttons below it stay in sight.
QScrollArea* screenFittedArea(QWidget* content, const QString& objectName, QWidget* parent);
