// A drag: six emitters each push a value into one debounced subject every frame for 120 frames, with one
// dispatch per frame. The run loop's queue must stay small, the debounced value must come 200 ms after the
// last emission, and other work on the same run loop must not wait behind the drag.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "virtual_frames.h"

namespace {

using std::chrono::milliseconds;

constexpr int kEmitters = 6;
constexpr int kDragFrames = 120;

struct Delivery {
    int frame = 0;
    int value = 0;
};

struct Drag {
    Drag() {
        lifetimes.push_back(moved.get_observable()
                                .debounce(milliseconds(200))
                                .subscribe(
                                    [this](int v) {
                                        settled.push_back({frames.number(), v});
                                    },
                                    [](std::exception_ptr) {}));
    }
    // One drag frame: every emitter reports a move (the order rotates so the last one differs per frame).
    void emit_moves() {
        for (int i = 0; i < kEmitters; ++i) {
            last_emitted = frames.number() * 10 + (frames.number() + i) % kEmitters;
            moved.get_subscriber().on_next(last_emitted);
        }
    }

    rxcpp::schedulers::run_loop loop;
    rxtest::Frames frames{loop};
    rxcpp::subjects::subject<int> moved;
    std::vector<rxcpp::composite_subscription> lifetimes;
    std::vector<Delivery> settled;
    int last_emitted = 0;
};

TEST(Drag, QueueStaysBoundedAndTheLastMoveSettles200msLater) {
    Drag d;
    for (int f = 0; f < kDragFrames; ++f) {
        d.frames.begin_frame();
        d.emit_moves();
        ASSERT_LE(d.loop.size(), 2u) << "after the moves of frame " << d.frames.number();
        d.frames.end_frame();
        ASSERT_LE(d.loop.size(), 2u) << "after the dispatch of frame " << d.frames.number();
    }
    EXPECT_TRUE(d.settled.empty());  // never quiet for 200 ms during the drag
    while (d.frames.number() < kDragFrames + 30) d.frames.frame();
    ASSERT_EQ(d.settled.size(), 1u);
    EXPECT_EQ(d.settled[0].value, d.last_emitted);
    // The last moves came in frame 120 and were taken up in its dispatch; 200 ms is 12 frames and 8 ns.
    EXPECT_GE(d.settled[0].frame, kDragFrames + 12);
    EXPECT_LE(d.settled[0].frame, kDragFrames + 14);
    EXPECT_TRUE(d.loop.empty());
}

TEST(Drag, OtherWorkOnTheRunLoopIsNotDelayed) {
    Drag d;
    rxcpp::subjects::behavior<std::string> texts("");
    rxcpp::subjects::subject<int> began;
    std::optional<Delivery> text_arrived, began_arrived;
    d.lifetimes.push_back(texts.get_observable()
                              .observe_on(rxcpp::observe_on_run_loop(d.loop))
                              .subscribe(
                                  [&](const std::string& v) {
                                      if (v == "hello")
                                          text_arrived = Delivery{d.frames.number(), 0};
                                  },
                                  [](std::exception_ptr) {}));
    d.lifetimes.push_back(began.get_observable()
                              .debounce(milliseconds(200))
                              .subscribe(
                                  [&](int v) {
                                      began_arrived = Delivery{d.frames.number(), v};
                                  },
                                  [](std::exception_ptr) {}));
    d.frames.frame();  // delivers the behavior's replay
    for (int f = 0; f < kDragFrames; ++f) {
        d.frames.begin_frame();
        d.emit_moves();
        if (d.frames.number() == 30)
            texts.get_subscriber().on_next("hello");
        if (d.frames.number() == 40)
            began.get_subscriber().on_next(7);
        ASSERT_LE(d.loop.size(), 4u) << "frame " << d.frames.number();
        d.frames.end_frame();
    }
    while (d.frames.number() < kDragFrames + 30) d.frames.frame();

    ASSERT_TRUE(text_arrived);
    EXPECT_LE(text_arrived->frame, 31);  // behind the drag's take-up of frame 30 at most
    ASSERT_TRUE(began_arrived);
    EXPECT_EQ(began_arrived->value, 7);
    EXPECT_GE(began_arrived->frame, 40 + 12);
    EXPECT_LE(began_arrived->frame, 40 + 14);
    ASSERT_EQ(d.settled.size(), 1u);
    EXPECT_EQ(d.settled[0].value, d.last_emitted);
    EXPECT_GE(d.settled[0].frame, 1 + kDragFrames + 12);
    EXPECT_LE(d.settled[0].frame, 1 + kDragFrames + 14);
}

}  // namespace
