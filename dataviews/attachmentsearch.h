#pragma once

#include <QHash>
#include <QObject>
#include <string>
#include <vector>

class DBGrid;
class Tfdb;

// The register's search line finds a record also by a word of its documents (a PDF's text, a scan's recognised
// words), read once when each was added. The words are gathered into an index the first time the line is used (one
// query), so that each key typed costs a look-up of the words beginning with what was typed, not a pass over texts.
class AttachmentSearch : public QObject
{
    Q_OBJECT
public:
    AttachmentSearch(DBGrid* grid, Tfdb& fdb);
    static AttachmentSearch* addTo(DBGrid* grid, Tfdb& fdb) { return new AttachmentSearch(grid, fdb); }

    // The documents changed: the index is made again at the next search.
    void invalidate() { m_built = false; }
    // A mark per dataset row whose documents hold a word beginning with each word of the folded text.
    std::vector<char> rowsMatching(const QString& folded);

private:
    void build();

    DBGrid* m_grid;
    Tfdb& m_fdb;
    bool m_built = false;
    std::vector<std::string> m_words; // folded, sorted, each once
    std::vector<uint32_t> m_offsets;  // where each word's records start in m_records (one more at the end)
    std::vector<int64_t> m_records;   // record keys
};
