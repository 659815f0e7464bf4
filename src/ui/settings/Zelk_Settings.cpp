/*
 * A settings dialog with six pages in a stacked widget, matched by index to the rows of the list
 * on the left. Check, Spin, Edit and FontBox bind a control to a field of Logic's settings by
 * reference. Each registers a fill closure that writes the field into the control with signals
 * blocked, and connects a handler that writes user changes straight back into the field.
 * ShowValues runs every fill and then UpdateEnabling. named_ maps "Frame.name" keys to widgets for
 * Control. Closing is routed through Logic: reject and done call Logic.Cancel, and only
 * CloseDialog actually ends the dialog.
 */
#include "ui/settings/Zelk_Settings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <memory>

#include "ui/ColorScheme.h"
#include "ui/QtText.h"

namespace {

// The frames' pictures, drawn here: a disc in the frame's colour with a
// simple white sign on it.
QPixmap FramePicture(int n) {
  // One colour per page picture, picked by n % 6.
  const QColor colours[] = {QColor(0x3A, 0x6E, 0xA5), QColor(0x2E, 0x8B, 0x57), QColor(0xD2, 0x69, 0x1E),
                            QColor(0x8B, 0x1A, 0x1A), QColor(0x6A, 0x3D, 0x9A), QColor(0x1F, 0x7A, 0x80)};
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The colour is chosen by n % 6, but the sign is chosen by n itself, so 4 and any unlisted value
  // draw the arrows.
  p.setBrush(colours[n % 6]);
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 36, 36);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  switch (n) {
    case 0:  // sliders
      for (int i = 0; i < 3; ++i) p.drawLine(12, 13 + i * 7, 28, 13 + i * 7);
      break;
    case 1:  // speech bubble
      p.drawRoundedRect(11, 12, 18, 12, 3, 3);
      p.drawLine(15, 24, 13, 29);
      break;
    case 2:  // note
      p.drawLine(24, 11, 24, 25);
      p.drawEllipse(QPointF(20.5, 26), 3.5, 3);
      p.drawLine(24, 11, 29, 14);
      break;
    case 3:  // star
    {
      QPainterPath star;
      for (int i = 0; i < 10; ++i) {
        // Ten vertices alternate between radius 10 and 4.5, 36 degrees apart, starting straight
        // up. For example, i = 0 is at (20, 10) and i = 1 is an inner point at -54 degrees.
        double r = i % 2 ? 4.5 : 10.0, a = -M_PI / 2 + i * M_PI / 5;
        QPointF pt(20 + r * std::cos(a), 20 + r * std::sin(a));
        if (i == 0)
          star.moveTo(pt);
        else
          star.lineTo(pt);
      }
      star.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawPath(star);
      break;
    }
    case 5:  // magnifier
      p.drawEllipse(QPointF(18, 18), 6.5, 6.5);
      p.drawLine(23, 23, 29, 29);
      break;
    default:  // arrows both ways
      p.drawLine(11, 16, 29, 16);
      p.drawLine(25, 12, 29, 16);
      p.drawLine(11, 24, 29, 24);
      p.drawLine(11, 24, 15, 28);
      break;
  }
  return pm;
}

QIcon PlayPicture() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x20, 0x90, 0x30));
  p.setPen(Qt::NoPen);
  QPolygonF tri{QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)};
  p.drawPolygon(tri);
  return QIcon(pm);
}

// Colour for an operator colour entry, used to paint the swatch in the combo list.
QColor EntryColour(const QString& entry) {
  return WinToQColor(OperatorColorSwatch(FromQ(entry)));
}

// The operator colour box: "Kolor n   (entry)" beside a 40-pixel swatch of
// the colour, a light blue band under the selected entry.
class TOpColorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    QRect r = option.rect;
    // Hovered rows get the same light band as the selected one, so the pointer's row is marked
    // while the list is open.
    bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    p->fillRect(r, selected ? QColor(0xBB, 0xDD, 0xFF) : option.palette.base().color());
    // UserRole holds the raw entry used for the colour; DisplayRole holds the "Kolor n" caption
    // shown as text.
    QString entry = index.data(Qt::UserRole).toString();
    // The swatch is inset 2 px on every side and 40 px wide, ending at x + 42. The text starts at
    // x + 48, leaving a 6 px gap.
    QRect swatch(r.left() + 2, r.top() + 2, 40, r.height() - 4);
    p->fillRect(swatch, EntryColour(entry));
    p->setPen(Qt::black);
    // The outline is shrunk by one pixel so the right and bottom edges fall inside the swatch.
    p->drawRect(swatch.adjusted(0, 0, -1, -1));
    p->drawText(r.adjusted(48, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(Qt::DisplayRole).toString());
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Adds the 48 px taken by swatch and gap. The 18 px minimum row keeps the swatch at least 14
    // px tall.
    return {s.width() + 48, std::max(s.height(), 18)};
  }
};

}  // namespace

TSettingsForm::TSettingsForm(TSettingsOwner& owner, std::string exeDir, QWidget* parent)
    : QDialog(parent), Logic(owner, *this), exeDir_(std::move(exeDir)) {
  setWindowTitle(QStringLiteral("Ustawienia Zelk"));
  setModal(true);
  // Both hooks are members called through at use time, so a replacement assigned later is still
  // the one used. Logic's own hooks only translate between std::string and Qt types.
  AskSoundFile = [this](const QString& folder) {
    // unique_ptr deletes the parented dialog as soon as exec returns. A cancelled dialog, or one
    // with no selection, gives an empty string.
    std::unique_ptr<QFileDialog> dialog(NewSoundFileDialog(folder));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    return dialog->selectedFiles().front();
  };
  AskColor = [this](const QColor& initial) {
    return QColorDialog::getColor(initial, this, QStringLiteral("Kolor wyróżnienia"));
  };
  Logic.AskHighlightColor = [this](const std::string& initial) {
    const QColor chosen = AskColor ? AskColor(QColor(ToQ(initial))) : QColor();
    // A cancelled colour dialog returns an invalid QColor, which becomes an empty string. A chosen
    // one becomes "#rrggbb".
    return chosen.isValid() ? FromQ(chosen.name(QColor::HexRgb)) : std::string();
  };
  Logic.AskSoundFile = [this](const std::string& folder) {
    return AskSoundFile ? FromQ(AskSoundFile(ToQ(folder))) : std::string();
  };
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  ListBox = new QListWidget(this);
  ListBox->addItems({QStringLiteral("Generalne"), QStringLiteral("Prywatne"), QStringLiteral("Dźwięki"),
                     QStringLiteral("Operator"), QStringLiteral("Autozamiana"), QStringLiteral("Czat")});
  ListBox->setFixedWidth(120);
  top->addWidget(ListBox);
  Frames = new QStackedWidget(this);
  Frames->addWidget(BuildGeneral());
  Frames->addWidget(BuildPrivate());
  Frames->addWidget(BuildSounds());
  Frames->addWidget(BuildOperator());
  Frames->addWidget(BuildReplace());
  Frames->addWidget(BuildChat());
  top->addWidget(Frames, 1);
  outer->addLayout(top, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSave = new QPushButton(QStringLiteral("Zapisz"), this);
  btnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  // A row change is passed to Logic rather than switching the stack here; ShowPage blocks this
  // signal when it sets the row itself.
  connect(ListBox, &QListWidget::currentRowChanged, this, [this](int row) { Logic.SelectPage(row); });
  connect(btnSave, &QPushButton::clicked, this, [this] { Logic.Save(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { Logic.Cancel(); });
  // Values are filled in and enabling applied before the first page is shown.
  ShowValues();
  ShowPage(TSettingsPage::General);
}

QWidget* TSettingsForm::Description(int picture, const QString& title, const QString& text) {
  auto* box = new QGroupBox(QStringLiteral("Opis"));
  auto* l = new QHBoxLayout(box);
  auto* pic = new QLabel(box);
  pic->setPixmap(FramePicture(picture));
  l->addWidget(pic);
  auto* words = new QVBoxLayout;
  auto* t = new QLabel(title, box);
  QFont bold = t->font();
  bold.setBold(true);
  t->setFont(bold);
  words->addWidget(t);
  auto* d = new QLabel(text, box);
  d->setWordWrap(true);
  words->addWidget(d);
  l->addLayout(words, 1);
  return box;
}

// value is held by reference in both closures, so it must live as long as the form; every caller
// passes a field of Logic. The fill is signal-blocked, so filling neither writes back nor calls
// UpdateEnabling for each box; ShowValues calls it once at the end.
QCheckBox* TSettingsForm::Check(QWidget* parent, const QString& frame, const char* name,
                                const QString& caption, bool& value) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  named_.push_back({frame + QLatin1Char('.') + QString::fromLatin1(name), c});
  // named_ stores keys such as "General.chkSystemTray" for Control.
  fill_.push_back([c, &value] {
    QSignalBlocker b(c);
    c->setChecked(value);
  });
  connect(c, &QCheckBox::toggled, this, [this, &value](bool on) {
    value = on;
    UpdateEnabling();
  });
  return c;
}

// setValue clamps to lo..hi. A stored value outside the range is therefore shown clamped, but the
// field keeps its stored value until the user changes the box, because the fill's valueChanged is
// blocked.
QSpinBox* TSettingsForm::Spin(QWidget* parent, const QString& frame, const char* name, int lo, int hi,
                              int step, int32_t& value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(lo, hi);
  s->setSingleStep(step);
  named_.push_back({frame + QLatin1Char('.') + QString::fromLatin1(name), s});
  fill_.push_back([s, &value] {
    QSignalBlocker b(s);
    s->setValue(value);
  });
  // Unlike check boxes, spin changes do not affect which controls are enabled, so UpdateEnabling
  // is not called.
  connect(s, &QSpinBox::valueChanged, this, [&value](int v) { value = v; });
  return s;
}

QLineEdit* TSettingsForm::Edit(QWidget* parent, const QString& frame, const char* name, std::string& value) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  named_.push_back({frame + QLatin1Char('.') + QString::fromLatin1(name), e});
  fill_.push_back([e, &value] {
    QSignalBlocker b(e);
    e->setText(ToQ(value));
  });
  // textEdited ignores setText, so fills and programmatic updates (the sound file after "Zmień
  // ...", the picked highlight colour) never write back through this path.
  connect(e, &QLineEdit::textEdited, this, [&value](const QString& t) { value = FromQ(t); });
  return e;
}

QComboBox* TSettingsForm::FontBox(QWidget* parent, const QString& frame, std::string& value) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("FontName"));
  box->setMaxVisibleItems(16);
  named_.push_back({frame + QStringLiteral(".FontName"), box});
  fill_.push_back([this, box, &value] { FillFontBox(box, value); });
  // activated fires only on a user choice. The item data is the bare family name, so the " (brak
  // czcionki)" suffix never reaches the stored value.
  connect(box, &QComboBox::activated, this, [box, &value](int i) {
    value = FromQ(box->itemData(i).toString());
    // Once an installed font is chosen the fallback entry has no purpose.
    box->setFont(box->itemData(i, Qt::FontRole).value<QFont>());
  });
  return box;
}

void TSettingsForm::FillFontBox(QComboBox* box, const std::string& stored) {
  QSignalBlocker b(box);
  box->clear();
  // ChooseFont decides from the stored name and the installed families which name is current and
  // whether it is installed.
  QStringList families = QFontDatabase::families();
  std::vector<std::string> installed;
  installed.reserve(static_cast<size_t>(families.size()));
  for (const QString& f : families) installed.push_back(FromQ(f));
  TFontChoice choice = ChooseFont(stored, installed);
  // A stored name that is not installed stays chosen; its entry says so and
  // is drawn in the box's own font, which is what the views fall back to.
  if (!choice.Installed) {
    box->addItem(ToQ(choice.Name) + QStringLiteral(" (brak czcionki)"), ToQ(choice.Name));
    QFont fallback = font();
    fallback.setItalic(true);
    // The missing font's entry is always at index 0, ahead of all installed families.
    box->setItemData(0, fallback, Qt::FontRole);
    box->setItemData(0, QColor(Qt::darkGray), Qt::ForegroundRole);
  }
  for (const QString& f : families) {
    box->addItem(f, f);
    QFont face(f);
    // Fonts sized in pixels report a point size of -1; in that case 10 pt is used.
    face.setPointSize(font().pointSize() > 0 ? font().pointSize() : 10);
    // Upright on its own account: the box (and with it the list) takes the
    // chosen entry's font, which is italic for a missing font, and an entry
    // font silent on its style would inherit that.
    face.setStyle(QFont::StyleNormal);
    box->setItemData(box->count() - 1, face, Qt::FontRole);
  }
  int index = box->findData(ToQ(choice.Name));
  // With no matching entry the index is -1: nothing is selected and the box's font is left as it
  // was.
  box->setCurrentIndex(index);
  if (index >= 0) box->setFont(box->itemData(index, Qt::FontRole).value<QFont>());
}

QWidget* TSettingsForm::FontGroup(QWidget* parent, const QString& frame, std::string& name, int32_t& size,
                                  int32_t& line, QComboBox*& box) {
  auto* fonts = new QGroupBox(QStringLiteral("Czcionka"), parent);
  auto* fl = new QHBoxLayout(fonts);
  fl->addWidget(new QLabel(QStringLiteral("Nazwa:"), fonts));
  box = FontBox(fonts, frame, name);
  fl->addWidget(box, 1);
  fl->addWidget(new QLabel(QStringLiteral("Rozmiar:"), fonts));
  fl->addWidget(Spin(fonts, frame, "FontSize", kFontSizeRange.Min, kFontSizeRange.Max, 1, size));
  fl->addWidget(new QLabel(QStringLiteral("Line:"), fonts));
  // The line value steps by 10, unlike the font size, which steps by 1.
  fl->addWidget(Spin(fonts, frame, "FontLine", kFontLineRange.Min, kFontLineRange.Max, 10, line));
  return fonts;
}

QWidget* TSettingsForm::BuildGeneral() {
  // Frame prefix for named_ keys on this page, e.g. "General.AwayTime".
  const QString f = QStringLiteral("General");
  TGeneralSettings& s = Logic.General;
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->addWidget(Description(0, QStringLiteral("Ustawienia główne"),
                           QStringLiteral("Generalne ustawienia interfejsu Zelk.")));
  auto* group = new QGroupBox(QStringLiteral("Ustawienia"), w);
  auto* g = new QGridLayout(group);
  g->addWidget(
      Check(group, f, "chkPokazujCzas", QStringLiteral("Pokazuj czas nadejścia wiadomości"), s.PokazujCzas),
      0, 0);
  g->addWidget(Check(group, f, "chkZapisujLogi", QStringLiteral("Zapisuj logi"), s.ZapisujLogi), 1, 0);
  chkSystemTray = Check(group, f, "chkSystemTray", QStringLiteral("System Tray"), s.SystemTray);
  g->addWidget(chkSystemTray, 2, 0);
  g->addWidget(Check(group, f, "chkPrzezroczystosc", QStringLiteral("Włącz przeźroczystość (Restart)"),
                     s.Przezroczystosc),
               3, 0);
  QCheckBox* updates =
      Check(group, f, "chkAktualizacje", QStringLiteral("Aktualizacje automatyczne"), s.Aktualizacje);
  // Starts disabled, and UpdateEnabling never touches it, so it stays disabled for the dialog's
  // life.
  updates->setEnabled(false);
  g->addWidget(updates, 4, 0);
  g->addWidget(
      Check(group, f, "chkPokazujObrazki", QStringLiteral("Pokazuj obrazki tavolinu"), s.PokazujObrazki), 0,
      1);
  g->addWidget(Check(group, f, "chkPokazujObrazkiZelk", QStringLiteral("Pokazuj emoty i efekty Zelk"),
                     s.PokazujObrazkiZelk),
               1, 1);
  g->addWidget(Check(group, f, "chkPokazujPanel", QStringLiteral("Pokazuj panel główny"), s.PokazujPanel), 2,
               1);
  g->addWidget(Check(group, f, "chkIgnorujInf", QStringLiteral("Ignoruj Informacje systemowe"), s.IgnorujInf),
               3, 1);
  g->addWidget(
      Check(group, f, "chkIgnorujKolory", QStringLiteral("Ignoruj obrazki oraz kolory"), s.IgnorujKolory), 4,
      1);
  l->addWidget(group);

  l->addWidget(FontGroup(w, f, s.FontName, s.FontSize, s.FontLine, GeneralFontName));

  auto* row = new QHBoxLayout;
  auto* away = new QGroupBox(QStringLiteral("Staus Away"), w);
  auto* al = new QGridLayout(away);
  al->addWidget(Check(away, f, "chkAutoAway", QStringLiteral("Zmieniaj status automatycznie"), s.AwayEnabled),
                0, 0, 1, 2);
  al->addWidget(new QLabel(QStringLiteral("Czas [min]:"), away), 1, 0);
  // Kept in a member so UpdateEnabling can enable or disable it according to the away check box.
  awayTime_ = Spin(away, f, "AwayTime", kAwayTimeRange.Min, kAwayTimeRange.Max, 1, s.AwayTime);
  al->addWidget(awayTime_, 1, 1);
  al->addWidget(new QLabel(QStringLiteral("Opis statusu Away"), away), 2, 0);
  al->addWidget(Edit(away, f, "AwayAway", s.Away), 2, 1);
  al->addWidget(new QLabel(QStringLiteral("Opis statusu Back"), away), 3, 0);
  al->addWidget(Edit(away, f, "AwayBack", s.AwayBack), 3, 1);
  row->addWidget(away);
  auto* links = new QGroupBox(QStringLiteral("Linki do obrazów"), w);
  auto* ll = new QGridLayout(links);
  ll->addWidget(
      Check(links, f, "chkLinki", QStringLiteral("Zamieniaj linki do obrazków na obrazki"), s.Linki), 0, 0, 1,
      2);
  ll->addWidget(new QLabel(QStringLiteral("Max.rozmiar w kB:"), links), 1, 0);
  linkiMaxSize_ = Spin(links, f, "LinkiMaxSize", kLinkiMaxSizeRange.Min, kLinkiMaxSizeRange.Max, 10, s.LinkiMaxSize);
  ll->addWidget(linkiMaxSize_, 1, 1);
  row->addWidget(links);
  l->addLayout(row);

  auto* row2 = new QHBoxLayout;
  auto* greet = new QGroupBox(QStringLiteral("Powitania"), w);
  auto* gl = new QGridLayout(greet);
  gl->addWidget(Check(greet, f, "chkPowitanie", QStringLiteral("Uaktywnij powitania"), s.Powitanie), 0, 0);
  powitanie_ = Edit(greet, f, "Powitanie", s.PowitanieText);
  gl->addWidget(powitanie_, 0, 1);
  gl->addWidget(Check(greet, f, "chkPozegnanie", QStringLiteral("Uaktywnij pożegnania"), s.Pozegnanie), 1, 0);
  pozegnanie_ = Edit(greet, f, "Pozegnanie", s.PozegnanieText);
  gl->addWidget(pozegnanie_, 1, 1);
  row2->addWidget(greet);
  auto* player = new QGroupBox(QStringLiteral("Aktualny utwór WinAMP"), w);
  auto* pl = new QVBoxLayout(player);
  pl->addWidget(Check(player, f, "chkWinAmp", QStringLiteral("Użyj własnego textu"), s.WinAmp));
  winAmpText_ = Edit(player, f, "WinAmpText", s.WinAmpText);
  pl->addWidget(winAmpText_);
  row2->addWidget(player);
  auto* again = new QGroupBox(QStringLiteral("Wznawianie połączenia"), w);
  auto* wl = new QGridLayout(again);
  wl->addWidget(Check(again, f, "chkWznawiaj", QStringLiteral("Wznawiaj utracone połączenia"), s.Wznawiaj), 0,
                0, 1, 2);
  wl->addWidget(new QLabel(QStringLiteral("Czas [sek]:"), again), 1, 0);
  wznawiajTime_ = Spin(again, f, "WznawiajTime", kWznawiajTimeRange.Min, kWznawiajTimeRange.Max, 10, s.WznawiajTime);
  wl->addWidget(wznawiajTime_, 1, 1);
  row2->addWidget(again);
  l->addLayout(row2);
  l->addStretch();
  return w;
}

QWidget* TSettingsForm::BuildPrivate() {
  const QString f = QStringLiteral("Private");
  TPrivateSettings& s = Logic.Private;
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->addWidget(
      Description(1, QStringLiteral("Rozmowy prywatne"), QStringLiteral("Ustawienia rozmów prywatnych. ")));
  auto* group = new QGroupBox(QStringLiteral("Ustawienia"), w);
  auto* g = new QVBoxLayout(group);
  g->addWidget(
      Check(group, f, "chkPokazujCzas", QStringLiteral("Pokazuj czas nadejścia wiadomości"), s.PokazujCzas));
  g->addWidget(Check(group, f, "chkIgnorujKolory", QStringLiteral("Ignoruj wszystkie obrazki oraz kolory"),
                     s.IgnorujKolory));
  g->addWidget(Check(group, f, "chkMaskujPriv", QStringLiteral("Maskuj rozmowy prywatne"), s.MaskujPriv));
  g->addWidget(Check(group, f, "chkZapisujLogi", QStringLiteral("Zapisuj logi"), s.ZapisujLogi));
  g->addWidget(
      Check(group, f, "chkIgnorujPrivy", QStringLiteral("Ignoruj rozmowy prywatne"), s.IgnorujPrivy));
  l->addWidget(group);
  l->addWidget(FontGroup(w, f, s.FontName, s.FontSize, s.FontLine, PrivateFontName));
  l->addStretch();
  return w;
}

QWidget* TSettingsForm::BuildSounds() {
  const QString f = QStringLiteral("Sounds");
  TSoundSettings& s = Logic.Sounds;
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->addWidget(
      Description(2, QStringLiteral("Ustawienia dźwięków"),
                  QStringLiteral("Tutaj możesz włączyć, wyłączyć lub ustawić własne zdarzenia dźwiękowe.")));
  auto* group = new QGroupBox(QStringLiteral("Ustawienia"), w);
  auto* g = new QGridLayout(group);
  // The four sound rows differ only in names, caption and the flag they bind; the file each edit
  // shows comes from Logic.SoundRowFile(i).
  struct TRow {
    const char* check;
    const char* caption;
    const char* edit;
    bool* play;
  } rows[] = {
      {"chkNewUser", "Dźwięk nadejścia nowej osoby do pokoju", "Edit1", &s.PlayUser},
      {"chkNewPriv", "Dźwięk nadejścia nowej wiadomości prywatnej", "Edit2", &s.PlayPriv},
      {"chkLeftUser", "Dźwięk opuszczenia pokoju przez osobę", "Edit3", &s.PlayUserOff},
      {"chkNewMsg", "Nowa wiadomość w głównym oknie", "Edit4", &s.PlayMain},
  };
  int line = 0;
  for (int i = 0; i < 4; ++i) {
    const TRow& r = rows[i];
    g->addWidget(Check(group, f, r.check, QString::fromUtf8(r.caption), *r.play), line++, 0, 1, 3);
    soundEdits_[i] = Edit(group, f, r.edit, *Logic.SoundRowFile(i));
    g->addWidget(soundEdits_[i], line, 0);
    auto* play = new QToolButton(group);
    play->setIcon(PlayPicture());
    play->setToolTip(QStringLiteral("Play now"));
    play->setAutoRaise(true);
    // i is captured by value, so each button plays its own row.
    connect(play, &QToolButton::clicked, this, [this, i] { Logic.PlayNowClick(i); });
    g->addWidget(play, line, 1);
    auto* change = new QPushButton(QStringLiteral("Zmień ..."), group);
    connect(change, &QPushButton::clicked, this, [this, i] { SoundChangeClick(i); });
    g->addWidget(change, line++, 2);
  }
  g->addWidget(Check(group, f, "chkHello", QStringLiteral("Powitanie Zelk"), s.Welcome), line++, 0, 1, 3);
  g->addWidget(Check(group, f, "chkEnableEffects", QStringLiteral("Uaktywnij efekty dźwiękowe (DuvozurOdiv)"),
                     s.Effects),
               line++, 0, 1, 3);
  l->addWidget(group);
  l->addStretch();
  return w;
}

void TSettingsForm::SoundChangeClick(int row) {
  // The edit is refreshed only when Logic reports a new file. setText does not fire textEdited, so
  // the field is not written a second time.
  if (Logic.SoundChangeClick(row)) soundEdits_[row]->setText(ToQ(*Logic.SoundRowFile(row)));
}

// The caller owns the returned dialog; the AskSoundFile hook deletes it after exec.
QFileDialog* TSettingsForm::NewSoundFileDialog(const QString& folder) {
  auto* dialog = new QFileDialog(this, QString(), folder);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // The filter reads "Wave files [*.wav]": the pattern in brackets is Qt's
  // own and stays hidden.
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog->setNameFilter(QStringLiteral("Wave files [*.wav] (*.wav)"));
  return dialog;
}

QWidget* TSettingsForm::BuildOperator() {
  const QString f = QStringLiteral("Operator");
  TOperatorSettings& s = Logic.Operator;
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->addWidget(
      Description(3, QStringLiteral("Ustawienia operatora"), QStringLiteral("Tylko dla operatora pokoju. ")));
  auto* group = new QGroupBox(QStringLiteral("Ustawienia"), w);
  auto* g = new QVBoxLayout(group);
  // Stored and restored; nothing in the program reads them.
  for (auto [name, caption, value] :
       {std::tuple{"chkHostNames", "Pokazuj nazwy hostów", &s.HostNames},
        std::tuple{"chkCompleteIP", "Uzupełniaj IP na liście gości", &s.CompleteIP},
        std::tuple{"chkIPDuplicates", "Wyróżniaj te same IP na liście gości", &s.IPDuplicates},
        std::tuple{"chkInneNiki", "Pokazuj inne niki osoby", &s.InneNiki}}) {
    QCheckBox* c = Check(group, f, name, QString::fromUtf8(caption), *value);
    // These check boxes are disabled here and left disabled: their values are filled and kept, but
    // cannot be changed from the dialog.
    c->setEnabled(false);
    g->addWidget(c);
  }
  l->addWidget(group);
  auto* events = new QGroupBox(QStringLiteral("Zdarzenia po wejściu do pokoju"), w);
  auto* el = new QVBoxLayout(events);
  el->addWidget(
      Check(events, f, "chkStartCommand", QStringLiteral("Wywołaj komendę Tavolin"), s.StartCommand));
  startComand_ = Edit(events, f, "StartComand", s.StartCommandText);
  el->addWidget(startComand_);
  el->addWidget(
      Check(events, f, "chkOpColorChange", QStringLiteral("Autozamiana koloru Operatora"), s.OpColorChange));
  // Built by hand rather than through a helper because its items come from OpColorList and are
  // rebuilt on every fill.
  OpColor = new QComboBox(events);
  OpColor->setObjectName(QStringLiteral("OpColor"));
  OpColor->setMaxVisibleItems(12);
  OpColor->setItemDelegate(new TOpColorDelegate(OpColor));
  named_.push_back({f + QStringLiteral(".OpColor"), OpColor});
  fill_.push_back([this] {
    QSignalBlocker b(OpColor);
    OpColor->clear();
    const TOperatorSettings& o = Logic.Operator;
    for (size_t i = 0; i < o.OpColorList.size(); ++i) {
      QString entry = ToQ(o.OpColorList[i]);
      // Captions are numbered from 1: entry 0 becomes "Kolor 1".
      OpColor->addItem(ToQ(OperatorColorCaption(static_cast<int>(i) + 1, o.OpColorList[i])), entry);
      OpColor->setItemData(static_cast<int>(i), entry, Qt::UserRole);
    }
    // An empty stored colour, or one missing from the list, leaves the box with no current item
    // (-1).
    OpColor->setCurrentIndex(o.OpColor.empty() ? -1 : OpColor->findData(ToQ(o.OpColor)));
  });
  connect(OpColor, &QComboBox::activated, this,
          [this](int i) { Logic.Operator.OpColor = FromQ(OpColor->itemData(i).toString()); });
  el->addWidget(OpColor);
  l->addWidget(events);
  auto* bans = new QGroupBox(QStringLiteral("Banowanie"), w);
  auto* bl = new QHBoxLayout(bans);
  bl->addWidget(new QLabel(QStringLiteral("Domyślny czas bana"), bans));
  // The full int range means a stored ban time is shown without clamping.
  bl->addWidget(Spin(bans, f, "BanTime", INT_MIN, INT_MAX, 1, s.BanTime));
  bl->addWidget(new QLabel(QStringLiteral("Minut"), bans));
  bl->addWidget(new QLabel(QStringLiteral("Wartość 0 - domyślne ustawienie czatu"), bans));
  l->addWidget(bans);
  l->addStretch();
  return w;
}

QWidget* TSettingsForm::BuildReplace() {
  const QString f = QStringLiteral("Autochange");
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->addWidget(Description(4, QStringLiteral("Autozamiana wyrazów"),
                           QStringLiteral("Tutaj możesz zamienić np. uśmiechy tekstowe na obrazki, itp. ")));
  auto* group = new QGroupBox(QStringLiteral("Ustawienia"), w);
  auto* g = new QVBoxLayout(group);
  chkAutozamiana =
      Check(group, f, "chkAutozamiana", QStringLiteral("Aktywuj autozamianę wyrazów (wysyłanych)"),
            Logic.Autochange.Autozamiana);
  g->addWidget(chkAutozamiana);
  ReplaceBlock = new QWidget(group);
  auto* b = new QVBoxLayout(ReplaceBlock);
  b->setContentsMargins(0, 0, 0, 0);
  ListView1 = new QTreeWidget(ReplaceBlock);
  ListView1->setRootIsDecorated(false);
  ListView1->setHeaderLabels(
      {QStringLiteral("L.p."), QStringLiteral("Ciąg źródłowy"), QStringLiteral("Ciąg docelowy")});
  ListView1->header()->setStretchLastSection(true);
  ListView1->setColumnWidth(0, 40);
  ListView1->setColumnWidth(1, 160);
  b->addWidget(ListView1, 1);
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("Zamień z :"), ReplaceBlock), 0, 0);
  ReplaceEdit1 = new QLineEdit(ReplaceBlock);
  fields->addWidget(ReplaceEdit1, 0, 1);
  fields->addWidget(new QLabel(QStringLiteral("Zamień na :"), ReplaceBlock), 1, 0);
  ReplaceEdit2 = new QLineEdit(ReplaceBlock);
  // textChanged also fires on setText, so Logic's from/to fields follow the edits whether the user
  // typed or ShowReplaceFields filled them.
  connect(ReplaceEdit1, &QLineEdit::textChanged, this,
          [this](const QString& t) { Logic.ReplaceFromField = FromQ(t); });
  connect(ReplaceEdit2, &QLineEdit::textChanged, this,
          [this](const QString& t) { Logic.ReplaceToField = FromQ(t); });
  fields->addWidget(ReplaceEdit2, 1, 1);
  btnDodaj = new QPushButton(QStringLiteral("Dodaj"), ReplaceBlock);
  btnUsun = new QPushButton(QStringLiteral("Usuń"), ReplaceBlock);
  fields->addWidget(btnDodaj, 0, 2);
  fields->addWidget(btnUsun, 1, 2);
  b->addLayout(fields);
  g->addWidget(ReplaceBlock, 1);
  l->addWidget(group, 1);
  // The replacement table is rebuilt on every ShowValues, after the autochange check box is
  // filled.
  fill_.push_back([this] { FillReplaceList(); });
  connect(ListView1, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item, int) { ListView1Click(ListView1->indexOfTopLevelItem(item)); });
  connect(btnDodaj, &QPushButton::clicked, this, [this] { btnDodajClick(); });
  connect(btnUsun, &QPushButton::clicked, this, [this] { btnUsunClick(); });
  return w;
}

QWidget* TSettingsForm::BuildChat() {
  const QString f = QStringLiteral("Czat");
  TChatExtrasSettings& c = Logic.ChatExtras;
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->addWidget(Description(5, QStringLiteral("Czat"),
                           QStringLiteral("Pomocnicy okna czatu: uzupełnianie nicków, pisownia, wyszukiwanie, "
                                          "powiększanie tekstu i wyróżnianie linii z Twoim nickiem.")));
  auto* group = new QGroupBox(QStringLiteral("Ustawienia"), w);
  auto* g = new QVBoxLayout(group);
  g->addWidget(Check(group, f, "UzupelnianieNickow", QStringLiteral("Uzupełniaj nicki klawiszem Tab"),
                     c.UzupelnianieNickow));
  g->addWidget(Check(group, f, "DzisiejszeLinie",
                     QStringLiteral("Pokazuj dzisiejsze linie w nowej zakładce i oknie prywatnym"), c.DzisiejszeLinie));
  g->addWidget(Check(group, f, "Pisownia", QStringLiteral("Podkreślaj błędy pisowni"), c.Pisownia));
  g->addWidget(Check(group, f, "Powiekszanie",
                     QStringLiteral("Powiększaj tekst (Ctrl + kółko myszy, Ctrl++, Ctrl+-, Ctrl+0)"), c.Powiekszanie));
  g->addWidget(Check(group, f, "Wyszukiwanie", QStringLiteral("Szukaj w oknie czatu (F3, Ctrl+Shift+F)"),
                     c.Wyszukiwanie));
  g->addWidget(Check(group, f, "ZnacznikNieprzeczytanych",
                     QStringLiteral("Zaznaczaj, gdzie zaczynają się nieprzeczytane linie"),
                     c.ZnacznikNieprzeczytanych));
  g->addWidget(Check(group, f, "PodswietlanieNicka",
                     QStringLiteral("Wyróżniaj linie z moim nickiem lub ze słowami z listy"), c.PodswietlanieNicka));
  auto* words = new QLabel(QStringLiteral("Słowa wyróżniające linię (jedno w wierszu):"), group);
  g->addWidget(words);
  chatWords_ = new QPlainTextEdit(group);
  chatWords_->setObjectName(QStringLiteral("SlowaPodswietlane"));
  chatWords_->setTabChangesFocus(true);
  chatWords_->setFixedHeight(70);
  words->setBuddy(chatWords_);
  named_.push_back({f + QStringLiteral(".SlowaPodswietlane"), chatWords_});
  fill_.push_back([this] {
    QSignalBlocker b(chatWords_);
    // The word list shows one word per line. Every edit is parsed back at once, so the settings
    // never lag behind the text.
    chatWords_->setPlainText(ToQ(HighlightWordsText(Logic.ChatExtras.SlowaPodswietlane)));
  });
  connect(chatWords_, &QPlainTextEdit::textChanged, this, [this] {
    Logic.ChatExtras.SlowaPodswietlane = HighlightWordsFrom(FromQ(chatWords_->toPlainText()));
  });
  g->addWidget(chatWords_);
  auto* colorRow = new QHBoxLayout;
  auto* colorLabel = new QLabel(QStringLiteral("Kolor wyróżnienia:"), group);
  colorRow->addWidget(colorLabel);
  chatColor_ = Edit(group, f, "KolorPodswietlenia", c.KolorPodswietlenia);
  // Seven characters fit "#RRGGBB". The width is measured on seven W's after the "#" plus 16 px of
  // room.
  chatColor_->setMaxLength(7);
  chatColor_->setMaximumWidth(chatColor_->fontMetrics().horizontalAdvance(QStringLiteral("#WWWWWWW")) + 16);
  chatColor_->setPlaceholderText(QStringLiteral("#RRGGBB"));
  colorLabel->setBuddy(chatColor_);
  colorRow->addWidget(chatColor_);
  chatColorButton_ = new QPushButton(QStringLiteral("Wybierz ..."), group);
  chatColorButton_->setObjectName(QStringLiteral("btnKolorPodswietlenia"));
  named_.push_back({f + QStringLiteral(".btnKolorPodswietlenia"), chatColorButton_});
  connect(chatColorButton_, &QPushButton::clicked, this, [this] {
    // The colour field is updated only when Logic reports that a colour was picked; a cancel
    // leaves it unchanged.
    if (!Logic.HighlightColorClick()) return;
    QSignalBlocker b(chatColor_);
    chatColor_->setText(ToQ(Logic.ChatExtras.KolorPodswietlenia));
  });
  colorRow->addWidget(chatColorButton_);
  colorRow->addStretch();
  g->addLayout(colorRow);
  g->addStretch();
  l->addWidget(group, 1);
  return w;
}

void TSettingsForm::FillReplaceList() {
  ListView1->clear();
  const TAutochangeSettings& s = Logic.Autochange;
  // The row count comes from TReplaceList, and each row reads the same index from both ReplaceFrom
  // and ReplaceTo. The numbering shown starts at 1.
  size_t rows = TReplaceList(Logic.Autochange).Rows();
  for (size_t i = 0; i < rows; ++i)
    ListView1->addTopLevelItem(
        new QTreeWidgetItem({QString::number(i + 1), ToQ(s.ReplaceFrom[i]), ToQ(s.ReplaceTo[i])}));
}

void TSettingsForm::ListView1Click(int row) {
  QTreeWidgetItem* item = ListView1->topLevelItem(row);
  // A row with no item (e.g. -1) is ignored and not passed to Logic.
  if (!item) return;
  ListView1->setCurrentItem(item);
  Logic.ListView1Click(row);
}

void TSettingsForm::btnDodajClick() {
  if (!Logic.btnDodajClick()) return;
  FillReplaceList();
  // After a successful add the last row is selected.
  ListView1->setCurrentItem(ListView1->topLevelItem(ListView1->topLevelItemCount() - 1));
}

void TSettingsForm::btnUsunClick() {
  QTreeWidgetItem* item = ListView1->currentItem();
  // With nothing selected, -1 goes to Logic, whose answer decides whether the table is rebuilt.
  int row = item ? ListView1->indexOfTopLevelItem(item) : -1;
  if (!Logic.btnUsunClick(row)) return;
  FillReplaceList();
  // Keeps the selection at the same position: removing index 2 of 5 selects the new index 2.
  // Removing the last of 5 (index 4) selects min(4, 3) = 3. When the table empties, min gives -1,
  // topLevelItem returns null and nothing is selected.
  ListView1->setCurrentItem(ListView1->topLevelItem(std::min(row, ListView1->topLevelItemCount() - 1)));
}

void TSettingsForm::ShowReplaceFields() {
  ReplaceEdit1->setText(ToQ(Logic.ReplaceFromField));
  ReplaceEdit2->setText(ToQ(Logic.ReplaceToField));
}

void TSettingsForm::UpdateEnabling() {
  // Which dependent controls are enabled is derived from the current settings values, not from the
  // check boxes' state.
  TGeneralEnabling g = GeneralEnabling(Logic.General);
  awayTime_->setEnabled(g.AwayTime);
  linkiMaxSize_->setEnabled(g.LinkiMaxSize);
  powitanie_->setEnabled(g.Powitanie);
  pozegnanie_->setEnabled(g.Pozegnanie);
  winAmpText_->setEnabled(g.WinAmpText);
  wznawiajTime_->setEnabled(g.WznawiajTime);
  TOperatorEnabling o = OperatorEnabling(Logic.Operator);
  startComand_->setEnabled(o.StartComand);
  OpColor->setEnabled(o.OpColor);
  ReplaceBlock->setEnabled(Logic.Autochange.Autozamiana);
  const TChatEnabling chat = ChatEnabling(Logic.ChatExtras);
  chatWords_->setEnabled(chat.Words);
  chatColor_->setEnabled(chat.Color);
  chatColorButton_->setEnabled(chat.Color);
}

QWidget* TSettingsForm::Control(const QString& frameAndName) const {
  // Linear search over named_; the first match wins and an unknown key gives nullptr.
  for (const auto& [name, w] : named_)
    if (name == frameAndName) return w;
  return nullptr;
}

void TSettingsForm::ShowPage(TSettingsPage page) {
  // The page value is used directly as the list row and the stack index, which match the order the
  // pages were added in.
  int index = static_cast<int>(page);
  {
    // The blocker keeps setCurrentRow from emitting currentRowChanged and calling Logic.SelectPage
    // back.
    QSignalBlocker b(ListBox);
    ListBox->setCurrentRow(index);
  }
  Frames->setCurrentIndex(index);
}

void TSettingsForm::ShowValues() {
  for (auto& fill : fill_) fill();
  UpdateEnabling();
}

void TSettingsForm::ShowModal() {
  // Application-modal without a nested loop: the main window's timers and
  // the connection keep running while the dialog is up.
  setWindowModality(Qt::ApplicationModal);
  // Returns at once; the dialog's result arrives later through Logic's Save or Cancel.
  show();
  raise();
  activateWindow();
}

void TSettingsForm::CloseDialog() {
  // closing_ marks the one path that really ends the dialog: while it is set, reject ignores the
  // close and done passes it on to QDialog::done. A nested call returns at once.
  if (closing_) return;
  closing_ = true;
  QDialog::done(QDialog::Rejected);
  closing_ = false;
}

// Outside CloseDialog, a reject does not close the window; Logic.Cancel decides what happens next.
void TSettingsForm::reject() {
  // Escape and the close box drop the edits as "Anuluj" does.
  if (closing_) return;
  Logic.Cancel();
}

// Every other done, accept included, is routed to Logic.Cancel, so the dialog is hidden only
// through CloseDialog.
void TSettingsForm::done(int r) {
  if (closing_) {
    QDialog::done(r);
    return;
  }
  Logic.Cancel();
}
