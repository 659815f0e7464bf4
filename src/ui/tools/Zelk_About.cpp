/*
 * Builds the about box from AboutInfo: logo, product name in a doubled bold font, version, notice
 * and two link labels, all on one panel. A link click passes IsOpenableUrl and then goes to
 * OpenUrl. By default OpenUrl opens the link through QDesktopServices and warns when that fails,
 * and the owner may replace it. Each showing makes the box slightly transparent.
 */
#include "ui/tools/Zelk_About.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/ErrorTexts.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"
#include "tools/AboutInfo.h"
#include "ui/ColorScheme.h"
#include "ui/Glyphs.h"
#include "ui/QtText.h"

namespace {

/// A label showing a link; a click hands the address to open.
QLabel* LinkLabel(const QString& text, const QString& url, QWidget* parent) {
  // Both parts are HTML-escaped, so a character such as & or " cannot break the anchor markup.
  auto* label = new QLabel(
      QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // With external opening off, Qt only emits linkActivated, so every click passes through the
  // check below.
  label->setOpenExternalLinks(false);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  const TAboutInfo info = AboutInfo();
  setWindowTitle(QStringLiteral("Informacje o Zelk"));
  setModal(true);
  OpenUrl = [this](const std::string& url) {
    if (!QDesktopServices::openUrl(QUrl(ToQ(url))))
      QMessageBox::warning(this, windowTitle(), ToQ(NoBrowserText(url)));
  };

  auto* logo = new QLabel(this);
  logo->setPixmap(QPixmap::fromImage(ZelkLogo(false)).scaledToHeight(48, Qt::SmoothTransformation));
  logo->setAlignment(Qt::AlignCenter);
  auto* product = new QLabel(ToQ(info.Product), this);
  QFont big = product->font();
  big.setPointSize(big.pointSize() * 2);
  big.setBold(true);
  product->setFont(big);
  product->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel(ToQ(info.Version), this);
  version->setAlignment(Qt::AlignCenter);
  // CRLF pairs become single newlines, so each break in the notice is one line.
  auto* notice = new QLabel(ToQ(ReplaceAll("\r\n", "\n", info.Notice)), this);
  notice->setAlignment(Qt::AlignCenter);
  notice->setWordWrap(true);
  WebLink = LinkLabel(QStringLiteral("Strona projektu"), ToQ(info.WebPage), this);
  MailLink = LinkLabel(ToQ(info.Contact), ToQ(info.ContactUrl), this);
  for (QLabel* link : {WebLink, MailLink})
    connect(link, &QLabel::linkActivated, this, [this](const QString& url) {
      // An address that fails IsOpenableUrl, or an unset OpenUrl, leaves the click without effect.
      if (OpenUrl && IsOpenableUrl(FromQ(url))) OpenUrl(FromQ(url));
    });
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setDefault(true);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

  // Everything lies on one panel filling the box (the layout moves the
  // widgets onto it), painted "CSH_Panel" with
  // "CSH_PanelText".
  auto* panel = new QWidget(this);
  MarkAsPanel(panel);
  auto* outer = new QVBoxLayout(this);
  // Zero margins let the panel, and its panel colours, cover the whole box.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(logo);
  layout->addWidget(product);
  layout->addWidget(version);
  layout->addSpacing(8);
  layout->addWidget(notice);
  layout->addSpacing(8);
  layout->addWidget(WebLink);
  layout->addWidget(MailLink);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  buttons->addStretch();
  layout->addLayout(buttons);
  setMinimumWidth(320);
}

void TAboutForm::showEvent(QShowEvent* e) {
  // 230/255 gives about 90% opacity; it is set again on every showing.
  setWindowOpacity(230.0 / 255.0);
  QDialog::showEvent(e);
}
