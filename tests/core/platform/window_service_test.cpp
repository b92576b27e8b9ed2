/*
 * Tests QtWindowService against a real, exposed QWindow. Before each test, the fixture wraps the
 * window, registers a listener that records every WindowEvent and may react to it, then
 * initialises and shows the window. The tests check that preventing close turns a close into a
 * closeRequested event and that destroy bypasses this. They also cover listeners added twice or
 * removed during delivery, the show, hide, minimise and focus events, and calls made after the
 * window itself has been deleted.
 */
#include "core/platform/qt_window_service.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

using namespace zorvek;

namespace {

// The event is recorded before the reaction runs, so a reaction that removes this listener still
// leaves the current event counted.
class RecordingListener final : public WindowListener {
public:
    std::vector<WindowEvent> events;
    std::function<void(WindowEvent)> reaction;

    void onWindowEvent(WindowEvent event) override {
        events.push_back(event);
        if (reaction)
            reaction(event);
    }

    std::ptrdiff_t count(WindowEvent event) const { return std::ranges::count(events, event); }
};

class QtWindowServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closing the last window must not end the test run.
        quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        // The previous setting is kept in a field so TearDown can restore it for later tests.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        window = std::make_unique<QWindow>();
        window->resize(320, 240);
        service = std::make_unique<QtWindowService>(window.get());
        service->addListener(&listener);
        // The listener is added before show, so the shown event from SetUp is recorded; one test
        // expects exactly one shown at its start.
        ASSERT_TRUE(service->initialise());
        service->show();
        // Waiting for exposure ensures the native window exists before any test closes, hides or
        // minimises it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override {
        // The service is released before the window it wraps.
        service.reset();
        window.reset();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    }

    // Open means both visible and still holding a native handle.
    bool isOpen() const { return window->isVisible() && window->handle() != nullptr; }

    bool quitOnLastWindowClosed = true;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<QtWindowService> service;
    RecordingListener listener;
};

TEST_F(QtWindowServiceTest, PreventCloseTurnsACloseRequestIntoAnEvent) {
    service->setPreventClose(true);
    EXPECT_TRUE(service->isPreventClose());
    // QWindow::close returns false when the close is refused, and the window stays open.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(listener.count(WindowEvent::closeRequested), 1);

    service->setPreventClose(false);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(isOpen());
    // The event is sent for every close request, refused or not, so the count reaches 2.
    EXPECT_EQ(listener.count(WindowEvent::closeRequested), 2);
}

TEST_F(QtWindowServiceTest, DestroyClosesDespitePreventCloseWithoutAnEvent) {
    service->setPreventClose(true);
    service->destroy();
    EXPECT_FALSE(isOpen());
    // Destroy closes the window without asking listeners, so no closeRequested is recorded.
    EXPECT_EQ(listener.count(WindowEvent::closeRequested), 0);
}

TEST_F(QtWindowServiceTest, ListenerMayDestroyTheWindowWhenAskedToClose) {
    // The usual flow: the close is held back, the user confirms, the window goes.
    service->setPreventClose(true);
    // The listener destroys the window from inside delivery of the close request that was held
    // back.
    listener.reaction = [&](WindowEvent event) {
        if (event == WindowEvent::closeRequested)
            service->destroy();
    };
    window->close();
    EXPECT_FALSE(isOpen());
}

TEST_F(QtWindowServiceTest, RemovedListenersHearNothingMore) {
    listener.events.clear();
    RecordingListener second;
    service->addListener(&second);
    // The listener is added twice, but the counts of 1 below show it is called only once per
    // event.
    service->addListener(&second);
    // The first listener leaves while the event is being delivered; the second still hears it.
    listener.reaction = [&](WindowEvent) { service->removeListener(&listener); };
    service->setPreventClose(true);
    window->close();
    EXPECT_EQ(listener.count(WindowEvent::closeRequested), 1);
    EXPECT_EQ(second.count(WindowEvent::closeRequested), 1);

    service->removeListener(&second);
    // With both listeners removed, neither this close nor the hide reaches them, so each record
    // stays at one event.
    window->close();
    window->hide();
    EXPECT_EQ(listener.events.size(), 1U);
    EXPECT_EQ(second.events.size(), 1U);
}

TEST_F(QtWindowServiceTest, ShowHideMinimiseAndFocusAreReported) {
    // This shown event comes from the show in SetUp.
    EXPECT_EQ(listener.count(WindowEvent::shown), 1);
    window->hide();
    EXPECT_EQ(listener.count(WindowEvent::hidden), 1);

    // Focusing a hidden window shows it again, which produces a second shown event.
    service->focus();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(listener.count(WindowEvent::shown), 2);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // At least one, because the platform may report activation more than once.
    EXPECT_GE(listener.count(WindowEvent::focused), 1);

    window->showMinimized();
    // Minimising and restoring are carried out by the platform asynchronously, so the events are
    // waited for rather than expected at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.count(WindowEvent::minimized) == 1; }));
    service->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.count(WindowEvent::restored) == 1; }));
    EXPECT_FALSE(window->windowStates().testFlag(Qt::WindowMinimized));

    // Activating another window takes focus from ours, which must be reported as blurred.
    QWindow other;
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_GE(listener.count(WindowEvent::blurred), 1);
}

TEST(QtWindowServiceWithoutWindowTest, CallsDoNothingWhenTheWindowIsGone) {
    auto window = std::make_unique<QWindow>();
    QtWindowService service(window.get());
    // The window is deleted while the service still refers to it: window() then returns null,
    // initialise fails, and show, focus and destroy return without effect.
    window.reset();
    EXPECT_EQ(service.window(), nullptr);
    EXPECT_FALSE(service.initialise());
    service.show();
    service.focus();
    service.destroy();
}

} // namespace
