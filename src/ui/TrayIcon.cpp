#include "ui/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include "ui/QtText.h"
#include "ui/components/TaskbarButton.h"

namespace {

/// The program's icon where the window has none: a blue tile with a "Z".
QIcon DrawnIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x1F, 0x5F, 0xBF));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(22);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("Z"));
  return QIcon(pixmap);
}

}  // namespace

TTrayIcon::TTrayIcon(QWidget* window) : QObject(window), window_(window) {
  QIcon icon = window_->windowIcon();
  if (icon.isNull() || icon.availableSizes().isEmpty()) icon = DrawnIcon();
  icon_ = new QSystemTrayIcon(icon, this);
  popupMenuTray_ = new QMenu(window_);
  Przywr1 =
      popupMenuTray_->addAction(QStringLiteral("Przywróć okno"), this, [this] { Logic.Przywr1Click(); });
  Minimalizujokno1 = popupMenuTray_->addAction(QStringLiteral("Minimalizuj okno"), this,
                                               [this] { Logic.MinimalizujoknoClick(); });
  popupMenuTray_->addSeparator();
  Zamknij1 =
      popupMenuTray_->addAction(QStringLiteral("Zamknij Zelk"), this, [this] { Logic.Zamknij1Click(); });
  icon_->setContextMenu(popupMenuTray_);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) Logic.IconClicked();
  });
}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::TrayAvailable() const {
  return Available ? Available() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetTrayVisible(bool visible) { icon_->setVisible(visible); }

void TTrayIcon::SetTrayHint(const std::string& hint) { icon_->setToolTip(ToQ(hint)); }

void TTrayIcon::SetTaskbarButton(bool shown) { ::SetTaskbarButton(window_, shown); }

bool TTrayIcon::WindowVisible() const { return window_->isVisible(); }

void TTrayIcon::ShowWindow() {
  if (window_->isMinimized()) window_->showNormal();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void TTrayIcon::HideWindow() {
  // A minimised window leaves the minimised state while it is still shown:
  // on X11 clearing that state maps the window, and done after hide() it
  // maps a window Qt no longer paints, an empty frame on the desktop.
  if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->hide();
}

void TTrayIcon::CloseWindowWithoutQuestion() {
  if (CloseWithoutQuestion)
    CloseWithoutQuestion();
  else
    window_->close();
}
