#pragma once

#include <QDialog>

class Tfdb;

class Tl44 : public QDialog {
    Q_OBJECT
public:
    explicit Tl44(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
