#pragma once

#include <QDialog>

class Tfdb;

class Tszukdok : public QDialog {
    Q_OBJECT
public:
    explicit Tszukdok(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
