#pragma once

#include <QDialog>

class Tfdb;

class Takta : public QDialog {
    Q_OBJECT
public:
    explicit Takta(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
