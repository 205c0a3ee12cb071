#pragma once
// The timing figures every bench prints.
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

// Milliseconds since the timer started.
inline double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The middle value of the runs (0 without runs).
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
