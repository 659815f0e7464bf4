/*
 * Puts the program's hint timing in force: a proxy style answers the wake-up delay, and an
 * application-wide filter gives every control without a hint time of its own the hide pause just
 * before its tool-tip event. InstallHintTiming recognises an earlier call by a named direct child
 * of the application and then returns, so a second call adds neither a filter nor a style.
 */
#include "ui/components/HintTiming.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QWidget>

namespace {

/// The application's style with the hint pause of this program.
class THintTimingStyle : public QProxyStyle {
 public:
  explicit THintTimingStyle(const QString& base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // Only the wake-up delay is replaced; every other hint comes from the base style.
    if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

/// Gives a control's hint its hide pause just before the hint is shown.
class THintHidePause : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A negative duration means the control set no time of its own, so a time the control chose is
    // kept.
    if (event->type() == QEvent::ToolTip)
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->toolTipDuration() < 0)
        w->setToolTipDuration(kHintHidePauseMs);
    // Returning false lets the tool-tip event go on, so the hint is still shown.
    return false;
  }
};

}  // namespace

void InstallHintTiming() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  static const QString marker = QStringLiteral("zelkHintHidePause");
  // Without a QApplication nothing is installed.
  if (!app || app->findChild<QObject*>(marker, Qt::FindDirectChildrenOnly)) return;
  // An application style that is already this proxy is not wrapped a second time.
  if (!dynamic_cast<THintTimingStyle*>(QApplication::style()))
    QApplication::setStyle(new THintTimingStyle(QApplication::style()->name()));
  auto* filter = new THintHidePause(app);
  filter->setObjectName(marker);
  app->installEventFilter(filter);
}
