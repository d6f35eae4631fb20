#pragma once
// Saves a picture of a window for the test run's screenshot folder (build/screenshots),
// so every window's look, Chinese texts included, can be checked by eye after ./test.

#include <QDir>
#include <QString>
#include <QWidget>

namespace qelutest {

inline QString screenshotFolder()
{
#ifdef QELU_SCREENSHOT_DIR
    return QStringLiteral(QELU_SCREENSHOT_DIR);
#else
    return QDir::temp().filePath(QStringLiteral("qelu-screenshots"));
#endif
}

// Returns the file written, or an empty text when it could not be written.
inline QString saveScreenshot(QWidget* window, const QString& name)
{
    QDir().mkpath(screenshotFolder());
    const QString path = QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"));
    return window->grab().save(path) ? path : QString();
}

} // namespace qelutest
