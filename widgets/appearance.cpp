/*
 * Sets the application-wide look and language at start-up and builds the dialog frames, buttons
 * and fonts that windows share. The functions can be called independently; the one link is a
 * dynamic property through which setPreferredWidth() tells a button from glowButton() its width.
 * Where a style or translation is unavailable the caller learns it from a false result, while
 * absent font files are passed over.
 */
#include "appearance.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <algorithm>

bool applySilverStyle(QApplication& app)
{
    QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!style)
        return false;
    // The application takes ownership of the style. The palette starts from the style's own, so
    // roles not set below keep matching colours.
    app.setStyle(style);
    QPalette p = style->standardPalette();
    p.setColor(QPalette::Window, QColor(0xe6, 0xe8, 0xeb));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf2, 0xf3, 0xf5));
    p.setColor(QPalette::Button, QColor(0xdc, 0xdf, 0xe3));
    p.setColor(QPalette::Highlight, QColor(0x7d, 0x9e, 0xc8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(0xa9, 0xae, 0xb5));
    p.setColor(QPalette::Dark, QColor(0x8d, 0x93, 0x9c));
    app.setPalette(p);
    return true;
}

void loadSubstituteFonts()
{
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        if (QFile::exists(QLatin1String(file)))
            QFontDatabase::addApplicationFont(QLatin1String(file));
}

#include <QDialog>

void setUpDialogFrame(QDialog* dialog, const QString& objectName, const QString& caption, int width, int height)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(caption);
    // CustomizeWindowHint drops the default title-bar buttons and leaves just the title. Changing
    // the flags hides a window that is already showing, so this belongs before the dialog is
    // shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setModal(true);
    dialog->resize(width, height);
}

#include <QIcon>

void useIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    // Appended behind the paths Qt already has, so those are searched first, and none is listed
    // twice.
    for (const char* path : {"/usr/share/icons", "/usr/local/share/icons"})
        if (!paths.contains(QLatin1String(path)))
            paths << QLatin1String(path);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("Tango"));
}

#include <QPushButton>
#include <algorithm>

namespace
{
// As wide as designed where there is room; where there is not (a small or scaled screen) no narrower than its
// caption, so the window still fits the screen.
class GlowButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // With a caption needing 80 pixels and nothing set the hint is 110 wide; a caption needing 140
    // gets 140. The height is at least 32.
    QSize sizeHint() const override
    {
        const QSize own = QPushButton::sizeHint();
        return {std::max(own.width(), preferredWidth()), std::max(own.height(), 32)};
    }
    QSize minimumSizeHint() const override
    {
        const QSize own = QPushButton::sizeHint();
        return {own.width(), std::max(own.height(), 32)};
    }

private:
    int preferredWidth() const
    {
        const QVariant w = property("preferredWidth");
        return w.isValid() ? w.toInt() : 110;
    }
};
} // namespace

QPushButton* glowButton(const QString& objectName, const QString& caption, QWidget* parent)
{
    auto* b = new GlowButton(caption, parent);
    b->setObjectName(objectName);
    // Preferred lets a layout squeeze the width down to minimumSizeHint(); Fixed holds the height.
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    b->setAccessibleName(caption.trimmed());
    // QPushButton turns auto-default on by itself when its parent is a dialog, so it is switched
    // off explicitly.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

void setPreferredWidth(QPushButton* button, int width)
{
    button->setProperty("preferredWidth", width);
    // Setting a dynamic property does not make the layout ask for sizeHint() again; this does.
    button->updateGeometry();
}

QFont tahomaPixels(int pixels)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    return f;
}

// The locale is set first and stays Polish even when the translations fail to load. Installing a
// translator does not hand over its ownership, hence the application as its parent.
bool usePolishInterface(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    auto* texts = new QTranslator(&app);
    if (!texts->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return false;
    }
    QCoreApplication::installTranslator(texts);
    return true;
}
