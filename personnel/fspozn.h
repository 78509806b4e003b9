#pragma once

#include <QDialog>

class Tfdb;

class Tspozn : public QDialog {
    Q_OBJECT
public:
    explicit Tspozn(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
