#pragma once
// A freedesktop notification over the session bus; without a session bus or
// a notification service nothing happens and nothing is reported.
#include <QString>

void DesktopNotification(const QString& title, const QString& text);
