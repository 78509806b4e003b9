/*
 * Builds a modal window with one tab, in which three buttons choose which of three built-in HTML
 * pages is visible. A button click runs showPage, which hides the other two pages and releases
 * their buttons. A link click in a page arrives at followLink, which hands accepted addresses to
 * the Shell. That Shell is held by reference and must outlive the window.
 */
#include "finstr.h"

#include "appearance.h"
#include "messages.h"
#include "shell.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace
{

// page() puts this in front of each page's HTML, so link colour and list spacing are set in one
// place.
const char* const pageStyle = "<style>a { color: #cc0000; } li { margin-bottom: 4px; }</style>";

// Line breaks in these raw literals are mere white space to the HTML renderer; a visible break
// needs a tag. Links must be absolute, with a scheme that followLink accepts, or clicking them
// does nothing.
const char* const applicationPage = R"(
<p style="font-size:12pt; font-weight:bold">Aplikacja e-Deklaracje Desktop umożliwiająca złożenie formularzy elektronicznych bez podpisu kwalifikowanego</p>
<p>Aplikacja e-Deklaracje Desktop w wersji 5.0.2, udostępniana przez Ministerstwo Finansów, pozwala wysłać
zeznania i deklaracje PIT-16, PIT-16(zmiany), PIT-16A, PIT-19A, PIT-28, PIT-36, PIT-36L, PIT-37, PIT-38, PIT-39,
PCC-3, VAT-7, VAT-7D oraz VAT-7K bez kwalifikowanego podpisu elektronicznego.<br>
Do pracy potrzebuje programu Adobe Reader w wersji 8.1.4 lub nowszej. Działa w systemach Windows, Linux i Mac.</p>
<p>Wersję instalacyjną, którą można zainstalować bez połączenia z siecią, pobierzesz,
<a href="https://www.podatki.gov.pl/e-deklaracje/">kliknij tutaj</a>.</p>
<p>Przed instalacją przygotuj komputer:</p>
<ul>
<li>Adobe AIR w wersji 2.0 lub nowszej &ndash; strona pobierania:
<a href="https://get.adobe.com/air/">https://get.adobe.com/air/</a></li>
<li>wtyczka Adobe Flash Player do przeglądarki w wersji 9.0.115 lub nowszej (potrzebna przy instalacji przez
sieć) &ndash; strona pobierania:
<a href="https://get.adobe.com/flashplayer/">https://get.adobe.com/flashplayer/</a></li>
<li>Adobe Reader w wersji 8.1.4 lub nowszej &ndash; strona pobierania:
<a href="https://get.adobe.com/reader/">https://get.adobe.com/reader/</a></li>
</ul>
<p><a href="https://www.podatki.gov.pl/e-deklaracje/instrukcje/">Instrukcja aplikacji e-Deklaracje Desktop</a></p>
)";

const char* const formsPage = R"(
<p align="center" style="font-size:12pt; font-weight:bold">Formularze interaktywne dla dokumentów składanych drogą elektroniczną - Informacje ogólne.</p>
<p>Na papierze składa się tylko dwa formularze:
<a href="https://www.podatki.gov.pl/e-deklaracje/formularze/">UPL-1</a> &ndash; pełnomocnictwo do podpisywania
deklaracji składanych drogą elektroniczną, oraz
<a href="https://www.podatki.gov.pl/e-deklaracje/formularze/">OPL-1</a> &ndash; zawiadomienie o jego odwołaniu.</p>
<p>Aby złożyć dokument z formularza interaktywnego, zainstaluj:</p>
<ul>
<li>zestaw do podpisu elektronicznego (czytnik z oprogramowaniem) &ndash; dla formularzy podpisywanych
kwalifikowanym certyfikatem,</li>
<li>program Adobe Reader co najmniej w wersji 8.1.4, do pobrania ze
<a href="https://get.adobe.com/reader/">stronie producenta</a>,</li>
<li><a href="https://www.podatki.gov.pl/e-deklaracje/">Wtyczka (plug-in) v.3.0.0</a> (więcej na stronie
&bdquo;Instrukcje&rdquo;).</li>
</ul>
<p>Wtyczka w wersji 3.0.0 lub nowszej jest potrzebna do formularzy podpisywanych bez kwalifikowanego certyfikatu.
<b>Wtyczka nie jest potrzebna, gdy takie formularze wysyła się wyłącznie przez aplikację e-Deklaracje
Desktop.</b></p>
)";

const char* const pluginPage = R"(
<p align="center" style="font-size:11pt; font-weight:bold">Wtyczka (plug-in) niezbędna przy składaniu dokumentów bezpośrednio z formularzy interaktywnych</p>
<p>Wtyczka jest potrzebna, aby wysłać deklarację podatkową wypełnioną w interaktywnym formularzu PDF z serwisu
<a href="https://www.podatki.gov.pl/e-deklaracje/">e-Deklaracje</a>.</p>
<p><a href="https://www.podatki.gov.pl/e-deklaracje/">Aby pobrać wtyczkę kliknij tu</a></p>
<p>Instalację i odinstalowanie wtyczki opisuje podręcznik użytkownika formularzy interaktywnych (wersja 1.1)
Ministerstwa Finansów, dostępny na stronie instrukcji:<br>
<a href="https://www.podatki.gov.pl/e-deklaracje/instrukcje/">https://www.podatki.gov.pl/e-deklaracje/instrukcje/</a></p>
)";

// Makes one page as a child of parent, which then owns it. The page text is decoded as UTF-8
// because it holds Polish letters; the style is plain ASCII, so Latin-1 is enough.
QTextBrowser* page(const QString& name, const char* html, QWidget* parent)
{
    auto* b = new QTextBrowser(parent);
    b->setObjectName(name);
    // Without this the browser would try to load a clicked link into itself. anchorClicked is
    // still emitted, and the constructor connects it to followLink.
    b->setOpenLinks(false);
    b->setHtml(QLatin1String(pageStyle) + QString::fromUtf8(html));
    return b;
}

} // namespace

Tinstr::Tinstr(Shell& shell, QWidget* parent) : QDialog(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("instr"));
    setWindowTitle(QStringLiteral("Instrukcje pomocnicze do e-deklaracji"));
    // CustomizeWindowHint switches off the default title bar buttons, so just the title and the
    // close button remain; showHelp maximizes the window from code.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(900, 640);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* tab = new QWidget(PageControl1);
    tab->setObjectName(QStringLiteral("Notatki"));
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->setSpacing(2);
    QFont narrow(QStringLiteral("Arial Narrow"), 9);
    // Adds each button to the layout as it is made, so the order of the calls below is the order
    // on screen: 3, 1, 4.
    auto pageButton = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), tab);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press a page button.
        b->setAutoDefault(false);
        b->setFixedHeight(33);
        b->setFont(narrow);
        // The first caption ends with a space, which is kept out of the accessible name.
        b->setAccessibleName(b->text().trimmed());
        tabLayout->addWidget(b);
        return b;
    };
    AdvGlowButton3 = pageButton("AdvGlowButton3", "Aplikacja e-Deklaracje Desktop umożliwiająca złożenie formularzy "
                                                  "elektronicznych bez podpisu kwalifikowanego ");
    AdvGlowButton1 = pageButton("AdvGlowButton1", "Formularze interaktywne dla dokumentów składanych drogą "
                                                  "elektroniczną");
    AdvGlowButton4 = pageButton("AdvGlowButton4", "Wtyczka (plug-in) niezbędna przy składaniu dokumentów "
                                                  "bezpośrednio z formularzy interaktywnych");
    HTMLaplik = page(QStringLiteral("HTMLaplik"), applicationPage, tab);
    HTMlform = page(QStringLiteral("HTMlform"), formsPage, tab);
    HTMLwtyczka = page(QStringLiteral("HTMLwtyczka"), pluginPage, tab);
    for (QTextBrowser* p : {HTMLaplik, HTMlform, HTMLwtyczka}) {
        // A hidden widget takes no room in a layout, so the one page left visible by showPage
        // fills the space under the buttons.
        tabLayout->addWidget(p, 1);
        connect(p, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { followLink(url); });
    }
    PageControl1->addTab(tab, QStringLiteral("Instrukcje"));
    column->addWidget(PageControl1, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(42);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    AdvGlowButton2 = glowButton(QStringLiteral("AdvGlowButton2"), QStringLiteral("Ok"), panel);
    panelLayout->addWidget(AdvGlowButton2);
    column->addWidget(panel);

    for (QPushButton* b : {AdvGlowButton3, AdvGlowButton1, AdvGlowButton4})
        connect(b, &QPushButton::clicked, this, [this, b] { showPage(b); });
    connect(AdvGlowButton2, &QPushButton::clicked, this, &QDialog::accept);
    // showPage reads all three buttons and pages, so this must come after they are created. It
    // doesn't check the button it is given, hence the separate setChecked.
    showPage(AdvGlowButton3);
    AdvGlowButton3->setChecked(true);
}

// Walks the button and page pairs, unchecking the other buttons and showing just the page paired
// with the given one. A button outside the table, or null, would leave all three pages hidden.
void Tinstr::showPage(QPushButton* button)
{
    const std::pair<QPushButton*, QTextBrowser*> pages[] = {
        {AdvGlowButton3, HTMLaplik}, {AdvGlowButton1, HTMlform}, {AdvGlowButton4, HTMLwtyczka}};
    for (const auto& [b, p] : pages) {
        if (b != button)
            b->setChecked(false);
        p->setVisible(b == button);
    }
}

void Tinstr::showHelp()
{
    AdvGlowButton3->click();
    // click() toggles a checkable button: if the first page was already chosen, the click has just
    // unchecked it, and this puts the mark back.
    AdvGlowButton3->setChecked(true);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void Tinstr::followLink(const QUrl& url)
{
    const QString target = url.toString();
    // Drops targets without a scheme part, such as "#top" or a relative name. An e-mail link has
    // no "://", so it is matched by its own prefix.
    if (!target.contains(QLatin1String("://")) && !target.contains(QLatin1String("mailto:")))
        return;
    const QString scheme = url.scheme().toLower();
    // The test above lets through anything with "://", a file or ftp address included, so the
    // scheme itself is compared with the three accepted ones.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return;
    m_shell.open(target, Shell::Show::Normal, this);
}

void Tinstr::keyPressEvent(QKeyEvent* event)
{
    // Escape presses the first page button and leaves the window open.
    if (event->key() == Qt::Key_Escape) {
        AdvGlowButton3->click();
        event->accept();
        // Returning here keeps the key from QDialog, whose own handling of Escape closes the
        // dialog.
        return;
    }
    QDialog::keyPressEvent(event);
}
