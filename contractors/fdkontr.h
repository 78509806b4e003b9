#pragma once

#include <QDialog>

class Tfdb;

class Tdkontr : public QDialog {
    Q_OBJECT
public:
    explicit Tdkontr(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
