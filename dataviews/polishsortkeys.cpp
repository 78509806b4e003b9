#include "polishsortkeys.h"

#include "error.h"
#include "inparts.h"

#include <algorithm>
#include <cstring>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace
{

UCollator* openPolish()
{
    // ICU functions do nothing when handed a status that already holds a failure, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("pl", &status);
    if (U_FAILURE(status))
        throw Error(QStringLiteral("Nie można przygotować porządku alfabetycznego (ICU: %1).")
                        .arg(QString::fromLatin1(u_errorName(status))));
    // As QCollator sets ICU for case ignored and numbers by value.
    ucol_setStrength(collator, UCOL_SECONDARY);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    return collator;
}

uint64_t prefixOf(std::string_view key)
{
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
    return prefix;
}

} // namespace

struct PolishSortKeys::Maker {
    UCollator* collator;
    std::vector<UChar> text; // the cell's text in UTF-16, one cell at a time
    std::string key;

    // The key of a text without its closing zero: ICU's keys hold no other zero byte, so a shorter key padded with
    // zeros compares as the key itself does.
    std::string_view make(std::string_view utf8)
    {
        if (text.size() < utf8.size() + 1)
            text.resize(utf8.size() + 1); // UTF-16 never takes more units than UTF-8 bytes
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, utf8.data(),
                             static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
        if (U_FAILURE(status))
            length = 0;
        key.resize(std::max<size_t>(key.capacity(), 64));
        int32_t needed =
            ucol_getSortKey(collator, text.data(), length, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        if (needed > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<size_t>(needed));
            needed = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<uint8_t*>(key.data()), needed);
        }
        const auto size = static_cast<size_t>(std::max(needed, 1) - 1); // less the closing zero
        return {key.data(), size};
    }
};

PolishSortKeys::PolishSortKeys() = default;

PolishSortKeys::~PolishSortKeys()
{
    if (m_collator)
        ucol_close(m_collator);
}

UCollator* PolishSortKeys::collator()
{
    // Opened at the first sort: ICU's collation data stays out of a session that never sorts.
    if (!m_collator)
        m_collator = openPolish();
    return m_collator;
}

void PolishSortKeys::assign(size_t rows, const std::function<std::string_view(size_t row)>& textOf)
{
    // A share of the rows for each core, each with a collator of its own: ICU's are not used by two threads.
    const size_t wanted = partsFor(rows, 20000);
    std::vector<UCollator*> collators{collator()};
    while (collators.size() < wanted) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* copy = ucol_clone(collators.front(), &status);
        if (U_FAILURE(status)) {
            ucol_close(copy);
            break;
        }
        collators.push_back(copy);
    }
    const size_t parts = collators.size();
    m_prefix.assign(rows, 0);
    std::vector<std::string> rests(parts);          // each share's bytes after the first eight, row after row
    std::vector<std::vector<uint32_t>> ends(parts); // where each row's end there
    const auto work = [&](size_t part) {
        Maker maker{collators[part], {}, {}};
        const size_t from = rows * part / parts, to = rows * (part + 1) / parts;
        rests[part].reserve((to - from) * 16);
        ends[part].reserve(to - from);
        for (size_t r = from; r < to; ++r) {
            const std::string_view key = maker.make(textOf(r));
            m_prefix[r] = prefixOf(key);
            if (key.size() > 8)
                rests[part].append(key.substr(8));
            ends[part].push_back(static_cast<uint32_t>(rests[part].size()));
        }
    };
    inParts(parts, work);
    for (size_t part = 1; part < parts; ++part)
        ucol_close(collators[part]);

    size_t total = 0;
    for (const std::string& r : rests)
        total += r.size();
    m_keys.assign(rows, rows ? total / rows + 1 : 0);
    size_t row = 0;
    for (size_t part = 0; part < parts; ++part) {
        uint32_t start = 0;
        for (const uint32_t end : ends[part]) {
            const std::string_view rest(rests[part].data() + start, end - start);
            if (!rest.empty())
                m_keys.set(row, [rest](std::string& out) { out += rest; });
            start = end;
            ++row;
        }
        rests[part] = {}; // given back as soon as it is copied
    }
}

void PolishSortKeys::set(size_t row, std::string_view utf8)
{
    while (m_keys.size() <= row) {
        m_keys.insert(m_keys.size());
        m_prefix.push_back(0);
    }
    Maker maker{collator(), {}, {}};
    const std::string_view key = maker.make(utf8);
    m_keys.set(row, [key](std::string& out) {
        if (key.size() > 8)
            out += key.substr(8);
    });
    m_prefix[row] = prefixOf(key);
}

// Later rows move down by one; a row that has no key is ignored.
void PolishSortKeys::erase(size_t row)
{
    if (row >= m_prefix.size())
        return;
    m_keys.erase(row);
    m_prefix.erase(m_prefix.begin() + static_cast<std::ptrdiff_t>(row));
}

void PolishSortKeys::insert(size_t row)
{
    if (row > m_prefix.size())
        return;
    m_keys.insert(row);
    m_prefix.insert(m_prefix.begin() + static_cast<std::ptrdiff_t>(row), 0);
}

void PolishSortKeys::clear()
{
    m_keys.clear();
    m_prefix.clear();
    m_prefix.shrink_to_fit();
}

int PolishSortKeys::compareRest(size_t a, size_t b) const
{
    // The first eight bytes are equal: the rest as bytes, as ICU's keys compare (a shorter key first).
    return m_keys.at(a).compare(m_keys.at(b));
}
