// GoogleTest's Notification on a Win32 event, for the cross build's
// threading port (gtest-port.h beside it).
#include <windows.h>

#include "gtest/internal/custom/gtest-port.h"

namespace testing {
namespace internal {

// A manual-reset event: once notified, every waiting thread goes on.
Notification::Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
Notification::~Notification() { CloseHandle(event_); }
void Notification::Notify() { SetEvent(event_); }
void Notification::WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

}  // namespace internal
}  // namespace testing
