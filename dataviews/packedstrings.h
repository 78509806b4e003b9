#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A short byte string for each row, all in one buffer: a row's new string goes at the buffer's end, and the
// buffer is packed again, in the rows' order, once more of it is stale than live. Rows come and go in the middle.
class PackedStrings
{
public:
    void assign(size_t rows, size_t bytesPerRow = 0)
    {
        m_bytes.clear();
        m_bytes.reserve(rows * bytesPerRow);
        m_places.assign(rows, {0, 0});
        m_stale = 0;
    }
    void clear() // and give the memory back
    {
        m_bytes = {};
        m_places = {};
        m_stale = 0;
    }
    size_t size() const { return m_places.size(); }
    size_t storageBytes() const
    {
        return m_bytes.capacity() + m_places.capacity() * sizeof(std::pair<uint32_t, uint32_t>);
    }
    std::string_view at(size_t row) const
    {
        const auto& [offset, length] = m_places[row];
        return {m_bytes.data() + offset, length};
    }
    // The row's string becomes what `write` appends to the buffer it is given.
    template <typename Write> void set(size_t row, Write&& write)
    {
        m_stale += m_places[row].second;
        const size_t start = m_bytes.size();
        write(m_bytes);
        m_places[row] = {static_cast<uint32_t>(start), static_cast<uint32_t>(m_bytes.size() - start)};
        if (m_stale > (1u << 16) && m_stale > m_bytes.size() / 2)
            pack();
    }
    // Every row's string at once, from shares of the rows in their order: each share's strings end to end in
    // `bytes`, and where each of its rows' ends in `ends`. The shares are emptied as they are taken.
    void assignShares(std::vector<std::string>& bytes, const std::vector<std::vector<uint32_t>>& ends)
    {
        size_t total = 0, rows = 0;
        for (size_t part = 0; part < bytes.size(); ++part) {
            total += bytes[part].size();
            rows += ends[part].size();
        }
        m_bytes = bytes.empty() ? std::string() : std::move(bytes.front());
        m_bytes.reserve(total);
        m_places.clear();
        m_places.reserve(rows);
        m_stale = 0;
        uint32_t base = 0;
        for (size_t part = 0; part < bytes.size(); ++part) {
            if (part > 0) {
                m_bytes += bytes[part];
                bytes[part] = {};
            }
            uint32_t start = 0;
            for (const uint32_t end : ends[part]) {
                m_places.emplace_back(base + start, end - start);
                start = end;
            }
            base = static_cast<uint32_t>(m_bytes.size());
        }
        if (m_bytes.capacity() > m_bytes.size() + m_bytes.size() / 4 + 4096)
            m_bytes.shrink_to_fit(); // what a share reserved and did not fill
    }
    void insert(size_t row) { m_places.insert(m_places.begin() + static_cast<std::ptrdiff_t>(row), {0, 0}); }
    void erase(size_t row)
    {
        m_stale += m_places[row].second;
        m_places.erase(m_places.begin() + static_cast<std::ptrdiff_t>(row));
    }

private:
    void pack()
    {
        std::string packed;
        packed.reserve(m_bytes.size() - m_stale);
        for (auto& [offset, length] : m_places) {
            const auto moved = static_cast<uint32_t>(packed.size());
            packed.append(m_bytes, offset, length);
            offset = moved;
        }
        m_bytes = std::move(packed);
        m_stale = 0;
    }

    std::string m_bytes;
    std::vector<std::pair<uint32_t, uint32_t>> m_places; // offset and length in m_bytes
    size_t m_stale = 0;                                  // bytes no row points at
};
