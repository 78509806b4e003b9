// The result reader on cells as a server sends them in its DataRow messages: each a length (-1: NULL) and that
// many bytes, the fields of a row in turn, rows until the bytes end. The first byte picks the fields and the
// form (text or binary). Each cell is a heap block of exactly its bytes, so that reading past one is caught.
#include "dberror.h"
#include "pgshapes.h"

#include <cstring>

namespace
{

class Cells final : public PgRows::Cells
{
public:
    Cells(bool binary, size_t fields) : m_binary(binary), m_fields(fields) {}
    int rows() const override { return static_cast<int>(m_cells.size() / m_fields); }
    bool binary() const override { return m_binary; }
    std::optional<std::string_view> value(int row, int field) const override
    {
        const auto& cell = m_cells[static_cast<size_t>(row) * m_fields + static_cast<size_t>(field)];
        if (!cell)
            return std::nullopt;
        return std::string_view(cell->data(), cell->size());
    }

    bool m_binary;
    size_t m_fields;
    std::vector<std::unique_ptr<std::vector<char>>> m_cells;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<PgRows::Field>& shape = pgShape(data[0] & 0x7f);
    auto cells = std::make_unique<Cells>((data[0] & 0x80) != 0, shape.size());
    size_t pos = 1;
    for (;;) {
        std::vector<std::unique_ptr<std::vector<char>>> row;
        for (size_t f = 0; f < shape.size(); ++f) {
            if (size - pos < 4)
                break;
            int32_t length;
            std::memcpy(&length, data + pos, 4);
            pos += 4;
            if (length < 0) {
                row.push_back(nullptr);
                continue;
            }
            const size_t n = std::min(static_cast<size_t>(length), size - pos);
            row.push_back(std::make_unique<std::vector<char>>(data + pos, data + pos + n));
            pos += n;
        }
        if (row.size() < shape.size())
            break;
        for (auto& cell : row)
            cells->m_cells.push_back(std::move(cell));
    }
    std::unique_ptr<PgRows::Reader> reader;
    try {
        reader = PgRows::readResult(shape, std::move(cells), (data[0] & 0x40) != 0);
    } catch (const DbError&) {
        return 0;
    }
    readAll(*reader);
    return 0;
}
