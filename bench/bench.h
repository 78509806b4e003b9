#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

// Median of several runs, in milliseconds.
inline double medianMs(const std::function<void()>& work, int runs = 5)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Medians of two pieces of work run in alternation, so both see the same machine.
inline std::pair<double, double> sideBySide(const std::function<void()>& ours, const std::function<void()>& baseline,
                                            int runs = 7)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(medianMs(ours, 1));
        b.push_back(medianMs(baseline, 1));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// How a figure stands against its target, as every line with a target says it.
inline QString verdict(bool met)
{
    return met ? QStringLiteral(" met") : QStringLiteral(" MISSED");
}

inline void printRatio(QTextStream& out, const QString& what, double ours, double baseline, double target)
{
    const double ratio = ours / baseline;
    out << QStringLiteral("%1: %2 ms vs %3 ms → ratio %4 (target ≤ %5)%6\n")
               .arg(what)
               .arg(ours, 0, 'f', 2)
               .arg(baseline, 0, 'f', 2)
               .arg(ratio, 0, 'f', 2)
               .arg(target > 0 ? QString::number(target) : QStringLiteral("—"))
               .arg(target <= 0 ? QString() : verdict(ratio <= target));
    out.flush();
}

// Resident set size of this process.
size_t residentBytes();

// A size field of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes.
size_t statusField(const char* field);

// Runs work and returns how far the peak resident size rose above the resident size before it, in MiB.
// The kernel's peak is reset first, so earlier work in this process does not hide or inflate the figure.
double peakGrowthMiB(const std::function<void()>& work);

// A copy of the program, with its browser plugin, in an installation folder of its own; returns its path.
QString installProgram(const QString& folder);
