#pragma once

#include "absencedialog.h"

#include <functional>

class DBDatePicker;
class DBEdit;
class QCheckBox;
class QComboBox;
class Tfdb;

class Turlopy1 : public AbsenceDialog
{
    Q_OBJECT
public:
    explicit Turlopy1(Tfdb& fdb, QWidget* parent = nullptr);

    DBDatePicker* dateOd;
    DBDatePicker* dateDo;

    void presetDates(const QDate& today) override;

    // The features beyond the edition's window: the kind "na żądanie", and a leave refused with its reason
    // (what `refusal` answers for the dates and the kind shown; empty: it may be stored).
    void setExtended(bool on);
    QCheckBox* checkNaZadanie = nullptr;
    // The kind of the row, "RODZAJ": the yearly leave, on demand (as the box above says), or another absence that
    // changes the leave (an unpaid or childcare leave, an unjustified absence, military service).
    QComboBox* comboRodzaj = nullptr;
    void setRefusal(std::function<QString(const QDate& first, const QDate& last, bool onDemand)> refusal)
    {
        m_refusal = std::move(refusal);
    }

protected:
    bool beforeApply() override;
    QString titleInWords() const override { return QStringLiteral("Urlop"); }

private:
    Tfdb& m_fdb;
    class QLabel* m_kindCaption = nullptr;
    std::function<QString(const QDate&, const QDate&, bool)> m_refusal;
};
