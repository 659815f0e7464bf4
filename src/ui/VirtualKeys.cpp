/*
 * Turns Qt key events and shortcuts into the core's virtual-key codes and key strokes.
 * VirtualKeyOf tries, in order: keypad digits, Qt's own letter and digit codes, the physical key
 * by its X11 code, a table of named keys, function keys, and last the shifted digit symbols.
 * KeyStrokeOf adds the modifier flags to that code. IsActivityEvent is a separate test for the
 * application's event filter.
 */
#include "ui/VirtualKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

/// The keys of the main block by their X11 (evdev) key codes: what a
/// modifier turned into another character still names its key here.
int VirtualKeyOfScanCode(quint32 code) {
  // Each string is indexed by the code minus its row's first code, and each range covers exactly
  // its string's characters: code 38 gives 'A', code 19 gives '0', code 58 gives 'M'.
  static const char digits[] = "1234567890";       // codes 10..19
  static const char upperRow[] = "QWERTYUIOP";     // 24..33
  static const char middleRow[] = "ASDFGHJKL";     // 38..46
  static const char lowerRow[] = "ZXCVBNM";        // 52..58
  if (code >= 10 && code <= 19) return digits[code - 10];
  if (code >= 24 && code <= 33) return upperRow[code - 24];
  if (code >= 38 && code <= 46) return middleRow[code - 38];
  if (code >= 52 && code <= 58) return lowerRow[code - 52];
  // Any other code gives 0, including the 0 passed when the platform gives none, so the caller
  // goes on to its key tables.
  return 0;
}

/// Shifted digits of the common layout, for platforms that give no key code.
int DigitOfShiftedSymbol(int qtKey) {
  // Used only after the scan code gave nothing: "!" gives '1' and "(" gives '9'.
  switch (qtKey) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}

}  // namespace

int VirtualKeyOf(int qtKey, quint32 nativeScanCode, bool keypad) {
  // Keypad digits get codes of their own: keypad 7 gives 0x60 + 7 = 0x67, which is 103.
  if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + (qtKey - Qt::Key_0);
  // Letters and digits keep their codes, so a layout's own letters count.
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  // Reached only for keys Qt names neither a Latin letter nor a digit, such as "!" or a layout's
  // other letters; the physical key's X11 code still gives its letter or digit, so "!" on code 10
  // gives '1'.
  if (int vk = VirtualKeyOfScanCode(nativeScanCode)) return vk;
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 18;
    default: break;
  }
  // Function keys are consecutive: F1 gives 0x70 and F5 gives 0x74, up to F24.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
  // The last resort, for platforms without a scan code; 0 for anything not in that table.
  return DigitOfShiftedSymbol(qtKey);
}

int VirtualKeyOf(const QKeyEvent& event) {
  // The keypad modifier only chooses keypad digit codes here; KeyStrokeOf leaves it out of the
  // modifier flags.
  return VirtualKeyOf(event.key(), event.nativeScanCode(), event.modifiers() & Qt::KeypadModifier);
}

namespace {

TKeyStroke WithModifiers(int vk, Qt::KeyboardModifiers m) {
  // The four flags are read separately; the keypad modifier is not among them.
  return TKeyStroke{vk, m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier),
                    m.testFlag(Qt::MetaModifier)};
}

}  // namespace

TKeyStroke KeyStrokeOf(const QKeyEvent& event) { return WithModifiers(VirtualKeyOf(event), event.modifiers()); }

TKeyStroke KeyStrokeOf(const QKeySequence& shortcut) {
  if (shortcut.isEmpty()) return {};
  // Only the first combination counts. Scan code 0 is passed because a shortcut names no physical
  // key, so a shifted symbol in it resolves through DigitOfShiftedSymbol.
  const QKeyCombination first = shortcut[0];
  return WithModifiers(VirtualKeyOf(first.key(), 0, first.keyboardModifiers().testFlag(Qt::KeypadModifier)),
                       first.keyboardModifiers());
}

bool IsActivityEvent(const QObject* receiver, const QEvent* event) {
  if (event->type() != QEvent::MouseMove && event->type() != QEvent::KeyPress) return false;
  // Only the delivery to a window object counts, so a press passed on again to a widget and its
  // parents is counted once.
  return receiver && receiver->isWindowType();
}
