// The notice that the account signed in elsewhere: its slide into the corner, its click
// that asks for a new sign-in, and that a closed notice is gone.

#include "main/TOfflineForm.h"
#include "common/LinkLabel.h"

#include "Screenshot.h"
#include "WaitFor.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qelutest::waitFor;

// Delivers the posted DeferredDelete events at once, so a form closed with WA_DeleteOnClose (which
// schedules deleteLater) is destroyed before the next check instead of at some later event loop
// turn.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TOfflineFormTest, SlidesUpIntoTheCornerOfTheWorkArea)
{
    // QPointer becomes null when the form is destroyed, which is how the end of each test proves
    // that closing deleted it.
    QPointer<TOfflineForm> form = new TOfflineForm;
    EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->size(), QSize(234, 115));
    auto* text = form->findChild<LinkLabel*>(QStringLiteral("lblInform"));
    auto* close = form->findChild<LinkLabel*>(QStringLiteral("imgClose"));
    // ASSERT ends the test here, so a renamed child never leads to a null dereference below.
    ASSERT_TRUE(text && close);
    EXPECT_EQ(text->text(), QStringLiteral("你已在另一个客户端登录，单击此处重新登录"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("关闭"));

    form->showSliding();
    const QPoint rest = form->restingPosition();
    const QRect area = form->screen()->availableGeometry();
    // The resting corner sits flush with the bottom right of the available geometry; for example,
    // an area starting at 0 with width 1920 gives rest.x() 1920 - 234 = 1686.
    EXPECT_EQ(rest.x() + form->width(), area.left() + area.width());
    EXPECT_EQ(rest.y() + form->height(), area.top() + area.height());
    // It starts below its place, at its own x, and rises.
    EXPECT_EQ(form->x(), rest.x());
    // Checked right after showSliding, before the animation has moved it: a larger y means it is
    // still below its place.
    EXPECT_GT(form->y(), rest.y());
    // Polls for up to 5000 ms until the slide reaches the resting point.
    EXPECT_TRUE(waitFor([&] { return form->pos() == rest; }, 5000));
    EXPECT_FALSE(qelutest::saveScreenshot(form, QStringLiteral("TOfflineForm")).isEmpty());

    form->close();
    runDeferredDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(TOfflineFormTest, ClickingTheTextAsksForSignInAndDestroysTheNotice)
{
    QPointer<TOfflineForm> form = new TOfflineForm;
    // The spy must exist before the click, or the emission is not counted.
    QSignalSpy signInAgain(form.data(), &TOfflineForm::signInAgain);
    form->showSliding();
    QTest::mouseClick(form->findChild<LinkLabel*>(QStringLiteral("lblInform")), Qt::LeftButton);
    EXPECT_EQ(signInAgain.size(), 1);
    // Hidden at once, but only destroyed when the deferred deletes are run below.
    EXPECT_FALSE(form->isVisible());
    runDeferredDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(TOfflineFormTest, CloseImageClosesWithoutSignIn)
{
    QPointer<TOfflineForm> form = new TOfflineForm;
    QSignalSpy signInAgain(form.data(), &TOfflineForm::signInAgain);
    form->showSliding();
    QTest::mouseClick(form->findChild<LinkLabel*>(QStringLiteral("imgClose")), Qt::LeftButton);
    runDeferredDeletes();
    EXPECT_TRUE(form.isNull());
    // Checked after destruction too, so no late emission on the way out is missed.
    EXPECT_EQ(signInAgain.size(), 0);
}

// Each conflict gets a notice of its own.
TEST(TOfflineFormTest, NoticesAreIndependent)
{
    QPointer<TOfflineForm> first = new TOfflineForm;
    QPointer<TOfflineForm> second = new TOfflineForm;
    first->showSliding();
    second->showSliding();
    first->close();
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    // ASSERT, because the next line dereferences second.
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    second->close();
    runDeferredDeletes();
    EXPECT_TRUE(second.isNull());
}

} // namespace
