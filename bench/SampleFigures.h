#pragma once
// Percentiles of timed samples and the short number form of the "figure" lines.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values.empty() ? 0 : values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

inline std::string Format(double value)
{
    char text[32];
    std::snprintf(text, sizeof text,
                  std::fabs(value) >= 100  ? "%.0f"
                  : std::fabs(value) >= 10 ? "%.1f"
                                           : "%.2f",
                  value);
    return text;
}

} // namespace bench
