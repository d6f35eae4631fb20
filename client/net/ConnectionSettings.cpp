/*
 * Holds the one process-wide ConnectionSettings, created on first use.
 */
#include "net/ConnectionSettings.h"

ConnectionSettings& ConnectionSettings::current()
{
    static ConnectionSettings settings;
    return settings;
}
