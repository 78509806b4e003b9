#pragma once

#include <QDialog>

class Tfdb;

class Tzatrud : public QDialog {
    Q_OBJECT
public:
    explicit Tzatrud(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
