#pragma once

#include <QDate>
#include <QString>
#include <vector>

class Tfdb;

// What the keeping of personnel files asks of the clerk, read from the registers: the files whose keeping ends or
// ended (to be handed over or destroyed) and the part E records past their year (to be removed).
namespace FileKeeping
{

struct Due {
    qint64 file = 0; // the personnel file's identifier
    QString person;
    QDate date;          // the last day of keeping
    bool partE = false;  // a part E record, not the whole file
    qint64 document = 0; // of a part E record: its row
    QString note;        // the rule, or the record's name and type
};

std::vector<Due> due(Tfdb& fdb);

} // namespace FileKeeping
