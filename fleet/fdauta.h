#pragma once

#include <QDialog>

class Tfdb;

class Tdauta : public QDialog {
    Q_OBJECT
public:
    explicit Tdauta(Tfdb& fdb, QWidget* parent = nullptr);

private:
    Tfdb& m_fdb;
};
