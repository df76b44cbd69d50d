#pragma once
// What every timing program here shares: the clock, the median, the --rows option.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

template <class F> double timeMs(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "--rows N" (default 100,000, at least minimum); anything else is refused. Thrown rather than
// exiting, so temporary folders are removed on the way out.
inline int parseRows(int argc, char** argv, int minimum = 1000) {
    int rows = 100000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else
            throw std::runtime_error(std::string("unknown argument ") + argv[i]);
    }
    if (rows < minimum) throw std::runtime_error("--rows must be at least " + std::to_string(minimum));
    return rows;
}

} // namespace bench
