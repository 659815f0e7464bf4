#pragma once
// Names for buttons a screen reader would otherwise read as "button": the
// picture buttons show only a picture and carry their meaning in their hint.

class QAbstractButton;
class QCoreApplication;

/// Watches every hint (tool tip) set from now on, and names each button by
/// its hint; buttons already made are named at once. Calling it again does
/// nothing.
void InstallAccessibleNames(QCoreApplication* app);

/// A button's accessible name becomes its hint, unless somebody named it
/// otherwise; a button without a hint keeps what Qt reads (its caption).
void NameButtonFromHint(QAbstractButton* button);
