/*
 * Builds the whois and trace window as a top-level window and passes each edit, choice and click
 * to the TWhoisLogic it owns. The logic updates the window through the TWhoisView methods once
 * SetView has been given this form, and the destructor cuts the logic off from the form again.
 * Errors go through the replaceable ShowMessage, which by default runs a modal box made by
 * NewErrorBox. Escape and Close only hide the window, so its state is kept for the next
 * WhoisAddress.
 */
#include "ui/tools/Zelk_Whois.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "ui/QtText.h"
#include "ui/components/BorderIcons.h"

TWhoisForm::TWhoisForm(std::shared_ptr<TOwnerLink> owner, TWhoisLogic::TWorkers workers, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logic_(std::make_unique<TWhoisLogic>(std::move(owner), std::move(workers))) {
  setWindowTitle(QStringLiteral("Zelk Narzędzia szpiegujące"));
  // No border icons, but a taskbar button of its own.
  RemoveBorderIcons(this, TTaskbarButton::Own);
  setMinimumWidth(600);
  resize(640, 460);
  move(10, 10);

  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Whois && Trace Route"), this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("Sprawdź adres IP :"), group), 0, 0);
  address_ = new QLineEdit(group);
  grid->addWidget(address_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Serwer Whois :"), group), 0, 2);
  servers_ = new QComboBox(group);
  for (const auto& s : kWhoisServers) servers_->addItem(ToQ(s.Caption));
  grid->addWidget(servers_, 0, 3);
  hostNames_ = new QCheckBox(QStringLiteral("Pokazuj nazwy hostów"), group);
  hostNames_->setChecked(true);
  grid->addWidget(hostNames_, 1, 2, 1, 2);
  // The status line has a row of its own under the check box: a trace's
  // statuses name hosts and addresses and need the group's whole width.
  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(new QLabel(QStringLiteral("Status :"), group));
  status_ = new QLabel(group);
  statusRow->addWidget(status_, 1);
  grid->addLayout(statusRow, 2, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  layout->addWidget(group);

  area_ = new QPlainTextEdit(this);
  area_->setReadOnly(true);
  area_->setLineWrapMode(QPlainTextEdit::NoWrap);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The hop lines are columns padded with blanks.
  area_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(area_, 1);

  auto* buttons = new QHBoxLayout;
  whois_ = new QPushButton(QStringLiteral("Whois"), this);
  whois_->setDefault(true);
  whois_->setAutoDefault(true);
  trace_ = new QPushButton(QStringLiteral("Trace"), this);
  cancel_ = new QPushButton(QStringLiteral("Przerwij"), this);
  close_ = new QPushButton(QStringLiteral("Zamknij"), this);
  for (QPushButton* b : {whois_, trace_, cancel_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  connect(address_, &QLineEdit::textEdited, this,
          [this](const QString& t) { logic_->AddressEdited(FromQ(t)); });
  connect(address_, &QLineEdit::returnPressed, this, [this] {
    // Enter starts a whois only while the Whois button is enabled, so the logic's enabling of that
    // button also governs the keyboard path.
    if (whois_->isEnabled()) logic_->WhoisClick();
  });
  connect(servers_, &QComboBox::currentIndexChanged, this, [this](int i) { logic_->ServerChosen(i); });
  connect(hostNames_, &QCheckBox::toggled, this, [this](bool on) { logic_->ShowHostNamesChanged(on); });
  connect(whois_, &QPushButton::clicked, this, [this] { logic_->WhoisClick(); });
  connect(trace_, &QPushButton::clicked, this, [this] { logic_->TraceClick(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { logic_->CancelClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { hide(); });

  ShowMessage = [this](const QString& text) {
    // The box has this window as its parent but is held by a unique_ptr, so it is deleted as soon
    // as exec returns rather than when the window is destroyed.
    std::unique_ptr<QMessageBox> box(NewErrorBox(text));
    box->exec();
  };
  // This comes last, after every widget exists, because the logic may call back into the view from
  // here on.
  logic_->SetView(this);
}

// Unhooks the view first, so the logic calls no view method on a form that is being destroyed.
TWhoisForm::~TWhoisForm() { logic_->SetView(nullptr); }

QMessageBox* TWhoisForm::NewErrorBox(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
  // A short error would make a box too narrow for its title, and the window
  // manager would cut the title short: the box is kept as wide as the title
  // plus room for the title bar's icon and buttons.
  const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle());
  // The spacer spans the grid's whole new bottom row, so its minimum width sets the box's minimum
  // width; for example, a title 200 wide keeps the box at least 320 wide. If the layout is not a
  // grid, the box is returned without the spacer.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(titleWidth + kTitleBarReserve, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  return box;
}

void TWhoisForm::WhoisAddress(const std::string& address) {
  show();
  raise();
  activateWindow();
  logic_->WhoisAddress(address);
}

void TWhoisForm::SetAddress(const std::string& address) { address_->setText(ToQ(address)); }

void TWhoisForm::SetServerIndex(int index) {
  // Signals are blocked so that a server index set by the logic is not reported back to it as
  // ServerChosen.
  QSignalBlocker block(servers_);
  servers_->setCurrentIndex(index);
}

void TWhoisForm::SetStatus(const std::string& text) { status_->setText(ToQ(text)); }

void TWhoisForm::SetAreaLines(const std::vector<std::string>& lines) {
  QString text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A newline goes only between lines, so no empty line trails the text.
    if (i) text += QLatin1Char('\n');
    text += ToQ(lines[i]);
  }
  area_->setPlainText(text);
}

void TWhoisForm::AppendAreaLine(const std::string& line) { area_->appendPlainText(ToQ(line)); }

void TWhoisForm::SetButtonsEnabled(bool enabled) {
  // Whois is left out here because SetWhoisEnabled governs it on its own; Cancel is never disabled
  // by this window.
  trace_->setEnabled(enabled);
  close_->setEnabled(enabled);
}

void TWhoisForm::SetWhoisEnabled(bool enabled) { whois_->setEnabled(enabled); }

void TWhoisForm::ShowError(const std::string& text) {
  // If ShowMessage is empty, the error is dropped without being shown.
  if (ShowMessage) ShowMessage(ToQ(text));
}

void TWhoisForm::Beep() { QApplication::beep(); }

void TWhoisForm::keyPressEvent(QKeyEvent* e) {
  // Escape hides the window rather than closing it; every other key goes on to the base handler.
  if (e->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(e);
}
