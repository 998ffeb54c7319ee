// The application's program-wide state: made on first use, destroyed with the application once
// its forms have gone, the latest made first; a second application starts with none.
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace telvane::ui {
namespace {

std::vector<std::string> g_log;

struct Counter {
    int value = 0;
};

// Made by another's constructor, as the browser session makes its watch and downloads.
struct Inner {
    ~Inner() { g_log.push_back("inner"); }
};

struct Outer {
    Outer() { Application->State<Inner>(); }
    ~Outer() {
        // What it made is still there while it goes; it is out of the list itself.
        g_log.push_back(Application->FindState<Inner>() ? "outer, inner there" : "outer alone");
        g_log.push_back(Application->FindState<Outer>() ? "outer listed" : "outer unlisted");
    }
};

// A form of the application: it goes before the state it uses.
class TUser : public TComponent {
    TELVANE_COMPONENT(TUser)
    explicit TUser(TComponent* owner) : TComponent(owner) {}
    ~TUser() override {
        g_log.push_back(Application->FindState<Counter>() ? "user, state there" : "user alone");
    }
};

std::unique_ptr<TApplication> NewApplication() {
    return std::make_unique<TApplication>("example.kestrune.TelvaneTest", "telvane-test");
}

class ApplicationState : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
};

TEST_F(ApplicationState, MadeOnceAndStartsCleanInTheNextApplication) {
    auto app = NewApplication();
    EXPECT_EQ(app->FindState<Counter>(), nullptr);
    app->State<Counter>().value = 7;
    EXPECT_EQ(&app->State<Counter>(), app->FindState<Counter>());
    EXPECT_EQ(app->State<Counter>().value, 7);
    app.reset();
    EXPECT_EQ(Application, nullptr);

    auto next = NewApplication();
    EXPECT_EQ(next->FindState<Counter>(), nullptr);
    EXPECT_EQ(next->State<Counter>().value, 0);
}

TEST_F(ApplicationState, GoesAfterTheFormsTheLatestFirst) {
    auto app = NewApplication();
    app->State<Counter>();
    app->State<Outer>();
    new TUser(app.get());
    app.reset();
    EXPECT_EQ(g_log, (std::vector<std::string>{"user, state there", "outer, inner there",
                                               "outer unlisted", "inner"}));
}

TEST_F(ApplicationState, DroppedEarlyAndMadeAgain) {
    auto app = NewApplication();
    app->State<Outer>();
    app->DropState<Outer>();
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer, inner there", "outer unlisted"}));
    EXPECT_EQ(app->FindState<Outer>(), nullptr);
    EXPECT_NE(app->FindState<Inner>(), nullptr);
    app->DropState<Outer>(); // nothing to drop
    app->State<Outer>();
    EXPECT_NE(app->FindState<Outer>(), nullptr);
}

} // namespace
} // namespace telvane::ui
