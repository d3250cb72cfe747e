#pragma once
// Percentiles of timing samples, by nearest rank: the smallest sample that
// at least a fraction p of them do not exceed.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

template <typename T>
double Percentile(std::vector<T> samples, double p)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(samples.size())));
    return static_cast<double>(samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1]);
}

} // namespace bench
