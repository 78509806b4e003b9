#pragma once

#include "value.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// Reads column values of one row for the evaluator.
class RowValues
{
public:
    virtual ~RowValues() = default;
    virtual Value column(int index) const = 0;
    // The column's text folded to lower (or upper) case, when the reader keeps it ready; empty otherwise.
    virtual std::optional<std::string_view> foldedColumn(int, bool) const { return std::nullopt; }
};

// A filter expression in the dataset filter language: comparisons (= <> < <= > >=), LIKE with % and _,
// LOWER and UPPER (Unicode), AND, OR, NOT, parentheses, 'text' with doubled quotes, numbers, NULL.
// Parsed once; evaluated per row in memory. A malformed expression raises DbError naming where it broke.
class FilterExpression
{
public:
    FilterExpression();
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    static FilterExpression parse(const QString& text);

    // Resolves column names to indices; an unknown name raises DbError.
    void bind(const std::function<int(const QString& name)>& columnIndex);

    // True when the row passes; NULL (unknown) counts as not passing.
    bool matches(const RowValues& row) const;

    const QString& text() const;

    // An expression that is nothing but LOWER(column) LIKE '%text%' (or UPPER), a category click: the reader
    // may search its folded column in one pass instead of evaluating row by row.
    struct FoldedSubstring {
        int column;
        bool lower;
        std::string_view needle;
    };
    std::optional<FoldedSubstring> foldedSubstring() const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
    QString m_text;
};
