#pragma once
// Asking the user's media player what it plays, over MPRIS on D-Bus: every
// service named "org.mpris.MediaPlayer2.*" is a player.
#include <QDBusConnection>

#include "conversations/PlayerAnnouncement.h"

/// The chosen player's track (see ChoosePlayer); Found is false when no
/// player answers. Each question to the bus waits at most timeoutMs, so a
/// stuck player delays the menu item briefly instead of freezing it.
TNowPlaying QueryMprisPlayer(const QDBusConnection& bus, int timeoutMs = 500);
