#include "polishsortkeys.h"

#include "error.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <unicode/ucol.h>

namespace
{

UCollator* openPolish()
{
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

uint64_t prefixOf(const char* key, size_t length)
{
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < length ? static_cast<unsigned char>(key[i]) : 0);
    return prefix;
}

} // namespace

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

void PolishSortKeys::make(UCollator* collator, QStringView text, std::string& out)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    out.resize(std::max<size_t>(out.capacity(), 64));
    int32_t needed = ucol_getSortKey(collator, chars, length, reinterpret_cast<uint8_t*>(out.data()),
                                     static_cast<int32_t>(out.size()));
    if (needed > static_cast<int32_t>(out.size())) {
        out.resize(static_cast<size_t>(needed));
        needed = ucol_getSortKey(collator, chars, length, reinterpret_cast<uint8_t*>(out.data()), needed);
    }
    out.resize(static_cast<size_t>(std::max(needed, 0)));
}

void PolishSortKeys::assign(const std::vector<QString>& texts)
{
    const size_t rows = texts.size();
    // A share of the rows for each core, each with a collator of its own: ICU's are not used by two threads.
    const size_t wanted = rows < 20000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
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
    std::vector<std::string> bytes(parts);
    std::vector<std::vector<uint32_t>> ends(parts);
    const auto work = [&](size_t part) {
        std::string key;
        const size_t from = rows * part / parts, to = rows * (part + 1) / parts;
        bytes[part].reserve((to - from) * 24);
        ends[part].reserve(to - from);
        for (size_t r = from; r < to; ++r) {
            make(collators[part], texts[r], key);
            bytes[part] += key;
            ends[part].push_back(static_cast<uint32_t>(bytes[part].size()));
        }
    };
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(work, part);
        } catch (const std::system_error&) {
            work(part); // no thread to be had: this one does it
        }
    }
    work(0);
    for (std::thread& t : helpers)
        t.join();
    for (size_t part = 1; part < parts; ++part)
        ucol_close(collators[part]);

    m_keys.assign(rows, 24);
    m_prefix.assign(rows, 0);
    size_t row = 0;
    for (size_t part = 0; part < parts; ++part) {
        uint32_t start = 0;
        for (const uint32_t end : ends[part]) {
            const std::string_view key(bytes[part].data() + start, end - start);
            m_keys.set(row, [key](std::string& out) { out += key; });
            m_prefix[row] = prefixOf(key.data(), key.size());
            start = end;
            ++row;
        }
    }
}

void PolishSortKeys::set(size_t row, QStringView text)
{
    while (m_keys.size() <= row) {
        m_keys.insert(m_keys.size());
        m_prefix.push_back(0);
    }
    std::string key;
    make(collator(), text, key);
    m_keys.set(row, [&key](std::string& out) { out += key; });
    m_prefix[row] = prefixOf(key.data(), key.size());
}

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
}

int PolishSortKeys::compareRest(size_t a, size_t b) const
{
    return m_keys.at(a).compare(m_keys.at(b)); // as bytes: ICU's keys compare so
}
