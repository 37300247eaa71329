// The action catalogue: timed changes of a node's position, scale, visibility and opacity, call-backs, and the
// combinators (sequence, spawn, repeat, ease) that build them into animations. Actions run on a node through
// the ActionManager (Node::runAction); they hold only their own state and read no clock: time comes in as the
// dt of step(). Engine-thread only.
//
// Ownership: every action is reference-counted (stage/ref.h). create(...) returns an autoreleased action, or
// nullptr with one log line for arguments it cannot use (null children, empty call-backs, non-finite
// positions, scales or values, a rate that is not a positive number). A negative or non-finite duration is
// taken as 0, with one log line. Composites retain their children.
//
// Timing of an interval action of duration d: the first step after start applies t = 0; each later step adds
// its dt to the elapsed time and applies t = clamp(elapsed / d, 0, 1); the action is done once elapsed >= d.
// d = 0 is instantaneous: the first step applies t = 1. Instant actions act on their first step. Composites
// drive their children by elapsed seconds in double precision (updateTo), so long repeats keep exact rounds.
//
// One action object runs in one place at a time: on one target, or as one child of one running composite.
//
// Cost: building an action is one allocation (Sequence, Spawn and MoveToPath make one more, for their list of
// children or legs); stepping allocates nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "stage/ref.h"
#include "stage/types.h"

namespace stage {

class Node;

// The base of every action.
class Action : public Ref {
public:
    // Binds the action to target and rewinds it to its beginning.
    virtual void startWithTarget(Node* target);
    // Ends the action: from now on it leaves its target alone (getTarget() is null).
    virtual void stop();
    // Advances by dt seconds (dt >= 0); the action manager calls it once per frame.
    virtual void step(float dt) = 0;
    // Applies the progress t in [0, 1].
    virtual void update(float t) = 0;
    // True once the action has reached its end (never, for RepeatForever).
    virtual bool isDone() const = 0;
    // The node the action runs on, or null when it is not running.
    Node* getTarget() const { return target_; }

protected:
    Action() = default;
    // Changes at every start and stop; a composite that calls out (to a child, hence maybe to a call-back)
    // compares it afterwards to learn whether it was stopped or restarted meanwhile.
    uint32_t runId() const { return runId_; }

    Node* target_ = nullptr;

private:
    uint32_t runId_ = 0;
};

// An action with a known duration, which is what Sequence, Spawn and Repeat accept.
class FiniteTimeAction : public Action {
public:
    // Seconds from start to end (double, since Repeat multiplies it by up to 2^32 - 1).
    double getDuration() const { return duration_; }
    // Applies the state elapsed seconds after the start (the default: update(clamp(elapsed / duration)), or
    // update(1) when the duration is 0). Composites drive their children with it.
    virtual void updateTo(double elapsed);

protected:
    explicit FiniteTimeAction(double duration) : duration_(duration) {}

private:
    double duration_;
};

// An action that takes time: the step rules at the top of this header.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    // Seconds since the first step.
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(double duration) : FiniteTimeAction(duration) {}

private:
    double elapsed_ = 0.0;
    bool firstTick_ = true;
};

// An action without duration: it acts once, on its first step (or when a sequence reaches it).
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

protected:
    ActionInstant() : FiniteTimeAction(0.0) {}

private:
    bool done_ = false;
};

// Children one after another; its duration is the sum of theirs. Each child is started when the sequence
// reaches it. A step that jumps past several children still starts each one, brings it to its end and stops
// it, in order, so every call-back in a sequence runs exactly once and in order. Time only moves forward
// through the children. Holds its children in one vector (the one extra allocation).
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTo(double elapsed) override;

private:
    struct Child {
        FiniteTimeAction* action;  // retained
        double start;              // seconds from the sequence's start
        double end;
    };

    static Sequence* fromRange(FiniteTimeAction* const* first, FiniteTimeAction* const* last);
    Sequence(std::vector<Child> children, double duration);
    ~Sequence() override;

    std::vector<Child> children_;
    size_t current_ = 0;           // the child that runs now (== size when all are done)
    bool currentStarted_ = false;  // whether that child has been started
};

// Children together; its duration is the longest child's. A child is stopped when its own time is over.
// Holds its children in one vector (the one extra allocation). A child given twice is refused.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTo(double elapsed) override;

private:
    struct Child {
        FiniteTimeAction* action;  // retained
        bool finished;
    };

    static Spawn* fromRange(FiniteTimeAction* const* first, FiniteTimeAction* const* last);
    Spawn(std::vector<Child> children, double duration);
    ~Spawn() override;

    std::vector<Child> children_;
};

// The inner action times times in a row, restarted for each round; the overshoot of a step carries into the
// next round. Its duration times × inner duration is kept in double: it neither overflows nor ends early.
// Work per step is bounded: a step that passes more than kMaxRoundsPerStep whole rounds plays that many in
// full and skips the other whole rounds (their call-backs do not run), then continues in the round that the
// elapsed time falls in, so the timing stays exact. Repeating a zero-length action plays every round at once,
// within the same bound. Time only moves forward through the rounds.
class Repeat : public ActionInterval {
public:
    static constexpr uint32_t kMaxRoundsPerStep = 1024;

    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTo(double elapsed) override;
    // Whole rounds finished (or skipped) so far.
    uint64_t getCompletedRounds() const { return round_; }

private:
    Repeat(FiniteTimeAction* inner, unsigned int times);
    ~Repeat() override;

    FiniteTimeAction* inner_;  // retained
    uint64_t times_;
    uint64_t round_ = 0;
};

// The inner action over and over, never done; the overshoot of a step carries into the next round (at most
// Repeat::kMaxRoundsPerStep rounds are played per step, the rest skipped). A zero-length inner action runs
// once per step.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    // Applies t of the current round.
    void update(float t) override;
    bool isDone() const override { return false; }

private:
    explicit RepeatForever(ActionInterval* inner);
    ~RepeatForever() override;

    ActionInterval* inner_;  // retained
    double roundElapsed_ = 0.0;
    bool firstTick_ = true;
};

// The inner action with its progress eased in and out (easeInOut of stage/easing.h) with rate > 0.
class EaseInOut : public ActionInterval {
public:
    static EaseInOut* create(ActionInterval* action, float rate);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    EaseInOut(ActionInterval* inner, float rate);
    ~EaseInOut() override;

    ActionInterval* inner_;  // retained
    float rate_;
};

// Moves to an absolute position, starting from wherever the node is when the action starts.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);

    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    MoveTo(double duration, const Vec2& position) : ActionInterval(duration), end_(position) {}

    Vec2 start_;
    Vec2 end_;
};

// Moves through absolute targets one leg after another, each leg a move-to of its own duration whose progress
// is eased in and out (easeInOut of stage/easing.h) with one rate. Step for step the same as a Sequence of
// EaseInOut(MoveTo(duration, target), rate), one per leg: each leg starts from wherever the node is when the
// path reaches it, a step that jumps past legs still brings each one to its target in order, and the legs'
// times add up in double precision the same way. The legs stay in the vector they come in (moved in, it is
// the one extra allocation), however many there are: the circles' idle float is a path of 100 legs.
class MoveToPath : public ActionInterval {
public:
    struct Leg {
        float duration;  // seconds (negative or non-finite: 0, with a log line)
        Vec2 target;     // absolute position (non-finite: the path is refused)
    };

    static MoveToPath* create(std::vector<Leg> legs, float rate);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTo(double elapsed) override;
    // The legs, in order: target and duration in seconds (as the path runs them).
    size_t getLegCount() const { return legs_.size(); }
    Vec2 getLegTarget(size_t i) const { return legs_[i].target; }
    double getLegDuration(size_t i) const { return static_cast<double>(legs_[i].duration); }
    float getRate() const { return rate_; }

private:
  MoveToPath(std::vector<Leg> legs, double duration, float rate);

  std::vector<Leg> legs_;
  float rate_;
  size_t current_ = 0;           // the leg that runs now (== size when all are done)
  double currentStart_ = 0.0;    // seconds from the path's start to that leg's start
  bool currentStarted_ = false;  // whether that leg has begun (its start point taken)
  Vec2 from_;                    // the node's position when the current leg began
};

// Moves by an offset. Relative to wherever the node is at each step, so it adds up with other moves of the
// same node (and a move by (0, 0) never changes the position).
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& offset);

    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    MoveBy(double duration, const Vec2& offset) : ActionInterval(duration), offset_(offset) {}

    Vec2 offset_;
    Vec2 start_;
    Vec2 previous_;  // the position this action set last
};

// Scales x and y to the given values, from the node's scales when the action starts.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    ScaleTo(double duration, float scaleX, float scaleY)
        : ActionInterval(duration), endX_(scaleX), endY_(scaleY) {}

    float startX_ = 1.f, startY_ = 1.f;
    float endX_, endY_;
};

// Jumps to an absolute position in jumps arcs of the given height. At progress t the offset from the start
// is (dx·t, dy·t + height·4·f·(1 − f)) with f = frac(t·jumps), (dx, dy) = position − start. jumps <= 0 moves
// in a straight line.
class JumpTo : public ActionInterval {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    JumpTo(double duration, const Vec2& position, float height, int jumps)
        : ActionInterval(duration), end_(position), height_(height), jumps_(jumps) {}

    Vec2 start_;
    Vec2 end_;
    float height_;
    int jumps_;
};

// Fades the node's opacity to 255 from its opacity when the action starts.
class FadeIn : public ActionInterval {
public:
    static FadeIn* create(float duration);

    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    explicit FadeIn(double duration) : ActionInterval(duration) {}

    uint8_t start_ = 0;
};

// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    void update(float t) override;

private:
    explicit DelayTime(double duration) : ActionInterval(duration) {}
};

// Calls back with a value tweened linearly from from to to, at every step (the first step gives from, the
// last to).
class ActionFloat : public ActionInterval {
public:
    using Callback = std::function<void(float value)>;

    static ActionFloat* create(float duration, float from, float to, Callback callback);

    void update(float t) override;

private:
    ActionFloat(double duration, float from, float to, Callback callback)
        : ActionInterval(duration), from_(from), to_(to), callback_(std::move(callback)) {}

    float from_;
    float to_;
    Callback callback_;
};

// Sets the node's position.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);

    void update(float t) override;

private:
    explicit Place(const Vec2& position) : position_(position) {}

    Vec2 position_;
};

// Makes the node visible.
class Show : public ActionInstant {
public:
    static Show* create();

    void update(float t) override;

private:
    Show() = default;
};

// Calls a function (which may stop or add actions, also on its own node).
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);

    void update(float t) override;

private:
    explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}

    std::function<void()> function_;
};

}  // namespace stage
