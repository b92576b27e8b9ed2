/*
 * Tests the onboarding tour in three stages: the static placement arithmetic of
 * OnboardingViewModel, the tour running on the real dashboard screen, and OnboardingOverlay on its
 * own over a single control that appears late. DashboardTourTest sets the fixture's tourSeen to
 * false before start(), shows the dashboard in an activated window, and compares the step index in
 * the onboarding controller's state with what the overlay draws. restart() destroys the window,
 * the view model and the container in that order, then builds them again on the same files, which
 * is how the stored seen flag is checked. TourOverlayTest gives the overlay a one-step list
 * written in QML, so its layer, card and cut-out can be measured without the dashboard.
 */
#include "dashboard_fixture.h"
#include "features/onboarding/controller/onboarding_controller.h"
#include "features/onboarding/presentation/onboarding_view_model.h"
#include "qml_window.h"

#include <QImage>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using Placement = OnboardingViewModel::TooltipPlacement;
using Arrow = OnboardingViewModel::ArrowDirection;

TEST(TourCardPlacementTest, EachPlacementThenTheClampIntoTheMargins) {
    const QSizeF area(1000, 600);
    const QRectF target(300, 200, 100, 50);
    struct Case {
        const char* name;
        QRectF target;
        Placement placement;
        QSizeF area;
        QPointF expected;
    };
    // Worked values for the 100×50 target at 300,200 in a 1000×600 area: Right starts 16 past its
    // right edge (400 + 16 = 416), Bottom starts 16 below its bottom (250 + 16 = 266), Left leaves
    // 16 plus the 231-wide card before its left edge (300 − 16 − 231 = 53), and Top lifts the card
    // to 84.
    const Case cases[] = {
        {"right", target, Placement::Right, area, {416, 200}},
        {"bottom", target, Placement::Bottom, area, {300, 266}},
        {"left", target, Placement::Left, area, {53, 200}},
        {"top", target, Placement::Top, area, {300, 84}},
        {"near the right edge", QRectF(900, 200, 60, 40), Placement::Bottom, area, {761, 256}},
        {"narrower than the card", QRectF(100, 20, 60, 40), Placement::Bottom, {200, 300}, {8, 76}},
        {"off the left edge", QRectF(20, 200, 60, 40), Placement::Left, area, {8, 200}},
        {"above the top", QRectF(300, 30, 60, 40), Placement::Top, area, {300, 8}},
        {"below the bottom", QRectF(300, 580, 60, 40), Placement::Bottom, area, {300, 592}},
    };
    // The clamp comes after placement. x is held at most at width − 8 − 231 (1000 − 239 = 761) and
    // at least at 8, and the minimum wins when the area is narrower than the card (200 − 239 is
    // negative, giving 8). y is held at least at 8 and, in the bottom case, at most at the height
    // less 8 (600 − 8 = 592).
    for (const Case& c : cases)
        EXPECT_EQ(OnboardingViewModel::cardOffset(c.target, c.placement, c.area), c.expected)
            << c.name;
    // The arrow points back at the target, so it always faces the side opposite the placement.
    EXPECT_EQ(OnboardingViewModel::arrowDirection(Placement::Bottom), Arrow::Up);
    EXPECT_EQ(OnboardingViewModel::arrowDirection(Placement::Top), Arrow::Down);
    EXPECT_EQ(OnboardingViewModel::arrowDirection(Placement::Right), Arrow::Left);
    EXPECT_EQ(OnboardingViewModel::arrowDirection(Placement::Left), Arrow::Right);
}

// The dashboard of a user who signs in on this machine for the first time.
class DashboardTourTest : public test::DashboardFixture {
protected:
    // Runs after the base SetUp, so the false value is what each test's later start() sees.
    void SetUp() override {
        DashboardFixture::SetUp();
        tourSeen = false;
    }

    // The window goes first, before the fixture's own TearDown runs, so the QML bound to the
    // fixture's view model is already gone.
    void TearDown() override {
        window.reset();
        DashboardFixture::TearDown();
    }

    // Keyboard checks need an active window, because key clicks go to the active focus item of the
    // window that has focus.
    void showDashboard() {
        window = std::make_unique<QmlWindow>(
            R"(
                id: root
                required property DashboardViewModel dashboard
                DashboardScreen { anchors.fill: parent; dashboard: root.dashboard }
            )",
            QVariantMap{{u"dashboard"_s, QVariant::fromValue(viewModel.get())}}, 1000, 600);
        window->window().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->window()));
        ASSERT_TRUE(waitForReady());
    }

    // Closes everything and starts the program again on the same files.
    void restart() {
        window.reset();
        viewModel.reset();
        // Fails every upload the fake still holds open and spins 20 ms, so nothing is pending when
        // the container is destroyed.
        uploads->failAllOpen();
        QTest::qWait(20);
        container.reset();
        start();
        showDashboard();
    }

    const OnboardingState& tour() { return container->onboardingController().state(); }
    QQuickItem* item(const char* name) { return window->find(name); }
    // False both when no item has the name and when the item is hidden.
    bool shows(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    bool waitForLayer() {
        return waitFor([&] { return shows("tourLayer"); });
    }
    QRectF rect(const char* name) { return QmlWindow::sceneRect(*item(name)); }
    QString text(const char* name) { return item(name)->property("text").toString(); }
    void click(const char* name) { clickAt(rect(name).center()); }
    // Grabbing before and after the click renders a frame each time, so the click hits the current
    // layout and its effects are drawn before the next check.
    void clickAt(QPointF point) {
        window->window().grabWindow();
        QTest::mouseClick(&window->window(), Qt::LeftButton, {}, point.toPoint());
        window->window().grabWindow();
    }
    void key(Qt::Key key) {
        QTest::keyClick(&window->window(), key);
        window->window().grabWindow();
    }
    QString focused() {
        QQuickItem* focus = window->window().activeFocusItem();
        return focus ? focus->objectName() : u"<none>"_s;
    }

    // The card sits 16 below the control grown by 8, at its left edge.
    void expectCardBelow(const char* anchor) {
        const QRectF control = rect(anchor);
        const QRectF card = rect("tourCard");
        EXPECT_DOUBLE_EQ(card.left(), control.left() - 8) << anchor;
        EXPECT_DOUBLE_EQ(card.top(), control.bottom() + 8 + 16) << anchor;
        // 231 is the same card width the placement cases and the overlay clamp (231 + 8 = 239)
        // rely on.
        EXPECT_EQ(card.width(), 231);
    }

    std::unique_ptr<QmlWindow> window;
};

TEST_F(DashboardTourTest, TheFirstSignInStartsAtTheAlbumFieldWithTheCardBelowIt) {
    start();
    showDashboard();
    ASSERT_TRUE(waitForLayer());
    EXPECT_EQ(tour(), (OnboardingState{.active = true, .stepIndex = 0}));
    expectCardBelow("onboarding.albumPicker");
    EXPECT_EQ(text("tourText"), u"Choose the album to upload photos to."_s);
    EXPECT_FALSE(shows("tourPrevButton"));
    EXPECT_TRUE(shows("tourNextButton"));
    EXPECT_EQ(text("tourNextButton"), u"Next"_s);

    // The arrow stands on the card's top edge, centred, its tip 10 above it.
    EXPECT_EQ(item("tourCard")->property("arrow").toInt(), static_cast<int>(Arrow::Up));
    const QRectF card = rect("tourCard");
    const QRectF arrow = rect("tourArrow");
    EXPECT_DOUBLE_EQ(arrow.top(), card.top() - 10);
    // The arrow's centre must line up with the card's centre within 0.01.
    EXPECT_NEAR(arrow.center().x(), card.center().x(), 0.01);
    EXPECT_NEAR(arrow.width(), 12.99, 0.001);
    EXPECT_NEAR(arrow.height(), 11.25, 0.001);

    // Darkened outside the cut-out, untouched in its margin, a white ring on its edge.
    const QImage shot = window->window().grabWindow();
    const QRectF field = rect("onboarding.albumPicker");
    // A point taken as plain scrim over the white window background, away from the cut-out.
    const QColor scrim = shot.pixelColor(QPoint(600, 580));
    EXPECT_NEAR(scrim.red(), (0x1C + 0xFF) / 2, 3) << "half-dark ink over white";
    // Sampled along the field's vertical centre: 4 px left of the field lies in the cut-out
    // margin, 8 px left lies on the ring, and 12 px left lies under the scrim.
    EXPECT_EQ(shot.pixelColor(QPointF(field.left() - 4, field.center().y()).toPoint()),
              QColor(Qt::white))
        << "inside the cut-out";
    EXPECT_EQ(shot.pixelColor(QPointF(field.left() - 8, field.center().y()).toPoint()),
              QColor(Qt::white))
        << "on the outline";
    EXPECT_LT(shot.pixelColor(QPointF(field.left() - 12, field.center().y()).toPoint()).red(), 200)
        << "outside it";
}

TEST_F(DashboardTourTest, ThroughTheFourStepsAndDoneStoresTheFlagSoARestartShowsNoTour) {
    start();
    showDashboard();
    ASSERT_TRUE(waitForLayer());
    click("tourNextButton");
    ASSERT_TRUE(waitFor([&] { return tour().stepIndex == 1 && shows("tourLayer"); }));
    expectCardBelow("onboarding.watchFolder");
    EXPECT_TRUE(shows("tourPrevButton"));
    EXPECT_EQ(text("tourPrevButton"), u"Prev"_s);
    EXPECT_EQ(text("tourNextButton"), u"Next"_s);
    EXPECT_EQ(text("tourText"),
              u"Automatically upload new photos whenever they are added to a selected folder."_s);

    click("tourPrevButton");
    ASSERT_TRUE(waitFor([&] { return tour().stepIndex == 0 && shows("tourLayer"); }));
    expectCardBelow("onboarding.albumPicker");

    click("tourNextButton");
    // Two Next clicks with no wait between them; each click already renders a frame, and the step
    // must end up on 2.
    click("tourNextButton");
    ASSERT_TRUE(waitFor([&] { return tour().stepIndex == 2 && shows("tourLayer"); }));
    expectCardBelow("onboarding.chooseFiles");
    click("tourNextButton");
    ASSERT_TRUE(waitFor([&] { return tour().stepIndex == 3 && shows("tourLayer"); }));
    expectCardBelow("onboarding.startUpload");
    EXPECT_EQ(text("tourText"),
              u"Review your setup, then start uploading when you\u2019re ready."_s);
    EXPECT_TRUE(shows("tourPrevButton"));
    EXPECT_EQ(text("tourNextButton"), u"Done"_s);

    click("tourNextButton");
    // Done on the last step ends the tour at once, with no wait needed before these checks.
    EXPECT_FALSE(tour().active);
    EXPECT_FALSE(shows("tourLayer"));
    EXPECT_EQ(container->preferences().getBool(OnboardingController::seenKey), true);

    // The restart reads the same preferences file; the 200 ms wait gives the tour time to start if
    // it were going to.
    restart();
    EXPECT_TRUE(shows("tabContent"));
    QTest::qWait(200);
    window->window().grabWindow();
    EXPECT_FALSE(tour().active);
    EXPECT_FALSE(shows("tourLayer"));
}

TEST_F(DashboardTourTest, TapsAndKeysDuringTheTourNeverReachTheDashboard) {
    start();
    showDashboard();
    ASSERT_TRUE(waitForLayer());
    // The highlighted control, the cut-out margin, other controls, and the add-tab and profile
    // buttons are all clicked, and the layer must swallow every one.
    click("onboarding.albumPicker"); // the highlighted control itself
    clickAt(rect("onboarding.albumPicker").adjusted(-4, -4, 4, 4).topLeft()); // the cut-out
    click("onboarding.chooseFiles");
    click("addTabButton");
    click("profileButton");
    QTest::qWait(300);
    EXPECT_EQ(viewModel->tabs()->count(), 1);
    EXPECT_FALSE(shows("albumSearchField")) << "the album picker stayed closed";
    EXPECT_FALSE(shows("logoutMenuItem")) << "the profile menu stayed closed";
    EXPECT_EQ(tour(), (OnboardingState{.active = true, .stepIndex = 0}));

    // The keyboard stays on the card: Tab goes round its buttons, Enter presses them.
    EXPECT_EQ(focused(), u"tourNextButton"_s);
    key(Qt::Key_Tab);
    // On step 0 Prev is hidden, so Tab has nowhere to go but Next.
    EXPECT_EQ(focused(), u"tourNextButton"_s) << "the only button on the first step";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tour().stepIndex == 1 && shows("tourLayer"); }));
    // On step 1, focus starts on Next; five Tabs cycle only between Prev and Next, and an odd
    // count ends on Prev.
    for (int i = 0; i < 5; ++i) {
        key(Qt::Key_Tab);
        EXPECT_TRUE(focused() == u"tourPrevButton"_s || focused() == u"tourNextButton"_s)
            << focused().toStdString();
    }
    ASSERT_EQ(focused(), u"tourPrevButton"_s);
    // Key_Enter presses the button just as Return does; Prev brings back step 0, where Prev
    // disappears and focus moves to Next.
    key(Qt::Key_Enter);
    EXPECT_EQ(tour().stepIndex, 0);
    EXPECT_EQ(focused(), u"tourNextButton"_s) << "Prev went, the keyboard stayed on the card";
    // Backtab stays on Next because it is the only button, Escape does nothing, and Space presses
    // Next, reaching step 1.
    key(Qt::Key_Backtab);
    key(Qt::Key_Escape);
    key(Qt::Key_Space);
    EXPECT_EQ(tour().stepIndex, 1) << "Space presses the focused Next";
    EXPECT_TRUE(tour().active) << "nothing closes the tour but its last step";
}

TEST_F(DashboardTourTest, SigningOutAndInAgainRunsTheTourAgain) {
    start();
    showDashboard();
    ASSERT_TRUE(waitForLayer());
    // Four Next clicks run through all four steps; the last click is Done.
    for (int step = 0; step < 4; ++step)
        click("tourNextButton");
    ASSERT_FALSE(tour().active);
    ASSERT_EQ(container->preferences().getBool(OnboardingController::seenKey), true);

    viewModel->logout();
    ASSERT_TRUE(waitFor([&] { return !container->authController().currentUser().has_value(); }));
    // Logout removes the seen key altogether rather than writing false.
    EXPECT_FALSE(container->preferences().contains(OnboardingController::seenKey));
    // The window and view model are dropped while the container stays; a new user is then signed
    // in and a fresh view model is built on the same container.
    window.reset();
    viewModel.reset();

    container->authController().updateUser(
        AuthUser{.uid = u"uid-7"_s,
                 .email = u"ines@example.com"_s,
                 .provider = u"password"_s,
                 .idToken = u"id-token-2"_s,
                 .refreshToken = u"refresh-token-2"_s,
                 .expiresAt = QDateTime::currentDateTime().addSecs(3600)});
    viewModel = std::make_unique<DashboardViewModel>(*container);
    showDashboard();
    ASSERT_TRUE(waitForLayer());
    EXPECT_EQ(tour(), (OnboardingState{.active = true, .stepIndex = 0}));
    expectCardBelow("onboarding.albumPicker");
}

// The overlay on its own, over a control placed near the right edge.
class TourOverlayTest : public test::DashboardFixture {
protected:
    // start() runs here, so every test has the container's onboarding controller ready for the
    // view model; tourSeen is set to false before it.
    void SetUp() override {
        DashboardFixture::SetUp();
        tourSeen = false;
        start();
        tour = std::make_unique<OnboardingViewModel>(container->onboardingController());
    }
    // The window's QML holds the tour pointer, so the window is destroyed before the tour.
    void TearDown() override {
        window.reset();
        tour.reset();
        DashboardFixture::TearDown();
    }

    // The single step anchors on "late", a 60×30 rectangle placed 70 from the right edge and
    // hidden at first.
    void show(int width) {
        window = std::make_unique<QmlWindow>(
            R"(
                id: root
                required property OnboardingViewModel tour
                OnboardingOverlay {
                    anchors.fill: parent
                    tour: root.tour
                    steps: [{ anchor: "late", text: "Shown once it is there.",
                              placement: OnboardingViewModel.TooltipPlacement.Bottom }]
                    Rectangle {
                        objectName: "late"
                        x: parent.width - 70; y: 40; width: 60; height: 30
                        visible: false
                        color: "#DDDDDD"
                    }
                }
            )",
            QVariantMap{{u"tour"_s, QVariant::fromValue(tour.get())}}, width, 300);
    }
    // Renders a frame before reading visibility, so the overlay has had a frame in which to look
    // for its anchor.
    bool layerShows() {
        window->window().grabWindow();
        QQuickItem* layer = window->find("tourLayer");
        return layer && layer->isVisible();
    }
    QRectF rect(const char* name) { return QmlWindow::sceneRect(*window->find(name)); }

    std::unique_ptr<OnboardingViewModel> tour;
    std::unique_ptr<QmlWindow> window;
};

TEST_F(TourOverlayTest, AControlNotOnScreenKeepsTheLayerHiddenUntilAFrameFindsIt) {
    show(400);
    tour->startIfFirstRun();
    ASSERT_TRUE(tour->active());
    // Three frames with the anchor hidden: the tour is active, yet the layer stays off.
    for (int frame = 0; frame < 3; ++frame) {
        QTest::qWait(50);
        EXPECT_FALSE(layerShows()) << "frame " << frame;
    }

    window->find("late")->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return layerShows(); }));
    EXPECT_EQ(tour->stepIndex(), 0);
    // In a width of 400 the control sits at x 330 (322 once grown by 8), past 400 − 8 − 231 = 161,
    // so the clamp moves the card to 161.
    EXPECT_EQ(rect("tourCard").left(), 400 - 239) << "clamped to the width less card and margin";
    EXPECT_FALSE(window->find("tourPrevButton")->isVisible());
    EXPECT_EQ(window->find("tourNextButton")->property("text").toString(), u"Done"_s)
        << "a tour of one step";
}

TEST_F(TourOverlayTest, InAWindowNarrowerThanTheCardItStaysAtTheMarginAndTheCutOutStays) {
    show(400);
    window->find("late")->setVisible(true);
    tour->startIfFirstRun();
    ASSERT_TRUE(waitFor([&] { return layerShows(); }));
    const QRectF before = rect("late");

    // At width 200 the anchor's x follows the width and moves, but the overlay keeps the rectangle
    // measured for the step; the card stays at 8 because 200 − 239 falls below the margin.
    window->window().resize(200, 300);
    ASSERT_TRUE(waitFor([&] { return rect("late") != before; })) << "the control moved";
    window->window().grabWindow();
    EXPECT_EQ(rect("tourCard").left(), 8);
    // The cut-out keeps the rectangle measured for the step.
    EXPECT_EQ(window->find("tourLayer")->property("target").toRectF(),
              before.adjusted(-8, -8, 8, 8));
}

} // namespace
} // namespace zorvek
