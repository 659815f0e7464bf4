#pragma once
// Asking the user's media player what it plays, over MPRIS on D-Bus: every
// service named "org.mpris.MediaPlayer2.*" is a player.
#include <QDBusConnection>

#include <functional>

#include "client/PlayerAnnouncement.h"

class QObject;

/// Asks the players on bus without waiting: every question is sent at once
/// and the answers come in through the event loop, so players that never
/// answer cannot hold up the window. done gets the chosen player's track
/// (see ChooseAnsweredPlayer; Found is false when no player answered) once
/// everything has answered or deadlineMs has passed, whichever comes first,
/// and exactly once, unless context goes first: then never.
void StartMprisQuery(const QDBusConnection& bus, QObject* context,
                     std::function<void(const TNowPlaying& now)> done, int deadlineMs = kPlayerQueryDeadlineMs);
