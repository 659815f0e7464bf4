#pragma once
// Where the unread text of a chat view starts, and how many pieces came
// below a reader who scrolled back. The view tells what happens (attention
// lost or back, a piece written, pieces gone, where the reader is) and only
// paints what this says.
#include <cstddef>
#include <cstdint>
#include <string>

class TUnreadMarker {
 public:
  /// The user looks at the view (its tab is current, its window active) or
  /// stopped looking. Losing attention arms the marker: the next piece
  /// written is where the unread text starts. Looking again before anything
  /// came leaves the marker where it was.
  void SetAttention(bool attention);
  /// A piece was written (serial as the buffer numbers it).
  void PieceWritten(uint64_t serial);
  /// Pieces left the front; firstSerial is the oldest one left (0 when the
  /// view is empty). A marker on a piece that left goes with it.
  void PiecesDropped(uint64_t firstSerial);
  /// Everything was removed from the view.
  void Cleared();
  /// Where the reader is: at the end (seen everything, the count starts
  /// again) or scrolled back.
  void SetReaderAtEnd(bool atEnd);

  /// The piece the line is drawn above; 0 for none. A marker above the
  /// view's first piece is no use and is not shown.
  uint64_t Marker() const { return marker_; }
  /// Pieces written since the reader was last at the end.
  size_t Below() const { return below_; }
  /// The indicator at the bottom shows (reader scrolled back, pieces below).
  bool IndicatorShown() const { return !atEnd_ && below_ > 0; }

 private:
  bool attention_ = true;
  bool armed_ = false;
  bool atEnd_ = true;
  uint64_t marker_ = 0;
  uint64_t first_ = 0;
  size_t below_ = 0;
};

/// The indicator's caption for count new lines, in Polish with its plural
/// ("1 nowa linia", "3 nowe linie", "5 nowych linii", "22 nowe linie");
/// empty for none. Windows-1250.
std::string NewLinesCaption(size_t count);
