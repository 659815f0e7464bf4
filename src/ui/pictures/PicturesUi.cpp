#include "ui/pictures/PicturesUi.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "ui/ChatPictures.h"
#include "client/MainFormLogic.h"
#include "ui/MainWindowHost.h"
#include "ui/PrivWindows.h"
#include "ui/pictures/QtSoundOutput.h"
#include "ui/pictures/Zelk_Images.h"

#include "platform/ErrorTexts.h"
#include "platform/ProgramFolder.h"
#include "text/TextFunctions.h"

TPicturesUi::TPicturesUi(TMainWindowHost& host, TMainFormLogic& logic, TPrivWindows& privs, TSynchronizer& sync)
    : QObject(&host.MainWindow()), host_(host), window_(host.MainWindow()), logic_(logic), privs_(privs) {
  auto output = std::make_shared<TQtSoundOutput>(this);
  // Runs on the GUI thread through the output's effect, a child of ours.
  output->SetNoDeviceNotice(
      [this] { logic_.ShowSystemText("<font color=gray>** " + NoSoundDeviceText() + "</font>"); });
  service_ = std::make_unique<TPicturesService>(ExeDir(), sync, output);
  // Web pictures of the chat views come through the service's workers.
  TPictureJobs& jobs = service_->Jobs();
  SetWebPictureSource({[&jobs](const std::string& url) { return jobs.LocalFileFor(url); },
                       [&jobs](const std::string& url) { jobs.FetchPicture(url); }});
  jobs.Arrived().Add([](const std::string& url) { WebPictureArrived(QString::fromStdString(url)); });
  // The pickers open on the picture set of the server the program started
  // with, whenever they are first shown.
  startServer_ = LowerCaseAscii(logic_.Settings.Login.Server);

  logic_.EnrichRoomText = [this](const std::string& text, const std::string& room) {
    return service_->RoomText(text, room, Settings(), [this](const std::string& t, const std::string& r) {
      logic_.ShowRoomText(t, r);
    });
  };
  soundId_ = logic_.PlaySoundEvent.Add([this](int event) { service_->PlaySoundEvent(event, logic_.Sounds); });
  window_.installEventFilter(this);

  privs.OnActivated = [this](const std::string& partner) { PrivActivated(partner); };
  privs.OnPicker = [this](bool sounds) { sounds ? ShowEffects() : ShowImages(); };
  privs.Router.LocaliseChatImages = [this](const std::string& text) {
    return service_->PrivLocalise(text, Settings());
  };
  privs.Router.ExpandPictureTags = [this](const std::string& text) { return PrivText(text); };
  if (!AppendToPrivate) {
    AppendToPrivate = [this](const std::string& partner, const std::string& tag) {
      TPrivLogic* window = privs_.Router.FindPrivWindow(partner);
      if (!window || !window->View()) return false;
      window->View()->AppendToMemo(tag);
      return true;
    };
  }
}

TPicturesUi::~TPicturesUi() {
  window_.removeEventFilter(this);
  // The logic may outlive us by a moment: it must not call into a service
  // that is gone.
  logic_.EnrichRoomText = nullptr;
  logic_.PlaySoundEvent.Remove(soundId_);
  privs_.OnActivated = nullptr;
  privs_.OnPicker = nullptr;
  privs_.Router.LocaliseChatImages = nullptr;
  privs_.Router.ExpandPictureTags = nullptr;
  SetWebPictureSource({});
  service_->Shutdown();
}

TPictureSettings TPicturesUi::Settings() const {
  const TMainFormLogic& logic = logic_;
  TPictureSettings s;
  // Read for every room line: the address the session logged in with, as
  // the settings owner keeps it, not the login dialog's widget.
  s.WebServer = logic.Settings.Login.CodeBase;
  s.ShowChatPictures = logic.General.PokazujObrazki;
  s.ShowEmots = logic.General.PokazujObrazkiZelk;
  s.EffectSounds = logic.Sounds.Effects;
  s.Links = logic.General.Linki;
  s.LinkiMaxSize = logic.General.LinkiMaxSize;
  return s;
}

void TPicturesUi::MakePickers() {
  if (images_) return;
  // Made when first needed (they hold a tile for every picture), in the
  // designed order, effects first; both are top-level windows with taskbar
  // buttons of their own.
  effects_ = std::make_unique<TEffectsForm>(logic_.Settings, service_->Catalog());
  images_ = std::make_unique<TImagesForm>(logic_.Settings, service_->Catalog());
  images_->SelectSet(startServer_);
  for (TPickerForm* form : {static_cast<TPickerForm*>(effects_.get()), static_cast<TPickerForm*>(images_.get())}) {
    form->AppendRoom = [this](const std::string& tag) { return host_.AppendToActiveInput(tag); };
    form->AppendPriv = [this](const std::string& partner, const std::string& tag) {
      return AppendToPrivate && AppendToPrivate(partner, tag);
    };
    form->PlayEffect = [this](const std::string& file) { service_->PlayEffectSound(file); };
  }
  // The window activated last is where a picked tag goes.
  if (target_) Retarget();
}

void TPicturesUi::Retarget() {
  if (!images_ || !target_) return;
  for (TPickerForm* form : {static_cast<TPickerForm*>(effects_.get()), static_cast<TPickerForm*>(images_.get())}) {
    if (target_->Private)
      form->Logic().PrivActivated(target_->Name);
    else
      form->Logic().MainActivated(target_->Name);
  }
}

TImagesForm& TPicturesUi::Images() {
  MakePickers();
  return *images_;
}

TEffectsForm& TPicturesUi::Effects() {
  MakePickers();
  return *effects_;
}

void TPicturesUi::ShowImages() {
  TImagesForm& form = Images();
  form.show();
  form.raise();
  form.activateWindow();
}

void TPicturesUi::ShowEffects() {
  TEffectsForm& form = Effects();
  form.show();
  form.raise();
  form.activateWindow();
}

void TPicturesUi::PrivActivated(const std::string& partner) {
  target_ = TTarget{true, partner};
  Retarget();
}

bool TPicturesUi::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::WindowActivate) {
    target_ = TTarget{false, logic_.ActiveCaption()};
    Retarget();
  }
  if (watched == &window_ && event->type() == QEvent::Close) {
    // The pickers are windows of their own: left open they would keep the
    // program running after the main window has closed. Checked once the
    // close has been handled, as the main window may refuse it.
    QTimer::singleShot(0, this, [this] {
      if (window_.isVisible() || !images_) return;
      images_->close();
      effects_->close();
    });
  }
  return QObject::eventFilter(watched, event);
}
