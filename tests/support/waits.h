// The tests' one way of waiting for something outside them: ask, as a
// person glancing at the screen would, until it holds or the time is up.
// Every wait of the support code and the tests has such a bound.
#pragma once

#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

// Asks `ready` every 20 ms until it holds or `timeout` has passed; whether
// it held.
template <typename Ready>
bool poll_until(Ready ready, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!ready()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
