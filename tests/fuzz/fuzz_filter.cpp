// Filter expressions: parse, bind to three columns and evaluate over a few rows of every kind of value.
#include "dberror.h"
#include "filterexpression.h"

#include <string>

namespace
{
// The kind shifts which value each column holds, so one class covers every mix needed: Row(3)
// gives empty text in column 0, null in column 1 and the long text in column 2.
class Row final : public RowValues
{
public:
    explicit Row(int kind) : m_kind(kind) {}
    Value column(int index) const override
    {
        switch ((m_kind + index) % 5) {
        case 0:
            // The byte C3 opens a two-byte UTF-8 sequence that 41 does not continue, so this text
            // is deliberately malformed.
            return Value::text("Łódź \xC3\x41 nan");
        case 1:
            // This is 2^53 + 1, the first positive integer a double cannot hold exactly.
            return Value::integer(9007199254740993);
        case 2:
            return Value::real(2.5);
        case 3:
            return Value::text("");
        default:
            return Value::null();
        }
    }

private:
    int m_kind;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        FilterExpression e = FilterExpression::parse(text);
        e.bind([](const QString& name) {
            return name.compare(QLatin1String("c0"), Qt::CaseInsensitive) == 0   ? 0
                   : name.compare(QLatin1String("c1"), Qt::CaseInsensitive) == 0 ? 1
                   : name.compare(QLatin1String("c2"), Qt::CaseInsensitive) == 0 ? 2
                                                                                 : -1;
        });
        // Five kinds take each column through all five values once.
        for (int kind = 0; kind < 5; ++kind)
            e.matches(Row(kind));
    } catch (const DbError&) {
    }
    return 0;
}
