#include "text/UnreadMarker.h"

void TUnreadMarker::SetAttention(bool attention) {
  if (attention == attention_) return;
  attention_ = attention;
  // Back before anything came: the old marker still tells where the text
  // read before the last absence ends.
  armed_ = !attention;
}

void TUnreadMarker::PieceWritten(uint64_t serial) {
  if (first_ == 0) first_ = serial;
  if (armed_) {
    armed_ = false;
    // A line above the very first piece would mark nothing.
    marker_ = serial == first_ ? 0 : serial;
  }
  if (!atEnd_) ++below_;
}

void TUnreadMarker::PiecesDropped(uint64_t firstSerial) {
  first_ = firstSerial;
  if (firstSerial == 0 || marker_ <= firstSerial) marker_ = 0;
}

void TUnreadMarker::Cleared() {
  first_ = 0;
  marker_ = 0;
  below_ = 0;
}

void TUnreadMarker::SetReaderAtEnd(bool atEnd) {
  atEnd_ = atEnd;
  if (atEnd) below_ = 0;
}

std::string NewLinesCaption(size_t count) {
  if (count == 0) return {};
  const std::string n = std::to_string(count) + " ";
  if (count == 1) return n + "nowa linia";
  // 2-4, 22-24, 32-34 ... but not 12-14.
  const size_t ones = count % 10, tens = count % 100;
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return n + "nowe linie";
  return n + "nowych linii";
}
