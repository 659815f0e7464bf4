/*
 * Tests that a key press becomes a virtual-key code taken from the physical key, that an input
 * event is counted once however many widgets it is delivered to, and that presses and menu
 * shortcuts turn into comparable TKeyStroke values. The two key tests are driven by tables of
 * synthetic QKeyEvents that carry a native scan code but no native virtual key. The counting test
 * installs an application-wide filter on a shown window and compares every delivery it sees with
 * the deliveries IsActivityEvent accepts.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>

#include "ui/VirtualKeys.h"

// Each case pairs the character Qt reports with the scan code of the key pressed. The expected
// code follows the key, not the character: AltGr+A yields Ą and still expects 'A'. With scan code
// 0 a shifted symbol is still traced back to its digit, while a Polish letter gets 0.
TEST(VirtualKeys, KeysAreNamedByTheKeyWhateverTheModifiersMadeOfThem) {
  struct TCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    int vk;
  } cases[] = {
      {"a", Qt::Key_A, Qt::NoModifier, 38, 'A'},
      {"A", Qt::Key_A, Qt::ShiftModifier, 38, 'A'},
      {"AltGr+A (Polish)", 0x104 /* Ą */, Qt::GroupSwitchModifier, 38, 'A'},
      {"AltGr+Z (Polish)", 0x17B /* Ż */, Qt::GroupSwitchModifier, 52, 'Z'},
      {"Shift+1", Qt::Key_Exclam, Qt::ShiftModifier, 10, '1'},
      {"Shift+2", Qt::Key_At, Qt::ShiftModifier, 11, '2'},
      {"Shift+1 without a key code", Qt::Key_Exclam, Qt::ShiftModifier, 0, '1'},
      {"0", Qt::Key_0, Qt::NoModifier, 19, '0'},
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, 55, 'V'},
      {"keypad 1", Qt::Key_1, Qt::KeypadModifier, 87, 97},
      {"Enter", Qt::Key_Return, Qt::NoModifier, 36, 13},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 104, 13},
      {"F5", Qt::Key_F5, Qt::NoModifier, 71, 0x74},
      {"comma", Qt::Key_Comma, Qt::NoModifier, 59, 0},
      {"Polish letter without a key code", 0x104 /* Ą */, Qt::NoModifier, 0, 0},
  };
  for (const TCase& c : cases) {
    // The native virtual key and native modifiers are passed as 0, so VirtualKeyOf has only the Qt
    // key, the modifiers and the scan code to work from.
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
    EXPECT_EQ(VirtualKeyOf(event), c.vk) << c.name;
  }
}

TEST(VirtualKeys, EachPhysicalInputEventCountsOnce) {
  // A filter on the application sees a press at the window, then at the
  // widget and each parent it is passed to.
  struct TCounter : QObject {
    // Seen counts every delivery of a move or a press; Activity counts only those IsActivityEvent
    // accepts.
    int Activity = 0, Seen = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::MouseMove || event->type() == QEvent::KeyPress) ++Seen;
      if (IsActivityEvent(watched, event)) ++Activity;
      // Returning false lets each event go on to its target and its parents, so the repeated
      // deliveries reach the filter too.
      return false;
    }
  } counter;
  QMainWindow window;
  auto* inner = new QWidget(&window);
  // Mouse tracking on both widgets means plain moves, with no button held, are delivered at all.
  inner->setMouseTracking(true);
  window.setCentralWidget(inner);
  window.setMouseTracking(true);
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The filter is installed only after the window is exposed, so events from showing it are not
  // counted.
  qApp->installEventFilter(&counter);
  for (int i = 0; i < 6; ++i) QTest::mouseMove(window.windowHandle(), QPoint(50 + 10 * i, 60));
  QTest::keyClick(window.windowHandle(), Qt::Key_A);
  qApp->removeEventFilter(&counter);
  // 6 moves plus 1 key click give 7, with nothing extra counted for the click's release.
  EXPECT_EQ(counter.Activity, 7);
  EXPECT_GT(counter.Seen, counter.Activity) << "the deliveries beyond the first were seen and not counted";
}

// A press meets the menu's shortcuts as key strokes: each side is translated
// at this boundary, and a press takes an item only where the two agree.
TEST(VirtualKeys, PressesAndShortcutsBecomeTheSameKeyStrokes) {
  struct TCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    QKeySequence shortcut;
    // Whether the press should equal the shortcut's stroke.
    bool same;
  } cases[] = {
      {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, 38, QKeySequence(Qt::CTRL | Qt::Key_A), true},
      {"Ctrl+D", Qt::Key_D, Qt::ControlModifier, 40, QKeySequence(Qt::CTRL | Qt::Key_D), true},
      {"Alt+F4", Qt::Key_F4, Qt::AltModifier, 70, QKeySequence(Qt::ALT | Qt::Key_F4), true},
      {"F2", Qt::Key_F2, Qt::NoModifier, 68, QKeySequence(Qt::Key_F2), true},
      // A layout whose letters are not Latin still names the key.
      {"Ctrl+L on a Cyrillic layout", 0x434 /* д */, Qt::ControlModifier, 46, QKeySequence(Qt::CTRL | Qt::Key_L),
       true},
      {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 38, QKeySequence(Qt::CTRL | Qt::Key_A),
       false},
      {"A alone", Qt::Key_A, Qt::NoModifier, 38, QKeySequence(Qt::CTRL | Qt::Key_A), false},
      {"Ctrl+F2", Qt::Key_F2, Qt::ControlModifier, 68, QKeySequence(Qt::Key_F2), false},
  };
  for (const TCase& c : cases) {
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
    // Both sides go through KeyStrokeOf and are compared as strokes. Extra modifiers or missing
    // ones make the press differ.
    EXPECT_EQ(KeyStrokeOf(event) == KeyStrokeOf(c.shortcut), c.same) << c.name;
  }
  EXPECT_EQ(KeyStrokeOf(QKeySequence()), TKeyStroke{});
  const TKeyStroke ctrlS = KeyStrokeOf(QKeySequence(Qt::CTRL | Qt::Key_S));
  // Ctrl+S gives key 'S' with only the second of the four flags set.
  EXPECT_EQ(ctrlS, (TKeyStroke{'S', false, true, false, false}));
}
