#pragma once

#include <QObject>

class DBGrid;
class Tfdb;

// Work area 4: the declaration forms, narrowed by the family buttons of the ribbon.
class DeclarationsArea : public QObject
{
    Q_OBJECT
public:
    DeclarationsArea(QWidget* tabSheet, Tfdb& fdb);

    DBGrid* DBGrid4;

    void setStartFonts();
    // Narrows the list to forms whose folder path begins with the family's letters.
    void showFamily(const QString& letters);

signals:
    void formDoubleClicked();

private:
    Tfdb& m_fdb;
};
