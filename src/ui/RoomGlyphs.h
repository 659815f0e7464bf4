#pragma once
// The pictures of a room tab's buttons, drawn in code: each says what its
// button does at a glance; the hints still name it.
#include <QIcon>

enum class TRoomGlyph {
  Topic,      // pencil
  Clear,      // eraser on a page
  Guest,      // palette
  Whois,      // magnifying glass over a globe
  Kick,       // arrow out of a door
  BanIP,      // "no entry" sign over a network plug
  Mute,       // speaker, crossed out
  Ban,        // "no entry" sign
  Priv,       // two speech bubbles
  Info,       // "i" in a blue disc
  Buddies,    // list with a heart
  Ignored,    // list with a "no entry" sign
  AddFriend,  // heart with a plus
  AddIgnore,  // person, crossed out
  Images,     // smiling face
  Sounds,     // note
};

/// The picture of a room tab button, 28 x 24 pixels.
QIcon RoomGlyph(TRoomGlyph glyph);
