#pragma once

class QApplication;

// "Silver": the Fusion style with a light silver palette. Returns false when the style cannot be applied.
bool applySilverStyle(QApplication& app);

// Registers free stand-ins for the Windows fonts the windows ask for, where the desktop has them
// (Wine's Tahoma). Fonts asked for by name fall back through fontconfig otherwise.
void loadSubstituteFonts();

class QDialog;
class QString;

// A dialog without title-bar buttons (it is left through its own buttons), of the given client size.
void setUpDialogFrame(QDialog* dialog, const QString& objectName, const QString& caption, int width, int height);

// The free icon theme the ribbon's pictures come from (Tango, installed as a Debian package).
void useIconTheme();

// Polish everywhere: the default locale (calendar, day and month names) and Qt's own texts (context menus,
// standard buttons). Returns false when Qt's Polish translations are not installed.
bool usePolishInterface(QApplication& app);

class QPushButton;
class QWidget;

// A push button of the work areas' and dialogs' button bars. It is never a default button, so Enter does
// nothing of its own.
QPushButton* glowButton(const QString& objectName, const QString& caption, QWidget* parent);
// The width a glow button takes where there is room (110 unless set).
void setPreferredWidth(QPushButton* button, int width);

#include <QFont>

// Tahoma at a size in pixels, as the grids of the registers ask for it.
QFont tahomaPixels(int pixels);
