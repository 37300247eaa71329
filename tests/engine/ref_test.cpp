// Reference counting and the autorelease pool, drained by the director once at the end of every frame.
#include "stage/ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/node.h"

namespace stage {
namespace {

// Notes its destruction; may autorelease another object while it dies.
class Tracked : public Ref {
  public:
    Tracked(std::string name, std::vector<std::string>* deaths) : name_(std::move(name)), deaths_(deaths) {}
    ~Tracked() override {
        deaths_->push_back(name_);
        // Runs after the name is noted and while the members still exist, so whatever the callback
        // creates or destroys is listed after this object.
        if (onDeath)
            onDeath();
    }
    std::function<void()> onDeath;

  private:
    std::string name_;
    // Not owned: the list must outlive every object that writes to it.
    std::vector<std::string>* deaths_;
};

// The pool takes over the reference that new gave, so the caller borrows the pointer and must
// retain it to keep it past the frame's end.
Tracked* make(const std::string& name, std::vector<std::string>* deaths) {
    auto* t = new Tracked(name, deaths);
    t->autorelease();
    return t;
}

class RefTest : public testing::EngineFixture {
  public:
    std::vector<std::string> deaths;
};

TEST_F(RefTest, TheFrameEndDestroysWhatNobodyRetained) {
    Tracked* kept = make("kept", &deaths);
    make("dropped", &deaths);
    // The count goes from 1 to 2; the pool's release at the frame's end leaves 1, and the release
    // below destroys the object.
    kept->retain();
    EXPECT_TRUE(deaths.empty()) << "alive until the frame ends";
    engine->step(1);
    EXPECT_EQ(deaths, (std::vector<std::string>{"dropped"}));
    EXPECT_EQ(kept->referenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, (std::vector<std::string>{"dropped", "kept"}));
}

TEST_F(RefTest, ObjectsAutoreleasedWhileDrainingGoToTheNextFrame) {
    Tracked* first = make("first", &deaths);
    first->onDeath = [this] { make("second", &deaths); };
    engine->step(1);
    EXPECT_EQ(deaths, (std::vector<std::string>{"first"}));
    // One drain does not run on until the pool is empty: "second" waits in it, still alive, for
    // the next step.
    EXPECT_EQ(AutoreleasePool::current().size(), 1u);
    engine->step(1);
    EXPECT_EQ(deaths, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RefTest, RefPtrRetainsWhileItLives) {
    {
        RefPtr<Tracked> a(make("held", &deaths));
        RefPtr<Tracked> b = a;
        EXPECT_EQ(a->referenceCount(), 3u);  // the pool's and two pointers
        engine->step(1);
        EXPECT_TRUE(deaths.empty());
        // A move hands the reference over: the pool's release took the count from 3 to 2, and it
        // stays 2 with b empty.
        RefPtr<Tracked> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(c->referenceCount(), 2u);
    }
    EXPECT_EQ(deaths, (std::vector<std::string>{"held"}));
}

TEST_F(RefTest, ChildrenAreRetainedByTheirParentAndReleasedWithIt) {
    struct Counted : Node {
        explicit Counted(std::vector<std::string>* d) : deaths_(d) {}
        ~Counted() override { deaths_->push_back(getName()); }
        std::vector<std::string>* deaths_;
    };
    auto* parent = new Counted(&deaths);
    parent->setName("parent");
    auto* child = new Counted(&deaths);
    child->setName("child");
    parent->addChild(child);
    // Gives up the reference from new, leaving only the parent's: 1, then 2 in addChild, then 1.
    child->release();
    EXPECT_EQ(child->referenceCount(), 1u);
    EXPECT_EQ(child->getParent(), parent);
    parent->release();
    // The parent's own destructor body notes its name before its Node base is destroyed, hence
    // parent before child.
    EXPECT_EQ(deaths, (std::vector<std::string>{"parent", "child"}));
}

}  // namespace
}  // namespace stage
