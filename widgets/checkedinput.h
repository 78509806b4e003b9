#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

// A single-line input checked as it is typed: a text that fails gets a red frame and the reason in a line
// under the input, which is also the input's accessible description, so a screen reader says it. The check
// answers with the reason, or an empty string when the text is fine.
class CheckedInput : public QObject
{
    Q_OBJECT
public:
    using Check = std::function<QString(const QString& text)>;

    // The input keeps its place in its layout; it and the reason's line take it together.
    CheckedInput(QLineEdit* input, Check check, const QString& caption);

    QLineEdit* input() const { return m_input; }
    QLabel* reasonLabel() const { return m_reason; }
    const QString& caption() const { return m_caption; }
    const QString& problem() const { return m_problem; }
    bool fails() const { return !m_problem.isEmpty(); }

    // Checks again: what the check reads beside the text (another input, a date) may have changed.
    void recheck();

private:
    void show(const QString& problem);

    QLineEdit* m_input;
    QLabel* m_reason;
    Check m_check;
    QString m_caption;
    QString m_problem;
};

// The look of an input whose text fails its check: a red frame on a pale red ground.
QString problemFrameStyle();

// The checked inputs of a dialog, asked once before it stores its record.
class InputChecks
{
public:
    CheckedInput* add(QLineEdit* input, CheckedInput::Check check, const QString& caption);
    void recheckAll();
    // "caption: reason" for every failing input; inputs failing for the same reason share a line.
    QStringList failures() const;
    // True when nothing fails, or when the user, asked once with every failing field named, chooses to store
    // anyway; otherwise the first failing input takes the focus for a correction.
    bool confirmStore(QWidget* parent);

private:
    std::vector<CheckedInput*> m_inputs;
};
