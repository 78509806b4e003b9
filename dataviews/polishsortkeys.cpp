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

PolishSortKeys::PolishSortKeys() : m_collator(openPolish()) {}

PolishSortKeys::~PolishSortKeys()
{
    ucol_close(m_collator);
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

void PolishSortKeys::store(size_t row, const std::string& key)
{
    m_stale += m_place[row].second;
    m_place[row] = {static_cast<uint32_t>(m_bytes.size()), static_cast<uint32_t>(key.size())};
    m_bytes += key;
    m_prefix[row] = prefixOf(key.data(), key.size());
}

void PolishSortKeys::assign(const std::vector<QString>& texts)
{
    const size_t rows = texts.size();
    // A share of the rows for each core, each with a collator of its own: ICU's are not used by two threads.
    const size_t wanted = rows < 20000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<UCollator*> collators{m_collator};
    while (collators.size() < wanted) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* copy = ucol_clone(m_collator, &status);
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

    m_bytes.clear();
    m_place.assign(rows, {0, 0});
    m_prefix.assign(rows, 0);
    m_stale = 0;
    size_t row = 0;
    for (size_t part = 0; part < parts; ++part) {
        const auto base = static_cast<uint32_t>(m_bytes.size());
        m_bytes += bytes[part];
        uint32_t start = 0;
        for (const uint32_t end : ends[part]) {
            m_place[row] = {base + start, end - start};
            m_prefix[row] = prefixOf(m_bytes.data() + base + start, end - start);
            start = end;
            ++row;
        }
    }
}

void PolishSortKeys::set(size_t row, QStringView text)
{
    if (row >= m_prefix.size()) {
        m_place.resize(row + 1, {0, 0});
        m_prefix.resize(row + 1, 0);
    }
    std::string key;
    make(m_collator, text, key);
    store(row, key);
    if (m_stale > (1u << 16) && m_stale > m_bytes.size() / 2) {
        std::string packed;
        packed.reserve(m_bytes.size() - m_stale);
        for (auto& [offset, length] : m_place) {
            const auto moved = static_cast<uint32_t>(packed.size());
            packed.append(m_bytes, offset, length);
            offset = moved;
        }
        m_bytes = std::move(packed);
        m_stale = 0;
    }
}

void PolishSortKeys::erase(size_t row)
{
    if (row >= m_prefix.size())
        return;
    m_stale += m_place[row].second;
    m_place.erase(m_place.begin() + static_cast<std::ptrdiff_t>(row));
    m_prefix.erase(m_prefix.begin() + static_cast<std::ptrdiff_t>(row));
}

void PolishSortKeys::clear()
{
    m_bytes.clear();
    m_place.clear();
    m_prefix.clear();
    m_stale = 0;
}

int PolishSortKeys::compareRest(size_t a, size_t b) const
{
    const auto& [ao, al] = m_place[a];
    const auto& [bo, bl] = m_place[b];
    const int c = std::memcmp(m_bytes.data() + ao, m_bytes.data() + bo, std::min(al, bl));
    return c != 0 ? c : al < bl ? -1 : al > bl ? 1 : 0;
}
