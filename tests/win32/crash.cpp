// Crashes at once with a write to an address no program may touch, as a
// faulty Windows program would.
#include <cstdint>

volatile std::uintptr_t forbidden_address = 16;

int main() {
    *reinterpret_cast<volatile int*>(forbidden_address) = 1;
    return 0;
}
