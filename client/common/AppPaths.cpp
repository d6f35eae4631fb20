/*
 * Resolves the data and settings folders from QELU_HOME, the XDG variables and the home folder,
 * and each result ends in exactly one added slash. dataRoot and settingsFolder both prefer
 * QELU_HOME, made absolute. Without it they fall back to their XDG folder plus "/Qelu".
 */
#include "common/AppPaths.h"

#include <QDir>

namespace {

QString withSlash(QString path)
{
    // The slash is added only when it is missing, so a path that already ends in '/' is not
    // doubled.
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path;
}

QString xdgFolder(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules say a relative value is invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return value;
    }
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

} // namespace

QString AppPaths::dataRoot()
{
    const QString home = qEnvironmentVariable("QELU_HOME");
    if (!home.isEmpty()) {
        // absolutePath resolves a relative QELU_HOME against the working folder at the time of the
        // call.
        return withSlash(QDir(home).absolutePath());
    }
    return usualDataRoot();
}

QString AppPaths::usualDataRoot()
{
    return withSlash(xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Qelu"));
}

QString AppPaths::settingsFolder()
{
    const QString home = qEnvironmentVariable("QELU_HOME");
    if (!home.isEmpty()) {
        return withSlash(QDir(home).absolutePath());
    }
    return withSlash(xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Qelu"));
}
