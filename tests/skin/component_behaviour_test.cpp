/*
 * Clicks and presses the skin's buttons, labels, images and forms, and checks what reaches the
 * application or the window. The button tests install a recording application with SetApplication,
 * click, and then compare the recorded calls; the drag and move tests count the form's signals
 * with QSignalSpy instead. The installed application outlives a single test body, so the fixture
 * takes it away again after each test, and a test that needs one installs its own before the first
 * click.
 */
#include "demo_skin.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/iu_application.h"
#include "skin/labels.h"
#include "skin_test_util.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kelp::skin {
namespace {

// Records what the buttons asked for; StartGame can be made to fail.
class RecordingApplication : public IuApplication {
public:
    // Holds the calls in the order they came, with the URL joined to the name for OpenURL, so one
    // comparison checks the target, the order and the argument.
    std::vector<std::string> calls;
    bool failStart = false;
    QWidget* watched = nullptr;
    // Starts as true, so a test that expects false also proves that a call came in while the
    // watched widget was disabled.
    bool enabledDuringCall = true;

    // The call is noted before the throw, so the record and the watched widget's state are there
    // even when the start fails.
    void StartGame() override {
        Note("StartGame");
        if (failStart)
            throw std::runtime_error("client missing");
    }
    void CloseClient() override { Note("CloseClient"); }
    void NewAccount() override { Note("NewAccount"); }
    void ChangePassWord() override { Note("ChangePassWord"); }
    void GetBackPassWord() override { Note("GetBackPassWord"); }
    void OpenURL(const std::string& url) override { Note("OpenURL " + url); }
    void GameConfig() override { Note("GameConfig"); }

private:
    // Samples the watched widget while the button is still inside its call; once Click has
    // returned or thrown, that state can no longer be seen.
    void Note(std::string call) {
        calls.push_back(std::move(call));
        if (watched)
            enabledDuringCall = watched->isEnabled();
    }
};

class ComponentBehaviour : public testing::Test {
protected:
    // Without this the next test would still have an application, and the one that checks buttons
    // without an application depends on there being none.
    void TearDown() override { SetApplication(nullptr); }
};

TEST_F(ComponentBehaviour, ButtonsCallTheApplication) {
    auto app = std::make_shared<RecordingApplication>();
    SetApplication(app);
    auto form = NewSkinForm();
    auto* url = new TuURLButton(form.get());
    url->URL = "https://example.test/pay";
    url->URLKind = "ukPayPage";
    // The order here is the order of the expected calls below, and buttons[0] must stay the start
    // button for the mouse click at the end.
    std::vector<TuImageButton*> buttons = {
        new TuStartBtton(form.get()),        url,
        new TuCloseButton(form.get()),       new TuConfigButton(form.get()),
        new TuRegisterButton(form.get()),    new TuChangePassButton(form.get()),
        new TuGetBackPassButton(form.get()),
    };
    for (TuImageButton* button : buttons)
        button->Click();
    EXPECT_EQ(app->calls, (std::vector<std::string>{"StartGame", "OpenURL https://example.test/pay",
                                                    "CloseClient", "GameConfig", "NewAccount",
                                                    "ChangePassWord", "GetBackPassWord"}));

    // a real mouse click goes the same way
    app->calls.clear();
    form->show();
    // QTest clicks the centre of a widget by default, so the button gets a size of its own for the
    // click to land in.
    buttons[0]->resize(40, 20);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(app->calls, std::vector<std::string>{"StartGame"});
}

TEST_F(ComponentBehaviour, StartButtonIsDisabledDuringTheCallAndEnabledAfterAFailure) {
    auto app = std::make_shared<RecordingApplication>();
    SetApplication(app);
    auto form = NewSkinForm();
    auto* start = new TuStartBtton(form.get());
    app->watched = start;
    app->failStart = true;
    // The exception must come out of Click to the caller, and the button must still be enabled
    // again on that way out.
    EXPECT_THROW(start->Click(), std::runtime_error);
    EXPECT_FALSE(app->enabledDuringCall);
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(ComponentBehaviour, WithoutAnApplicationButtonsAreInertAndCloseClosesItsOwnForm) {
    auto preview = NewSkinForm();
    auto other = NewSkinForm();
    auto* close = new TuCloseButton(preview.get());
    auto* start = new TuStartBtton(preview.get());
    preview->show();
    other->show();
    start->Click();
    // With nothing to call, the start button must not be left disabled after its click.
    EXPECT_TRUE(start->isEnabled());
    close->Click();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(other->isVisible());
}

// Labels, images and the empty form drag the window, but never in design mode.
TEST_F(ComponentBehaviour, PressesDragTheWindowOutsideDesignMode) {
    auto form = NewSkinForm();
    form->resize(300, 200);
    auto* label = new TuLable(form.get());
    label->setGeometry(10, 10, 100, 20);
    auto* image = new TuImage(form.get());
    image->setGeometry(10, 50, 40, 40);
    form->show();
    QSignalSpy drags(form.get(), &TuCustomForm::SystemMoveRequested);

    // The form's own press at (2, 2) lies above and to the left of both children, which start at
    // (10, 10) and (10, 50), so it hits the empty form.
    const std::initializer_list<QWidget*> targets = {label, image, form.get()};
    auto designing = [&targets](bool on) {
        for (QWidget* w : targets)
            AsComponent(w)->SetDesigning(on);
    };
    // Design mode is switched for the three together, so no target is tested while another is
    // still in the other mode. The count is cleared per target but not between its two presses:
    // the 1 at the end stands for the second press alone.
    for (QWidget* target : targets) {
        drags.clear();
        designing(true);
        QTest::mousePress(target, Qt::RightButton, {}, QPoint(2, 2));
        QTest::mouseRelease(target, Qt::RightButton, {}, QPoint(2, 2));
        EXPECT_EQ(drags.count(), 0) << target->metaObject()->className();
        designing(false);
        QTest::mousePress(target, Qt::RightButton, {}, QPoint(2, 2));
        QTest::mouseRelease(target, Qt::RightButton, {}, QPoint(2, 2));
        EXPECT_EQ(drags.count(), 1) << target->metaObject()->className();
    }
}

TEST_F(ComponentBehaviour, FormReportsMovesAndResizes) {
    auto form = NewSkinForm();
    form->show();
    QSignalSpy changes(form.get(), &TuCustomForm::WindowPosChanged);
    form->resize(320, 240);
    form->move(40, 30);
    // Window changes may be delivered later by the event loop, so this waits for two reports, and
    // accepts more, instead of counting at once.
    EXPECT_TRUE(test::WaitUntil([&] { return changes.count() >= 2; }));
}

} // namespace
} // namespace kelp::skin
