#pragma once

#include <QDialog>

class Tfdb;

class Turlopy1 : public QDialog {
    Q_OBJECT
public:
    explicit Turlopy1(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
