#pragma once
// The login dialog's lower part ("Zaawansowane"): it opens and shuts ten
// pixels a tick between the dialog's two heights. A login made while it is
// open shuts it first, and the dialog closes once it is shut.

/// What the dialog does after one step, in this order: show the lower part,
/// take the height, run or stop the tick timer, hide the lower part, close.
struct TLoginPanelStep {
  bool ShowLowerPart = false;
  int Height = 0;
  /// The tick timer runs (started when stopped) or stops.
  bool Animate = false;
  bool HideLowerPart = false;
  bool CloseDialog = false;
  bool operator==(const TLoginPanelStep&) const = default;
};

class TLoginPanel {
 public:
  /// The dialog's heights with the lower part shut and open.
  TLoginPanel(int shutHeight, int openHeight) : shutHeight_(shutHeight), openHeight_(openHeight) {}

  /// Pixels a tick moves the dialog's edge.
  static constexpr int kStep = 10;

  /// The dialog is shown again: no login has been made in it yet.
  void Shown() { loginDone_ = false; }
  /// "Zaawansowane" at the dialog's height: the part turns round. Opening
  /// shows its widgets first, so they slide into view.
  TLoginPanelStep Toggle(int height);
  /// A login went through: with the part open it shuts first, otherwise
  /// the dialog closes now.
  TLoginPanelStep LoginDone(int height);
  /// One tick of the timer at the dialog's height.
  TLoginPanelStep Tick(int height) const;

  /// The part is open or opening.
  bool Open() const { return open_; }

 private:
  int shutHeight_;
  int openHeight_;
  bool open_ = false;
  bool loginDone_ = false;
};
