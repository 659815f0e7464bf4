#pragma once
// Pictures of the log viewer's buttons and the tab strip's close box, drawn
// in code.
#include <QIcon>
#include <QImage>

enum class TArchiveGlyph { RoomLogs, PrivateLogs, DeleteSelected, Reload };

/// 32 × 32 picture of a log viewer button.
QIcon ArchiveGlyph(TArchiveGlyph glyph);

/// The 15 × 15 close image of a tab.
QImage CloseTabImage();
