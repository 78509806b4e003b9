#pragma once

#include <QDialog>

class Tfdb;

class Tdprac : public QDialog {
    Q_OBJECT
public:
    explicit Tdprac(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
