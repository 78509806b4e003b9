#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Work cut into parts, each on a thread of its own and the first on the calling one; a part no thread can be had for
// is done by the caller too. Returns once every part is done.
template <typename Work> void inParts(size_t parts, const Work& work)
{
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back([&work, part] { work(part); });
        } catch (const std::system_error&) {
            work(part);
        }
    }
    work(0);
    for (std::thread& t : helpers)
        t.join();
}

// How many parts for `rows` rows: one below `least`, else one a core, at most four.
inline size_t partsFor(size_t rows, size_t least)
{
    return rows < least ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
}
