#include "ui/AccessibleNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>

namespace {

// The name last taken from the hint, so that a later hint replaces it but
// never a name given on purpose.
constexpr char kHintNameProperty[] = "zelkNameFromHint";

class THintNamer : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ToolTipChange)
      if (auto* button = qobject_cast<QAbstractButton*>(watched)) NameButtonFromHint(button);
    return false;
  }
};

}  // namespace

void NameButtonFromHint(QAbstractButton* button) {
  const QString hint = button->toolTip();
  const QString name = button->accessibleName();
  const QVariant taken = button->property(kHintNameProperty);
  if (!name.isEmpty() && (!taken.isValid() || taken.toString() != name)) return;
  // A caption with a hint: the hint says more ("B" against "Pogrubienie").
  if (hint.isEmpty() && !taken.isValid()) return;
  button->setAccessibleName(hint);
  button->setProperty(kHintNameProperty, hint);
}

void InstallAccessibleNames(QCoreApplication* app) {
  static QPointer<QCoreApplication> installedOn;
  if (installedOn == app) return;
  installedOn = app;
  app->installEventFilter(new THintNamer(app));
  for (QWidget* w : QApplication::allWidgets())
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->toolTip().isEmpty())
      NameButtonFromHint(button);
}
