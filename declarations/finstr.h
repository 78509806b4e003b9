#pragma once

#include <QDialog>

class Tfdb;

class Tinstr : public QDialog {
    Q_OBJECT
public:
    explicit Tinstr(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
