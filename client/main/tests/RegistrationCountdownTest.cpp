// The ten seconds before the automatic sign-in, driven tick by tick.

#include "main/RegistrationCountdown.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Builds the exact text the countdown should emit for a given second count. For example, line(10)
// is "10" followed by the fixed suffix, so the comparisons below check the whole string.
QString line(int seconds)
{
    return QString::number(seconds) + QStringLiteral(" 秒钟后将自动为您登录");
}

TEST(RegistrationCountdownTest, ShowsNineToOneAndFinishesOnceAtTheFollowingTick)
{
    // Nothing here waits on real time: each tick() call stands for one elapsed second.
    RegistrationCountdown countdown;
    QSignalSpy texts(&countdown, &RegistrationCountdown::textChanged);
    QSignalSpy finished(&countdown, &RegistrationCountdown::finished);

    countdown.start();
    // start() emits exactly one text, the one for 10 seconds.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.takeFirst().at(0).toString(), line(10));
    // takeFirst() empties the spy after each check, so a size of 1 proves that each tick emits
    // exactly one text.
    for (int expected = 9; expected >= 1; --expected) {
        countdown.tick();
        ASSERT_EQ(texts.size(), 1) << expected;
        EXPECT_EQ(texts.takeFirst().at(0).toString(), line(expected));
        EXPECT_EQ(finished.size(), 0) << expected;
    }
    EXPECT_TRUE(countdown.isActive());

    // The tick after "1" emits no text for 0. It emits finished instead and leaves the countdown
    // inactive.
    countdown.tick(); // the tenth second
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_FALSE(countdown.isActive());

    // Once finished, neither further ticks nor signInNow() may emit finished a second time.
    countdown.tick();
    countdown.signInNow();
    EXPECT_EQ(finished.size(), 1);
}

TEST(RegistrationCountdownTest, SignInNowFinishesAtOnceAndOnlyOnce)
{
    RegistrationCountdown countdown;
    QSignalSpy finished(&countdown, &RegistrationCountdown::finished);
    countdown.start();
    countdown.tick();
    countdown.tick();
    // Two ticks from 10 leave 8, so signInNow() below cuts a countdown that is still running.
    EXPECT_EQ(countdown.remaining(), 8);

    countdown.signInNow();
    EXPECT_EQ(finished.size(), 1);
    countdown.signInNow();
    for (int i = 0; i < 10; ++i) {
        countdown.tick();
    }
    EXPECT_EQ(finished.size(), 1);
}

TEST(RegistrationCountdownTest, StoppedCountdownNeverFinishesAndStartsAgainFromTen)
{
    RegistrationCountdown countdown;
    QSignalSpy finished(&countdown, &RegistrationCountdown::finished);
    countdown.start();
    countdown.tick();
    // After stop(), neither ticks nor signInNow() reach finished.
    countdown.stop();
    for (int i = 0; i < 10; ++i) {
        countdown.tick();
    }
    countdown.signInNow();
    EXPECT_EQ(finished.size(), 0);

    // The spy is created only after stop(), so it counts nothing but the restart's emission, which
    // is again the text for 10.
    QSignalSpy texts(&countdown, &RegistrationCountdown::textChanged);
    countdown.start();
    EXPECT_EQ(countdown.remaining(), 10);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), line(10));
}

} // namespace
