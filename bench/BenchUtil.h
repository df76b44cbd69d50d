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

// The module against the engine's own API, in turns that alternate which side goes first, so that
// neither always finds the caches the other warmed. Each side runs once a turn and returns its
// time in ms; progress hears each turn. Returns the module's time over the engine's, a turn each.
template <class Ours, class Theirs, class Progress>
std::vector<double> pairedRatios(int turns, const std::string& what, Ours&& ours, Theirs&& theirs,
                                 Progress&& progress) {
    std::vector<double> ratios;
    for (int turn = 0; turn < turns; ++turn) {
        double mine = 0, hand = 0;
        if (turn % 2) {
            hand = theirs();
            mine = ours();
        } else {
            mine = ours();
            hand = theirs();
        }
        ratios.push_back(mine / hand);
        progress(what + ": data set " + std::to_string(mine) + " ms, by hand " + std::to_string(hand) +
                 " ms");
    }
    return ratios;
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
