/*
 * Holds the one shared notification object, built on first use.
 */
#include "string/notifications.h"

Notifications& Notifications::center()
{
    static Notifications instance;
    return instance;
}
