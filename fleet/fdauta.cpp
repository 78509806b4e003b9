#include "fdauta.h"

#include "appearance.h"
#include "applyreport.h"
#include "dbgrid.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "messages.h"
#include "okcanceldialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

const char* const darkPages = R"(
QTabWidget#PageControl1::pane { border: 1px solid #3d3d3d; background: #e9ebee; }
QTabWidget#PageControl1 QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b5b5b, stop:1 #353535);
    color: #f0f0f0; padding: 5px 16px; border: 1px solid #2a2a2a; border-bottom: none; margin-right: 1px; }
QTabWidget#PageControl1 QTabBar::tab:selected { background: #e9ebee; color: #1a1a1a; }
QTabWidget#PageControl1 QTabBar::tab:hover:!selected { background: #6a6a6a; }
)";

struct Input {
    const char* caption;
    const char* field;
    bool date = false;
};

QGroupBox* group(const QString& title, const std::vector<Input>& inputs, DataSource& source, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const Input& in : inputs) {
        const QString caption = QString::fromUtf8(in.caption);
        QWidget* input;
        if (in.date)
            input = new DBDatePicker(QLatin1String(in.field), source, QLatin1String(in.field), box);
        else
            input = new DBEdit(QLatin1String(in.field), source, QLatin1String(in.field), box);
        input->setAccessibleName(caption);
        auto* label = new QLabel(caption, box);
        label->setBuddy(input);
        form->addRow(label, input);
    }
    return box;
}

DBGrid* policyList(const QString& name, DataSource& source, const char* until, const char* insurer, const char* number,
                   const char* value, int valueWidth, QWidget* parent)
{
    auto* grid = new DBGrid(name, parent);
    grid->bind(source, {{QLatin1String(until), QStringLiteral("Ważna do"), 111},
                        {QLatin1String(insurer), QStringLiteral("Ubezpieczyciel"), 222},
                        {QLatin1String(number), QStringLiteral("Nr polisy"), 222},
                        {QLatin1String(value), QStringLiteral("Wartość"), valueWidth}});
    grid->verticalHeader()->setFixedWidth(20);
    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    grid->setTitleFont(bold);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    return grid;
}

QWidget* section(const QString& caption, DBGrid* list, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    auto* column = new QVBoxLayout(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const char* hint : {"", "Edytuj", ""}) {
        auto* b = new QToolButton(box);
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(hint));
        b->setAccessibleName(QString::fromUtf8(hint));
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    list->setParent(box);
    column->addWidget(list);
    return box;
}

} // namespace

Tdauta::Tdauta(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("dauta"), QStringLiteral("Samochody"), 751, 562);
    DataSource& source = fdb.Dataauta;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setStyleSheet(QString::fromLatin1(darkPages));

    auto* general = new QWidget(PageControl1);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(group(QStringLiteral("Identyfikacja"),
                                   {{"Nr rejestracyjny", "NRREJ"},
                                    {"Nr rej. wewn.", "NRREJWEW"},
                                    {"Marka", "MARKA"},
                                    {"Typ", "TYP"},
                                    {"Przeznaczenie", "PRZEZNACZENIE"}},
                                   source, general));
    generalLayout->addWidget(group(QStringLiteral("Dane szczegółowe"),
                                   {{"Nr silnika", "NRSIL"},
                                    {"Nr fabr. nadwozia", "NRNAD"},
                                    {"Nr inwentarzowy", "NRINW"},
                                    {"Nr dow. rejestr.", "NRDOW"},
                                    {"Nr karty pojazdu", "NRKARTY"},
                                    {"Rok produkcji", "ROKPR"},
                                    {"Data rejestracji", "DATAREJ", true},
                                    {"Kolor nadwozia", "KOLOR"}},
                                   source, general));
    generalLayout->addStretch(1);

    auto* technical = new QWidget(PageControl1);
    auto* technicalLayout = new QHBoxLayout(technical);
    auto* left = new QVBoxLayout;
    left->addWidget(group(
        QStringLiteral("Masy"),
        {{"Dop. masa całk.", "DOPMASA"}, {"Masa własna", "MASAWL"}, {"Ładowność", "LADOWNOSC"}, {"Udźwig", "UDZWIG"}},
        source, technical));
    left->addWidget(group(QStringLiteral("Inne"),
                          {{"Rodzaj opon przód", "RODZAJOPP"},
                           {"Rodzaj opon tył", "RODZOPT"},
                           {"Pojemność silnika", "POJEMNOSC"},
                           {"Liczba pasażerów", "LICZPAS"}},
                          source, technical));
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(
        group(QStringLiteral("Paliwo"), {{"Rodzaj paliwa", "RODZPAL"}, {"Spalanie", "SPALANIE"}}, source, technical));
    right->addStretch(1);
    technicalLayout->addLayout(left, 1);
    technicalLayout->addLayout(right, 1);

    auto* insurance = new QWidget(PageControl1);
    auto* insuranceLayout = new QVBoxLayout(insurance);
    ocList = policyList(QStringLiteral("ocList"), fdb.Dataoc, "WAZNADO", "UBEZPIECZYCIEL", "NRPOLISY", "WART", 159,
                        insurance);
    acList = policyList(QStringLiteral("acList"), fdb.Dataac, "WAZNA", "UBEZP", "NR", "WART", 160, insurance);
    nwList = policyList(QStringLiteral("nwList"), fdb.Datanw, "WAZNA", "UBEZP", "NRPOLISY", "WARTOSC", 160, insurance);
    winetaList =
        policyList(QStringLiteral("winetaList"), fdb.Datawin, "WAZNA", "UBEZP", "NRPOLISY", "WARTOSC", 160, insurance);
    insuranceLayout->addWidget(section(QStringLiteral("OC"), ocList, insurance));
    insuranceLayout->addWidget(section(QStringLiteral("AC"), acList, insurance));
    insuranceLayout->addWidget(section(QStringLiteral("NW"), nwList, insurance));
    insuranceLayout->addWidget(section(QStringLiteral("Wineta"), winetaList, insurance));

    auto* remarks = new QWidget(PageControl1);
    auto* remarksLayout = new QVBoxLayout(remarks);
    auto* memo = new DBMemo(QStringLiteral("UWAGI"), source, QStringLiteral("UWAGI"), remarks);
    memo->setAccessibleName(QStringLiteral("Uwagi"));
    remarksLayout->addWidget(memo);

    PageControl1->addTab(general, QStringLiteral("Ogólne"));
    PageControl1->addTab(technical, QStringLiteral("Dane techniczne"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Eksploatacja"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Użytkowanie"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Wyposażenie"));
    PageControl1->addTab(insurance, QStringLiteral("Ubezpieczenia/Winiety"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Kolizje"));
    PageControl1->addTab(remarks, QStringLiteral("Uwagi"));
    for (int hidden : {2, 3, 4, 5, 6})
        PageControl1->setTabVisible(hidden, false);
    PageControl1->setCurrentIndex(0);
    column->addWidget(PageControl1, 1);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    AdvGlowButton25 = glowButton(QStringLiteral("AdvGlowButton25"), QStringLiteral("Ok"), this);
    AdvGlowButton26 = glowButton(QStringLiteral("AdvGlowButton26"), QStringLiteral("Anuluj"), this);
    bar->addWidget(AdvGlowButton25);
    bar->addWidget(AdvGlowButton26);
    column->addLayout(bar);

    connectGuarded(AdvGlowButton25, &QPushButton::clicked, this, [this] { AdvGlowButton25Click(); });
    connectGuarded(AdvGlowButton26, &QPushButton::clicked, this, [this] { AdvGlowButton26Click(); });
}

void Tdauta::AdvGlowButton25Click()
{
    // A value the column cannot hold, or a row the database refuses, keeps the card open with what was typed.
    if (applyReported(m_fdb.adauta, this) > 0)
        return;
    m_fdb.advanceId();
    accept();
}

void Tdauta::AdvGlowButton26Click()
{
    m_fdb.adauta.cancelUpdates();
    QDialog::reject();
}

void Tdauta::reject()
{
    runGuarded(this, [this] { AdvGlowButton26Click(); });
}

void Tdauta::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    focusFirstInput(PageControl1->currentWidget());
}

void Tdauta::keyPressEvent(QKeyEvent* event)
{
    // Neither button is the default or the cancel button: Enter and Escape do nothing here.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
