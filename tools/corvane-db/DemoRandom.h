#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace corvane {

// The demo's source of chance: std::mt19937 from a fixed seed, whose sequence
// the C++ standard fixes, reduced by plain arithmetic (the standard library's
// distributions differ between implementations), so every build makes the
// same demo.
class DemoRandom {
public:
    explicit DemoRandom(std::uint32_t seed)
        : engine_(seed)
    {
    }

    // 0 .. n-1
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(engine_() % n); }
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1))); }
    // A fraction in [0, 1) with a millionth's resolution.
    double fraction() { return below(1'000'000) / 1'000'000.0; }
    bool percent(int chance) { return static_cast<int>(below(100)) < chance; }

    template <typename T> const T& pick(const std::vector<T>& from)
    {
        return from[below(static_cast<std::uint32_t>(from.size()))];
    }

private:
    std::mt19937 engine_;
};

} // namespace corvane
