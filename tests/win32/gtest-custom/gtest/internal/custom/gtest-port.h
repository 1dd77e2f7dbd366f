// GoogleTest for the cross build, whose C++ library (mingw-w64's win32
// thread model) has no std::mutex or std::condition_variable: GoogleTest's
// Notification, built on them, is replaced by one on a Win32 event.
// GoogleTest includes this header from its own gtest-port.h.
#ifndef BOXBENCH_GTEST_CUSTOM_PORT_H
#define BOXBENCH_GTEST_CUSTOM_PORT_H

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification();
    ~Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify();
    void WaitForNotification();

private:
    void* event_;
};

}  // namespace internal
}  // namespace testing

#endif
