/*
 * Lets a register's search line find records by the words of their documents. The constructor
 * hands rowsMatching() to the grid's model; the first search runs build(), which turns the stored
 * texts into an index of three flat arrays, and later searches only read it until invalidate() is
 * called. Each typed word selects a range of the sorted word list, the records of these ranges are
 * intersected, and what remains becomes one flag per dataset row.
 */
#include "attachmentsearch.h"

#include "attachments.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "dberror.h"
#include "dbgrid.h"
#include "ffdb.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace
{

// The words of a text, folded as the search line folds what is typed.
void wordsOf(const QString& text, const std::function<void(const std::string&)>& each)
{
    const QString folded = DatasetModel::fold(text);
    qsizetype start = -1;
    // Runs one step past the end, so that a word reaching the end of the text is closed too: "fv
    // 12/2024 a" gives fv, 12 and 2024, and the single a is dropped.
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool letter = i < folded.size() && folded[i].isLetterOrNumber();
        if (letter && start < 0)
            start = i;
        else if (!letter && start >= 0) {
            if (i - start >= 2) // single letters find everything and say nothing
                each(folded.mid(start, i - start).toStdString());
            start = -1;
        }
    }
}

} // namespace

AttachmentSearch::AttachmentSearch(DBGrid* grid, Tfdb& fdb) : QObject(grid), m_grid(grid), m_fdb(fdb)
{
    grid->datasetModel()->setExtraMatch([this](const QString& folded) { return rowsMatching(folded); });
}

void AttachmentSearch::build()
{
    // Set before anything can fail: when the documents cannot be read the index stays empty, and
    // the query is not repeated at each key typed.
    m_built = true;
    m_words.clear();
    m_offsets.clear();
    m_records.clear();
    Dataset* d = m_grid->datasetModel()->dataset();
    if (!d || !m_fdb.keepsAttachments() || !Attachments::attachable(d->tableName()))
        return;
    QList<std::pair<qint64, QString>> texts;
    try {
        texts = m_fdb.attachments(d->tableName()).textsOf(d->tableName());
    } catch (const DbError&) {
        return; // the line finds by the cells alone; the documents' panel tells why
    }
    std::unordered_map<std::string, std::vector<int64_t>> postings;
    for (const auto& [record, text] : std::as_const(texts))
        wordsOf(text, [&postings, record = record](const std::string& w) {
            std::vector<int64_t>& keys = postings[w];
            // A word repeated within one record's text finds that record last in its list and is
            // not added again.
            if (keys.empty() || keys.back() != record)
                keys.push_back(record);
        });
    m_words.reserve(postings.size());
    for (const auto& entry : postings)
        m_words.push_back(entry.first);
    std::sort(m_words.begin(), m_words.end());
    m_offsets.reserve(m_words.size() + 1);
    // With "faktura" in records 3 and 7 and "fv" in 7, m_records becomes 3, 7, 7 and m_offsets 0,
    // 2, 3; the closing offset gives the last word an end like the others.
    for (const std::string& w : m_words) {
        m_offsets.push_back(static_cast<uint32_t>(m_records.size()));
        const std::vector<int64_t>& keys = postings[w];
        m_records.insert(m_records.end(), keys.begin(), keys.end());
    }
    m_offsets.push_back(static_cast<uint32_t>(m_records.size()));
}

std::vector<char> AttachmentSearch::rowsMatching(const QString& folded)
{
    if (!m_built)
        build();
    if (m_words.empty())
        return {};
    Dataset* d = m_grid->datasetModel()->dataset();
    if (!d)
        return {};
    // The records with a word beginning with each typed word.
    std::vector<int64_t> found;
    bool first = true;
    for (const QString& part : folded.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const std::string prefix = part.toStdString();
        std::vector<int64_t> these;
        // Words sharing a prefix stand together in the sorted list, so the range starts at the
        // first word not below the prefix and ends at the first without it.
        for (auto it = std::lower_bound(m_words.begin(), m_words.end(), prefix);
             it != m_words.end() && it->compare(0, prefix.size(), prefix) == 0; ++it) {
            const size_t w = static_cast<size_t>(it - m_words.begin());
            these.insert(these.end(), m_records.begin() + m_offsets[w], m_records.begin() + m_offsets[w + 1]);
        }
        std::sort(these.begin(), these.end());
        these.erase(std::unique(these.begin(), these.end()), these.end());
        // The first word's records are taken whole, as an intersection with the still empty found
        // would leave nothing. After that 3, 7 and 7 leave 7; set_intersection needs both sides
        // sorted.
        if (first) {
            found = std::move(these);
            first = false;
        } else {
            std::vector<int64_t> both;
            std::set_intersection(found.begin(), found.end(), these.begin(), these.end(), std::back_inserter(both));
            found = std::move(both);
        }
        if (found.empty())
            return {};
    }
    std::vector<char> rows(static_cast<size_t>(d->recordCount()), 0);
    // The rows are mostly in their keys' order (as read): walked beside the sorted keys found, each row costs a
    // step; a row out of that order is looked for.
    auto next = found.begin();
    int64_t previous = std::numeric_limits<int64_t>::min();
    for (int row = 0; row < d->recordCount(); ++row) {
        const int64_t key = d->rowKey(row);
        bool hit;
        // With 5 and 7 found and rows keyed 3, 7, 5, the walk passes 3 and hits 7; 5 lies behind
        // it and is searched for, leaving the walk where it was.
        if (key >= previous) {
            while (next != found.end() && *next < key)
                ++next;
            hit = next != found.end() && *next == key;
            previous = key;
        } else {
            hit = std::binary_search(found.begin(), found.end(), key);
        }
        if (hit)
            rows[static_cast<size_t>(row)] = 1;
    }
    return rows;
}
