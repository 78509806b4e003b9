#pragma once

#include <cstdint>
#include <string_view>

// A value as the filter evaluator sees it. Text is UTF-8 and borrowed: it points into the dataset's storage
// or into a scratch buffer of the expression node that produced it.
struct Value {
    enum class Kind : uint8_t { Null, Bool, Int, Real, Text };
    Kind kind = Kind::Null;
    bool b = false;
    int64_t i = 0;
    double d = 0;
    std::string_view s;

    static Value null() { return {}; }
    static Value boolean(bool v)
    {
        Value r;
        r.kind = Kind::Bool;
        r.b = v;
        return r;
    }
    static Value integer(int64_t v)
    {
        Value r;
        r.kind = Kind::Int;
        r.i = v;
        return r;
    }
    static Value real(double v)
    {
        Value r;
        r.kind = Kind::Real;
        r.d = v;
        return r;
    }
    static Value text(std::string_view v)
    {
        Value r;
        r.kind = Kind::Text;
        r.s = v;
        return r;
    }
};
