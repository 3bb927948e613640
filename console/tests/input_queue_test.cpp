/*
 * Checks the queue that holds typed keys until the console may act on them, with a Break and an
 * owed scan code kept apart from those keys. Each test fills a fresh queue, then takes from it and
 * compares what comes out. The flag given to Take holds back ordinary keys but not a Break, so the
 * tests cover both of its values. Clear has to empty all three: keys, Break and owed scan code.
 */
#include "input_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace console {
namespace {

constexpr Key C(char c) { return Key::Char(static_cast<std::uint8_t>(c)); }

// What Take gives, call after call, until it gives nothing.
std::vector<Key> TakeAll(InputQueue& queue, bool keys_act = true) {
  // Stops at the first empty answer, so with keys_act false any keys still waiting are left in the
  // queue and do not show in the result.
  std::vector<Key> taken;
  while (std::optional<Key> key = queue.Take(keys_act)) taken.push_back(*key);
  return taken;
}

TEST(InputQueue, WhatComesOutAndInWhichOrder) {
  struct Case {
    const char* label;
    std::function<void(InputQueue&)> fill;
    bool keys_act;
    std::vector<Key> taken;
  };
  const Case cases[] = {
      {"nothing typed", [](InputQueue&) {}, true, {}},
      {"oldest first",
       [](InputQueue& q) {
         q.Push(C('a'));
         q.Push(Key::Extended(72));
         q.Push(C('b'));
       },
       true,
       {C('a'), Key::Extended(72), C('b')}},
      {"a Break comes before the keys typed ahead of it",
       [](InputQueue& q) {
         q.Push(C('a'));
         q.Push(Key::Break());
       },
       true,
       {Key::Break(), C('a')}},
      {"two Breaks before a take are one",
       [](InputQueue& q) {
         q.Push(Key::Break());
         q.Push(Key::Break());
       },
       true,
       {Key::Break()}},
      {"keys that may not act wait; a Break still comes",
       [](InputQueue& q) {
         q.Push(C('a'));
         q.Push(Key::Break());
       },
       false,
       {Key::Break()}},
      {"emptied: keys and Break forgotten",
       [](InputQueue& q) {
         q.Push(C('a'));
         q.Push(Key::Break());
         q.Clear();
         q.Push(C('b'));
       },
       true,
       {C('b')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    InputQueue queue;
    c.fill(queue);
    EXPECT_EQ(TakeAll(queue, c.keys_act), c.taken);
  }
}

TEST(InputQueue, KeysThatWaitComeOnceTheyMayAct) {
  InputQueue queue;
  queue.Push(C('a'));
  // The refused take must leave the key in place, since the next line expects that same key.
  EXPECT_EQ(queue.Take(false), std::nullopt);
  EXPECT_EQ(queue.Take(true), C('a'));
}

TEST(InputQueue, BreakIsNotedUntilTaken) {
  InputQueue queue;
  EXPECT_FALSE(queue.break_noted());
  queue.Push(Key::Break());
  EXPECT_TRUE(queue.break_noted());
  EXPECT_EQ(queue.Take(false), Key::Break());
  EXPECT_FALSE(queue.break_noted());
}

TEST(InputQueue, KeysPastTheBoundAreDroppedNewestFirst) {
  InputQueue queue;
  // Fills the queue exactly to its bound, so that 'b' is the first key without room.
  for (std::size_t i = 0; i < InputQueue::kTypeAheadKeys; ++i) queue.Push(C('a'));
  queue.Push(C('b'));  // one too many
  queue.Push(Key::Break());
  const std::vector<Key> taken = TakeAll(queue);
  ASSERT_EQ(taken.size(), InputQueue::kTypeAheadKeys + 1) << "a Break is not held by the bound";
  EXPECT_EQ(taken.front(), Key::Break());
  EXPECT_EQ(taken.back(), C('a')) << "the key past the bound was dropped";
}

TEST(InputQueue, AnOwedScanCodeIsTakenOnceAndForgottenWhenEmptied) {
  InputQueue queue;
  EXPECT_EQ(queue.TakeOwedScan(), std::nullopt);
  queue.OweScan(72);
  EXPECT_EQ(queue.TakeOwedScan(), 72);
  EXPECT_EQ(queue.TakeOwedScan(), std::nullopt);
  // This code is left untaken on purpose: the empty answer below can then only come from Clear.
  queue.OweScan(80);
  queue.Clear();
  EXPECT_EQ(queue.TakeOwedScan(), std::nullopt);
}

}  // namespace
}  // namespace console
