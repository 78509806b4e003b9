#pragma once

#include "backend.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows a PostgreSQL server sends, decoded from their bytes alone (no client library, so that they can be
// checked and fuzzed apart from a connection). Every length is checked against its type and the message before
// the first row is given: a malformed reply raises DbError and nothing of it reaches the caller's storage.
namespace PgRows
{

// A field of the reply as its description names it: the key, the version (`xmin`), then the table's columns,
// among which the key again (skipped).
struct Field {
    std::string name;
    uint32_t type = 0; // the server's type identifier
};

// The cells of a query's result, as the client library holds them.
class Cells
{
public:
    virtual ~Cells() = default;
    virtual int rows() const = 0;
    virtual bool binary() const = 0;
    // Nothing for NULL.
    virtual std::optional<std::string_view> value(int row, int field) const = 0;
};

class Reader : public TableReader
{
public:
    int64_t rows() const { return static_cast<int64_t>(m_order.size()); }
    // The bytes of the text columns, for reserving storage.
    int64_t textBytes() const { return m_textBytes; }

protected:
    explicit Reader(const std::vector<Field>& fields);
    void order(bool ordered);
    static size_t slot(RowStorage& into, std::optional<size_t> at, size_t c);
    bool countsAsText(size_t c, bool binary) const;
    [[noreturn]] void refuse(int field) const;
    void requireBinaryColumns() const;

    std::vector<Field> m_shape;
    std::vector<int> m_fields; // the reply's field of each column
    std::vector<uint32_t> m_types;
    std::vector<std::pair<int64_t, int64_t>> m_order; // key, the row's place in the reply
    size_t m_next = 0;
    int64_t m_textBytes = 0;
};

// The rows of a result in text or binary form, in key order when asked.
std::unique_ptr<Reader> readResult(const std::vector<Field>& fields, std::unique_ptr<Cells> cells, bool ordered);

// The rows of a binary COPY (its header, the tuples and the trailer, as the server streams them), in key order.
std::unique_ptr<Reader> readCopy(const std::vector<Field>& fields, std::string data);

// Whether the binary form of a type is one the readers decode (else the table is asked for in text).
bool readableInBinary(uint32_t type);

} // namespace PgRows
