/*
 * Checks a double-ended list of cards through its calls and through the links themselves. Small
 * integers travel as the data pointers, so the tests need no storage of their own and can compare
 * contents as plain vectors. Walks follow the links in both directions until they meet the shared
 * end card, which shows a break in either chain. The parameterised fixture runs the same checks on
 * cards from the heap and on pooled cards, and a random run compares the deck with std::deque.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "ydeck.h"
#include "ymalloc.h"

namespace {

// Stores an integer in the pointer itself. Tests use values from 1 up, because 0 would look the
// same as the null that an empty deck returns.
void *word(intptr_t v) { return (void *)v; }
intptr_t value(void *p) { return (intptr_t)p; }

std::vector<intptr_t> top_to_bottom(YDECK *deck) {
  std::vector<intptr_t> out;
  // The end of a walk is the sentinel card, not null, so a loop testing for null would never stop.
  for (YCARD *c = deck->top; c != Ydeck_sentinel(); c = c->down) out.push_back(value(c->data));
  return out;
}

std::vector<intptr_t> bottom_to_top(YDECK *deck) {
  std::vector<intptr_t> out;
  for (YCARD *c = deck->bottom; c != Ydeck_sentinel(); c = c->up) out.push_back(value(c->data));
  return out;
}

// Every test runs with the heap's cards and with pooled cards.
class Deck : public testing::TestWithParam<bool> {
 protected:
  // Pools are switched on before a test creates its first deck and off only after it has freed its
  // decks, so a deck lives entirely under one kind of card.
  void SetUp() override {
    if (GetParam()) Ymalloc_blk_enable(1);
  }
  void TearDown() override {
    if (GetParam()) Ymalloc_blk_disable();
  }
};

INSTANTIATE_TEST_SUITE_P(Cards, Deck, testing::Values(false, true),
                         [](const auto &info) { return info.param ? "pooled" : "heap"; });

// Pairs each way of adding with each way of taking. Push and pop work at the top, enqueue and
// dequeue at the bottom, so using the same end twice gives a stack and using opposite ends gives a
// queue.
TEST_P(Deck, StackAndQueueOrders) {
  struct Case {
    const char *name;
    void (*add)(YDECK *, void *);
    void *(*take)(YDECK *);
    std::vector<intptr_t> expect;
  } cases[] = {
      {"push/pop is last in first out", Ydeck_push, Ydeck_pop, {3, 2, 1}},
      {"enqueue/pop is first in first out", Ydeck_enqueue, Ydeck_pop, {1, 2, 3}},
      {"push/dequeue is first in first out", Ydeck_push, Ydeck_dequeue, {1, 2, 3}},
      {"enqueue/dequeue is last in first out", Ydeck_enqueue, Ydeck_dequeue, {3, 2, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    YDECK *deck = Ydeck_init();
    for (intptr_t v = 1; v <= 3; ++v) c.add(deck, word(v));
    EXPECT_EQ(Ydeck_size(deck), 3);
    EXPECT_EQ(deck->size, 3) << "the first word is the card count";
    std::vector<intptr_t> got;
    for (int i = 0; i < 3; ++i) got.push_back(value(c.take(deck)));
    EXPECT_EQ(got, c.expect);
    // Taking from an empty deck returns null and must leave the size at 0 and both ends on the
    // sentinel.
    EXPECT_EQ(c.take(deck), nullptr) << "a fourth take from an empty deck";
    EXPECT_EQ(Ydeck_size(deck), 0);
    EXPECT_EQ(deck->top, Ydeck_sentinel());
    EXPECT_EQ(deck->bottom, Ydeck_sentinel());
    EXPECT_EQ(Ydeck_verify(deck), 1);
    Ydeck_free(deck, nullptr);
  }
}

TEST_P(Deck, WalksEndAtTheSharedSentinel) {
  YDECK *empty = Ydeck_init();
  EXPECT_EQ(empty->top, Ydeck_sentinel()) << "walking an empty deck meets the sentinel at once";
  EXPECT_EQ(empty->current, Ydeck_sentinel());

  YDECK *deck = Ydeck_init();
  Ydeck_enqueue(deck, word(2));
  // A push between the two enqueues puts 1 above 2, so the expected order depends on both ends
  // being linked correctly.
  Ydeck_push(deck, word(1));
  Ydeck_enqueue(deck, word(3));
  EXPECT_EQ(top_to_bottom(deck), (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_EQ(bottom_to_top(deck), (std::vector<intptr_t>{3, 2, 1}));
  EXPECT_EQ(deck->top->up, Ydeck_sentinel());
  EXPECT_EQ(deck->bottom->down, Ydeck_sentinel());
  // Every deck shares the same end card, and no deck writes to it.
  EXPECT_EQ(Ydeck_sentinel()->data, nullptr);
  // The sentinel points to itself both ways, so stepping past the end of a deck stays on the
  // sentinel.
  EXPECT_EQ(Ydeck_sentinel()->down, Ydeck_sentinel());
  EXPECT_EQ(Ydeck_sentinel()->up, Ydeck_sentinel());

  // The deck holds 1, 2, 3. Taking 1 from the top and 3 from the bottom leaves 2 as the only card,
  // and the cursor must rest on it both times.
  EXPECT_EQ(value(Ydeck_pop(deck)), 1);
  EXPECT_EQ(value(deck->current->data), 2) << "pop leaves the cursor on the new top";
  EXPECT_EQ(value(Ydeck_dequeue(deck)), 3);
  EXPECT_EQ(value(deck->current->data), 2) << "dequeue leaves the cursor on the new bottom";
  Ydeck_free(empty);
  Ydeck_free(deck);
}

TEST_P(Deck, ReverseSwapsTheEnds) {
  YDECK *deck = Ydeck_init();
  for (intptr_t v = 1; v <= 4; ++v) Ydeck_enqueue(deck, word(v));
  YCARD *top = Ydeck_reverse(deck);
  EXPECT_EQ(top, deck->top);
  EXPECT_EQ(top_to_bottom(deck), (std::vector<intptr_t>{4, 3, 2, 1}));
  EXPECT_EQ(bottom_to_top(deck), (std::vector<intptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(Ydeck_verify(deck), 1);
  // Taking and pushing after the reversal shows that the deck still works from its new top, not
  // just that the walks look right.
  EXPECT_EQ(value(Ydeck_pop(deck)), 4) << "pop gives what dequeue gave before";
  Ydeck_push(deck, word(9));
  EXPECT_EQ(top_to_bottom(deck), (std::vector<intptr_t>{9, 3, 2, 1}));
  YDECK *empty = Ydeck_init();
  // An empty deck has no top card, so the returned top is the sentinel.
  EXPECT_EQ(Ydeck_reverse(empty), Ydeck_sentinel());
  Ydeck_free(empty);
  Ydeck_free(deck);
}

// The callback receives only the data pointer, so the order of the calls is recorded in a global,
// which has to be cleared before each use.
std::vector<intptr_t> freedG;
void note_free(void *data) { freedG.push_back(value(data)); }

TEST_P(Deck, EmptyCallsTheFunctionTopToBottomAndStaysUsable) {
  YDECK *deck = Ydeck_init();
  for (intptr_t v = 1; v <= 50; ++v) Ydeck_enqueue(deck, word(v));
  freedG.clear();
  Ydeck_empty(deck, note_free);
  ASSERT_EQ(freedG.size(), 50u);
  EXPECT_EQ(freedG.front(), 1);
  EXPECT_EQ(freedG.back(), 50);
  EXPECT_EQ(Ydeck_size(deck), 0);
  EXPECT_EQ(deck->top, Ydeck_sentinel());
  // Emptying keeps the deck itself alive, unlike freeing. The card pushed here is the only one the
  // later free may report.
  Ydeck_push(deck, word(7));
  EXPECT_EQ(top_to_bottom(deck), (std::vector<intptr_t>{7}));
  freedG.clear();
  Ydeck_free(deck, note_free);
  EXPECT_EQ(freedG, (std::vector<intptr_t>{7}));
}

TEST_P(Deck, VerifyReportsBrokenDecks) {
  YDECK *deck = Ydeck_init();
  for (intptr_t v = 1; v <= 3; ++v) Ydeck_enqueue(deck, word(v));
  EXPECT_EQ(Ydeck_verify(deck), 1);

  // Each case breaks a single rule, expects its message, and then undoes the damage, so that the
  // next case starts from a sound deck.
  struct Case {
    const char *message;
    void (*damage)(YDECK *);
    void (*repair)(YDECK *);
  } cases[] = {
      {"deck size is inconsistent with card count\n", [](YDECK *d) { d->size = 4; },
       [](YDECK *d) { d->size = 3; }},
      {"card above top card is not sentinel\n", [](YDECK *d) { d->top->up = d->bottom; },
       [](YDECK *d) { d->top->up = Ydeck_sentinel(); }},
      {"card below bottom card is not sentinel\n", [](YDECK *d) { d->bottom->down = d->top; },
       [](YDECK *d) { d->bottom->down = Ydeck_sentinel(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    c.damage(deck);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ydeck_verify(deck), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find("[Ydeck_verify]"), std::string::npos) << err;
    // Repairing before the next round also matters for the final free, which has to walk intact
    // links.
    c.repair(deck);
    EXPECT_EQ(Ydeck_verify(deck), 1);
  }
  if (!GetParam()) {
    // Heap cards are checked as heap blocks: a card outside the heap is caught.
    alignas(16) char outside[64] = {};
    auto *fake = (YCARD *)(outside + 16);
    YCARD *top = deck->top;
    *fake = *top;
    deck->top = fake;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ydeck_verify(deck), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("deck has card with corrupt memory\n"), std::string::npos) << err;
    // The real top card must be back before the deck is freed, or the free would be given a card
    // on the stack.
    deck->top = top;
  }
  Ydeck_free(deck);
}

TEST_P(Deck, DumpPrintsBothDirections) {
  YDECK *deck = Ydeck_init();
  for (intptr_t v = 1; v <= 3; ++v) Ydeck_enqueue(deck, word(v));
  testing::internal::CaptureStderr();
  Ydeck_dump(deck);
  // Compares the whole text, including the space that follows each value before the line ends.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "3 cards\nDeck top to bottom:1 2 3 \nDeck bottom to top:3 2 1 \n");
  Ydeck_free(deck);
}

// Random mixes of the four end operations against std::deque.
TEST_P(Deck, MatchesStdDequeUnderRandomEndOperations) {
  // Fixed seeds make a failing run repeatable.
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    YDECK *deck = Ydeck_init();
    std::deque<intptr_t> model;
    for (int step = 0; step < 5000; ++step) {
      // Values start at 1, so a result of 0 can only mean that the deck was empty.
      intptr_t v = step + 1;
      switch (rng() % 5) {
        case 0: Ydeck_push(deck, word(v)); model.push_front(v); break;
        case 1: Ydeck_enqueue(deck, word(v)); model.push_back(v); break;
        case 2: {
          // The model is asked first, with 0 standing for the null of an empty deck. Adding and
          // taking are equally likely, so short and empty decks come up along the way.
          intptr_t want = model.empty() ? 0 : model.front();
          if (!model.empty()) model.pop_front();
          ASSERT_EQ(value(Ydeck_pop(deck)), want);
          break;
        }
        case 3: {
          intptr_t want = model.empty() ? 0 : model.back();
          if (!model.empty()) model.pop_back();
          ASSERT_EQ(value(Ydeck_dequeue(deck)), want);
          break;
        }
        case 4:
          // A reversal happens in about one step of 250, some 20 times a run, so long stretches of
          // end operations follow each one.
          if (rng() % 50 == 0) {
            Ydeck_reverse(deck);
            std::reverse(model.begin(), model.end());
          }
          break;
      }
      ASSERT_EQ(Ydeck_size(deck), (int)model.size());
    }
    // The steps compare only taken values and sizes; the full order and the links are checked once
    // at the end.
    EXPECT_EQ(top_to_bottom(deck), std::vector<intptr_t>(model.begin(), model.end()));
    EXPECT_EQ(Ydeck_verify(deck), 1);
    Ydeck_free(deck);
  }
}

}  // namespace
