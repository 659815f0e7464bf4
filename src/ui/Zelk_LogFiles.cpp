/*
 * Builds the log archive window and hands every user action to TLogFilesLogic, which calls back
 * through the TLogFilesView methods here to fill the file list, the page, the paging buttons and
 * the search results. Row numbers tie the two sides together: the logic is given indexes into the
 * file list as ShowFiles last filled it. A click on a search result is mapped back by its row into
 * results_, the copy of what ShowSearchResults received. The search over all files may run on a
 * worker whose answer comes back through sync_ and link_, and the destructor cuts that path before
 * the logic goes.
 */
#include "ui/Zelk_LogFiles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTextFrame>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/OwnerLink.h"
#include "ui/ArchiveGlyphs.h"
#include "ui/ColorScheme.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/ChatView.h"

namespace {

// Makes one of the four big buttons of the top panel: a 32-pixel glyph with its caption under it,
// at least 76 pixels wide whatever its caption.
QToolButton* GlyphButton(QWidget* parent, TArchiveGlyph glyph, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setIcon(ArchiveGlyph(glyph));
  b->setIconSize(QSize(32, 32));
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setMinimumWidth(76);
  return b;
}

// Rounds up to whole kilobytes: 1 byte and 1024 bytes both show as 1 KB, 1025 bytes as 2 KB, and
// only an empty file as 0 KB.
QString SizeText(uint64_t bytes) { return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024); }

}  // namespace

// The page is only ever filled by ShowDocument: clicked links are followed neither inside the view
// nor outside it, and no undo history is kept for the replaced documents.
TLogBrowser::TLogBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
}

// Every picture the page asks for goes through LoadChatPicture, as in the chat views.
QVariant TLogBrowser::loadResource(int type, const QUrl& name) { return LoadChatPicture(type, name); }

// Lays out the panel of buttons and the file label on top, the file list with the hidden search
// results under it beside the page, and the search line with Close at the bottom; the logic is
// created last, once every widget it is given through *this exists.
TLogFilesForm::TLogFilesForm(const std::string& exeDir, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Zelk Archiwum wiadomości"));
  setModal(false);
  setMinimumWidth(750);
  resize(820, 560);

  ButtonMain = GlyphButton(this, TArchiveGlyph::RoomLogs, QStringLiteral("Główne"));
  ButtonPriv = GlyphButton(this, TArchiveGlyph::PrivateLogs, QStringLiteral("Prywatne"));
  ButtonDelete = GlyphButton(this, TArchiveGlyph::DeleteSelected, QStringLiteral("Usuń zazn."));
  ButtonReload = GlyphButton(this, TArchiveGlyph::Reload, QStringLiteral("Odśwież"));
  ButtonMain->setToolTip(QStringLiteral("Logi pokojów"));
  ButtonPriv->setToolTip(QStringLiteral("Logi rozmów prywatnych"));
  ButtonDelete->setToolTip(QStringLiteral("Usuwa zaznaczone pliki"));
  ButtonReload->setToolTip(QStringLiteral("Wczytuje otwarty plik jeszcze raz"));

  FileNameLabel = new QLabel(this);
  // A file name is shown as it is and is never read as rich text.
  FileNameLabel->setTextFormat(Qt::PlainText);
  QFont bold = FileNameLabel->font();
  bold.setBold(true);
  FileNameLabel->setFont(bold);

  auto* top = new QWidget(this);
  MarkAsPanel(top);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(4, 4, 4, 4);
  for (QToolButton* b : {ButtonMain, ButtonPriv, ButtonDelete, ButtonReload}) topLayout->addWidget(b);
  topLayout->addSpacing(12);
  topLayout->addWidget(FileNameLabel, 1);
  ButtonEarlier = new QPushButton(QStringLiteral("Wcześniejsze ..."), top);
  ButtonLater = new QPushButton(QStringLiteral("Późniejsze ..."), top);
  for (QPushButton* b : {ButtonEarlier, ButtonLater}) {
    b->setAutoDefault(false);
    // Both stay off until ShowPaging says there is an earlier or a later part.
    b->setEnabled(false);
    topLayout->addWidget(b);
  }

  FileList = new QTreeWidget(this);
  FileList->setColumnCount(4);
  FileList->setHeaderLabels({QStringLiteral("Plik"), QStringLiteral("Pokój / rozmówca"),
                             QStringLiteral("Data"), QStringLiteral("Rozmiar")});
  FileList->setRootIsDecorated(false);
  // Several files can be chosen at once for deleting, and SelectedRows reports them all.
  FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FileList->setUniformRowHeights(true);
  FileList->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  FileList->setColumnWidth(0, 180);
  // Return and Delete on the list are handled in eventFilter.
  FileList->installEventFilter(this);

  SearchResults = new QListWidget(this);
  // Shown only while a search across files is pending or its results are on view.
  SearchResults->setVisible(false);

  auto* left = new QSplitter(Qt::Vertical, this);
  left->addWidget(FileList);
  left->addWidget(SearchResults);

  Browser = new TLogBrowser(this);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(left);
  split->addWidget(Browser);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({400, 420});

  auto* searchLabel = new QLabel(QStringLiteral("Znajdź w pliku :"), this);
  SearchEdit = new QLineEdit(this);
  // Focus changes and Return in the search line reach the logic through eventFilter.
  SearchEdit->installEventFilter(this);
  searchLabel->setBuddy(SearchEdit);
  ButtonSearchAll = new QPushButton(QStringLiteral("Szukaj we wszystkich"), this);
  ButtonSearchAll->setAutoDefault(false);
  ButtonSearchAll->setToolTip(QStringLiteral("Szuka słowa we wszystkich plikach tego rodzaju"));
  ButtonClose = new QPushButton(QStringLiteral("Zamknij"), this);
  // Return elsewhere in the window closes it, unless SetSearchIsDefault takes the default away.
  ButtonClose->setDefault(true);

  auto* bottom = new QWidget(this);
  MarkAsPanel(bottom);
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(4, 4, 4, 4);
  bottomLayout->addWidget(searchLabel);
  bottomLayout->addWidget(SearchEdit, 1);
  bottomLayout->addWidget(ButtonSearchAll);
  bottomLayout->addSpacing(20);
  bottomLayout->addWidget(ButtonClose);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top);
  layout->addWidget(split, 1);
  layout->addWidget(bottom);

  // The link is made from the synchronizer, so the synchronizer comes first; both exist before any
  // search can be started.
  sync_ = std::make_unique<TQtSynchronizer>();
  link_ = TOwnerLink::Create(*sync_);
  logic_ = std::make_unique<TLogFilesLogic>(*this, exeDir);

  connect(ButtonMain, &QToolButton::clicked, this, [this] {
    logic_->SetMode(1);
    // Results found among the other kind of logs would name files the list no longer shows.
    ClearSearchResults();
  });
  connect(ButtonPriv, &QToolButton::clicked, this, [this] {
    logic_->SetMode(2);
    ClearSearchResults();
  });
  connect(ButtonDelete, &QToolButton::clicked, this, [this] { DeleteSelected(); });
  connect(ButtonReload, &QToolButton::clicked, this, [this] { logic_->Refresh(); });
  connect(ButtonEarlier, &QPushButton::clicked, this, [this] { logic_->ShowEarlier(); });
  connect(ButtonLater, &QPushButton::clicked, this, [this] { logic_->ShowLater(); });
  connect(FileList, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
  connect(ButtonSearchAll, &QPushButton::clicked, this, [this] { SearchAll(); });
  connect(SearchResults, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // While a search is pending, and when nothing was found, the list holds one message row and
    // results_ has no entry for it, so the range check makes a click there do nothing.
    int row = SearchResults->row(item);
    if (row >= 0 && row < static_cast<int>(results_.size()))
      logic_->OpenSearchResult(results_[static_cast<size_t>(row)], resultsWord_);
  });
}

TLogFilesForm::~TLogFilesForm() {
  // No search result may reach the logic or this window once they go.
  link_->Disable();
  // After the link is disabled the synchronizer is shut; logic_, declared after both, is destroyed
  // right after this body and before them.
  sync_->Shutdown();
}

// Walks every top-level row in turn, so the indexes come out ascending and match the order in
// which ShowFiles gave the entries.
std::vector<int> TLogFilesForm::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < FileList->topLevelItemCount(); ++i) {
    if (FileList->topLevelItem(i)->isSelected()) rows.push_back(i);
  }
  return rows;
}

void TLogFilesForm::OpenSelected() {
  QTreeWidgetItem* current = FileList->currentItem();
  // The current item is passed apart from the selection, and -1 is passed when the list has none.
  logic_->OpenSelected(SelectedRows(), current ? FileList->indexOfTopLevelItem(current) : -1);
}

void TLogFilesForm::DeleteSelected() {
  logic_->DeleteSelected(SelectedRows());
  // Results may name a file that is gone now.
  ClearSearchResults();
}

void TLogFilesForm::ClearSearchResults() {
  results_.clear();
  SearchResults->clear();
  SearchResults->setVisible(false);
}

void TLogFilesForm::SearchAll() {
  // An empty word removes any earlier results instead of searching.
  resultsWord_ = FromQ(SearchEdit->text());
  if (resultsWord_.empty()) {
    ClearSearchResults();
    return;
  }
  // A year of logs takes a moment: the window stays usable meanwhile.
  results_.clear();
  SearchResults->clear();
  SearchResults->addItem(QStringLiteral("Szukam ..."));
  SearchResults->setVisible(true);
  // When SearchAllInBackground returns false, the same search runs here on the window's thread;
  // the placeholder row stays until ShowSearchResults clears the list.
  if (!logic_->SearchAllInBackground(resultsWord_, link_)) logic_->SearchAll(resultsWord_);
}

void TLogFilesForm::ShowFiles(const std::vector<TLogFileEntry>& files) {
  // Rows are rebuilt from scratch, so row i stands for files[i]; the row numbers the logic is
  // later given depend on that.
  FileList->clear();
  QList<QTreeWidgetItem*> items;
  for (const TLogFileEntry& e : files) {
    auto* item = new QTreeWidgetItem({ToQ(e.DisplayName), ToQ(e.Subject), ToQ(e.Date), SizeText(e.Size)});
    item->setToolTip(1, ToQ(e.DisplayName));
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    items.push_back(item);
  }
  FileList->addTopLevelItems(items);
  // Column 0 keeps the 180-pixel width the user can change, while the other three are fitted to
  // their contents.
  for (int c = 1; c < 4; ++c) FileList->resizeColumnToContents(c);
}

void TLogFilesForm::ShowFileLabel(const std::string& name) { FileNameLabel->setText(ToQ(name)); }

void TLogFilesForm::ShowDocument(const std::string& html, const std::string& scrollToWord) {
  Browser->setHtml(ToQ(html));
  // The page template paints the body white; the view shows the scheme's
  // background instead, as the chat views do.
  QTextFrameFormat body = Browser->document()->rootFrame()->frameFormat();
  body.clearBackground();
  Browser->document()->rootFrame()->setFrameFormat(body);
  if (scrollToWord.empty()) return;
  // The view scrolls to the last new highlight, as a search that goes
  // through the document one find at a time ends there.
  Browser->moveCursor(QTextCursor::End);
  // Searching backward from the end finds the last occurrence; when the word is not on the page,
  // nothing more happens.
  if (Browser->find(ToQ(scrollToWord), QTextDocument::FindBackward)) {
    QTextCursor c = Browser->textCursor();
    // The found word is not left selected, so the cursor only marks where the view scrolls to.
    c.clearSelection();
    Browser->setTextCursor(c);
    Browser->ensureCursorVisible();
  }
}

void TLogFilesForm::ShowPaging(bool earlier, bool later) {
  ButtonEarlier->setEnabled(earlier);
  ButtonLater->setEnabled(later);
}

void TLogFilesForm::SetSearchIsDefault(bool search) {
  // With search as the default, Return neither activates Close nor lets it become the default when
  // it gets focus.
  ButtonClose->setDefault(!search);
  ButtonClose->setAutoDefault(!search);
}

void TLogFilesForm::ShowSearchResults(const std::vector<TLogSearchResult>& results) {
  // The copy keeps row i of the list tied to results_[i] for the click handler.
  results_ = results;
  SearchResults->clear();
  for (const TLogSearchResult& r : results) {
    auto* item = new QListWidgetItem(
        QStringLiteral("%1 (%2)\n%3").arg(ToQ(r.DisplayName)).arg(r.Hits).arg(ToQ(r.Excerpt)), SearchResults);
    item->setToolTip(ToQ(r.Excerpt));
  }
  if (results.empty()) SearchResults->addItem(QStringLiteral("Nie znaleziono w żadnym pliku"));
  SearchResults->setVisible(true);
}

void TLogFilesForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Centred on its screen at the first show only; later shows keep the window where it was left.
  if (!centred_) {
    centred_ = true;
    if (QScreen* screen = this->screen()) {
      QRect area = screen->availableGeometry();
      move(area.center() - rect().center());
    }
  }
  // The logic hears of every show, not only the first.
  logic_->FormShow();
}

bool TLogFilesForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FileList && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      OpenSelected();
      // Consumed, so the list does not also act on the key.
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      DeleteSelected();
      return true;
    }
  } else if (watched == SearchEdit) {
    if (event->type() == QEvent::FocusIn) {
      logic_->SearchFocus(true);
    } else if (event->type() == QEvent::FocusOut) {
      logic_->SearchFocus(false);
    } else if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Return in the search line searches the open file for its text and is consumed, so it
        // never reaches the dialog's default button.
        logic_->Search(FromQ(SearchEdit->text()));
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}
