#pragma once
// The one place where Qt's key codes become the virtual-key codes the input
// rules of the core are stated in: the code of the key pressed, whatever the
// modifiers made of it ("!" is still the key 1, AltGr+A the key A).
#include <QtGlobal>

#include "client/MainWindowRules.h"

class QEvent;
class QKeyEvent;
class QKeySequence;
class QObject;

/// The virtual-key code of a key press; 0 for a key the rules never name.
int VirtualKeyOf(const QKeyEvent& event);
/// The same from its parts: Qt's key code, the X11 key code of the
/// physical key (0 when the platform gives none) and whether the key is on
/// the keypad (its digits have codes of their own, 96..105).
int VirtualKeyOf(int qtKey, quint32 nativeScanCode, bool keypad = false);

/// A key press, or the first key of a shortcut, as the core's key stroke.
/// The keypad modifier is left out: it names where a key is, not a key held.
TKeyStroke KeyStrokeOf(const QKeyEvent& event);
TKeyStroke KeyStrokeOf(const QKeySequence& shortcut);

/// Whether an event seen by the application's event filter is one physical
/// mouse move or key press, counted once: the platform hands each to one
/// window first, which passes it on to a widget and its parents as further
/// deliveries of the same press.
bool IsActivityEvent(const QObject* receiver, const QEvent* event);
