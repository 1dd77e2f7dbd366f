// The layer's own event queue: events come out in the order they went in,
// a full queue drops what comes next and keeps what it holds, and an
// emptied queue takes events again across the ring's end.
#include <gtest/gtest.h>

#include <vector>

#include "platform/shared/event_queue.h"

namespace {

// Every event still stored, oldest first; the queue is empty afterwards.
std::vector<int> drain() {
    std::vector<int> taken;
    for (int event; take_queued_event(event);) taken.push_back(event);
    return taken;
}

}  // namespace

TEST(EventQueue, GivesEventsInTheOrderTheyCame) {
    drain();
    int event = -1;
    EXPECT_FALSE(take_queued_event(event));
    EXPECT_EQ(event, -1) << "an empty queue left the event alone";
    for (int e : {1, 2, 3}) queue_event(e);
    EXPECT_EQ(drain(), (std::vector<int>{1, 2, 3}));
}

TEST(EventQueue, WhenFullDropsTheNewestAndKeepsTheRest) {
    drain();
    std::vector<int> stored;
    for (int e = 100; e < 100 + 40; ++e) {  // well past any room it has
        queue_event(e);
    }
    stored = drain();
    ASSERT_FALSE(stored.empty());
    ASSERT_LT(stored.size(), 40u) << "the queue is meant to be bounded";
    for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i], 100 + static_cast<int>(i));
    // Full once more, then emptied one at a time while new ones come: the
    // ring wraps round and the order still holds.
    const std::size_t room = stored.size();
    for (std::size_t i = 0; i < room; ++i) queue_event(1);
    int event = 0;
    std::vector<int> order;
    for (int round = 0; round < 3 * static_cast<int>(room); ++round) {
        ASSERT_TRUE(take_queued_event(event));
        order.push_back(event);
        queue_event(2 + round);
    }
    const std::vector<int> rest = drain();
    EXPECT_EQ(rest.size(), room) << "room freed by a take is room for one more";
    order.insert(order.end(), rest.begin(), rest.end());
    std::vector<int> expected(room, 1);
    for (int round = 0; round < 3 * static_cast<int>(room); ++round) expected.push_back(2 + round);
    EXPECT_EQ(order, expected);
}
