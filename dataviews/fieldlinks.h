#pragma once

#include "dataset.h"

#include "dateinput.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

class DataSource;

// What every data-aware input shares: it shows its field of the current row, puts the row into edit mode
// when the user types, and writes what was typed into the field when the row is posted.
class FieldLink : public QObject, public FieldEditor
{
    Q_OBJECT
public:
    FieldLink(QWidget* input, DataSource& source, const QString& field, std::function<QVariant()> read,
              std::function<void(const QVariant&)> show);
    ~FieldLink() override;

    void userChanged();
    // Counts what the input shows as typed, so posting writes it.
    void markTyped() { m_dirty = true; }
    void writeToField() override;
    void refresh();
    Dataset* dataset() const { return m_dataset; }

private:
    QWidget* m_input;
    QPointer<Dataset> m_dataset;
    QString m_field;
    std::function<QVariant()> m_read;
    std::function<void(const QVariant&)> m_show;
    bool m_dirty = false;
    bool m_showing = false;
    bool m_entering = false; // this input's typing is putting the row into edit mode
};

// A single-line input bound to a field.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    DBEdit(const QString& objectName, DataSource& source, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return m_link; }

private:
    FieldLink* m_link;
};

// A multi-line input bound to a field: no word wrap, a right-margin line, web addresses underlined in blue. Enter
// breaks the line; Tab leaves the input.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    DBMemo(const QString& objectName, DataSource& source, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return m_link; }
    int rightMargin() const { return m_margin; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FieldLink* m_link;
    int m_margin = 80; // characters
};

// A date input bound to a field: what it shows is what posting the row writes. Emptied, it writes no date.
class DBDatePicker : public DateInput
{
    Q_OBJECT
public:
    DBDatePicker(const QString& objectName, DataSource& source, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return m_link; }

    QDate value() const { return date(); } // invalid when empty or not a date
    void setValue(const QDate& date) { setDate(date); }
    // Shows a date that posting the row will write, as if the user had picked it.
    void preset(const QDate& date);

private:
    FieldLink* m_link;
};
