#pragma once

#include "okcanceldialog.h"

#include <QDate>
#include <QString>
#include <QStringList>

class DateInput;
class QComboBox;

// The parts of a personnel file and the documents each holds, as the regulation of 10 December 2018 on employee
// documentation (§ 3) divides them.
namespace DocumentParts
{
// "A"…"E".
QStringList parts();
// "Część A – dokumenty związane z ubieganiem się o zatrudnienie", …
QString title(const QString& part);
// The document types of a part, the last being "Inny dokument …".
QStringList types(const QString& part);
} // namespace DocumentParts

// Asked before a document of a personnel file is stored: its part, its type from the part's list and the date it
// bears (a part E record's date starts its year).
class PersonnelDocumentDialog : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit PersonnelDocumentDialog(const QString& documentName, QWidget* parent = nullptr);

    QComboBox* part() const { return m_part; }
    QComboBox* type() const { return m_type; }
    DateInput* date() const { return m_date; }

    QString chosenPart() const;
    QString chosenType() const;
    QDate chosenDate() const;

protected:
    void ok() override;
    void cancel() override { closeWith(QDialog::Rejected); }

private:
    QComboBox* m_part;
    QComboBox* m_type;
    DateInput* m_date;
};
