/*
 * Splits a received chunk into packets and routes each one by its type number to its handler,
 * dropping types with no case. HandleChunk counts nested calls in chunkDepth_ so that
 * OnChunkHandled is raised once, when the outermost chunk ends.
 */
#include <string>

#include "protocol/Tavolin.h"

#include "platform/ContainedFailure.h"

void TTavolin::HandleChunk(const std::string& Chunk) {
  // An empty chunk returns before the depth count, so it raises no OnChunkHandled.
  if (Chunk.empty()) return;
  // The end of the chunk is announced however the dispatch ends, so that
  // nothing waiting for it (queued log records) is left behind.
  struct TChunkEnd {
    TTavolin& Client;
    ~TChunkEnd() {
      // Being a destructor, this also runs while an exception from SplitChunk or a handler unwinds
      // the stack.
      if (--Client.chunkDepth_ > 0) return;
      // A throw leaving a destructor during unwinding would end the program, so failures of the
      // event are contained here.
      try {
        if (Client.OnChunkHandled) Client.OnChunkHandled(&Client);
      } catch (...) {
        ContainedFailure("TTavolin::HandleChunk");
      }
    }
  };
  ++chunkDepth_;
  TChunkEnd end{*this};
  SplitChunk(Chunk, [this](const TPacketView& packet) { Dispatch(packet); });
}

void TTavolin::Dispatch(const TPacketView& Packet) {
  const std::string_view bytes = Packet.Bytes;
  const int n = Packet.N, m = Packet.M;
  switch (Packet.Type) {
    case 1: HandlePing(bytes, n, m); break;
    case 3: HandleType3(bytes, n, m); break;
    case 610: HandleRoomText(bytes, n, m); break;
    case 611: HandlePrivate(bytes, n, m); break;
    case 612: HandleMainText(bytes, n, m); break;
    case 613: HandleRoomList(bytes, n, m); break;
    case 614: HandleIgnored614(bytes, n, m); break;
    case 615: HandleUserIn(bytes, n, m); break;
    case 616: HandleUserOut(bytes, n, m); break;
    case 617: HandleUserStatus(bytes, n, m); break;
    case 618: HandleIndividualStatus(bytes, n, m); break;
    case 619: HandleUserList(bytes, n, m); break;
    case 620: HandleUserCount(bytes, n, m); break;
    case 625: HandleRoomDescription(bytes, n, m); break;
    case 626: HandleServerSettings(bytes, n, m); break;
    case 630: HandleRoomEntered(bytes, n, m); break;
    case 631: HandleRoomLeft(bytes, n, m); break;
    case 65535: HandleErrorText(bytes, n, m); break;
    default: break;
  }
  // Reported after the handler has run, unknown types included; a failing report is contained so
  // the next packet is still dispatched.
  if (DebugScreen && OnDedug) {
    try {
      OnDedug(PacketDump(bytes), "BLOCK #" + std::to_string(Packet.Type) + " INTS=" + std::to_string(n) +
                                     " STRS=" + std::to_string(m));
    } catch (...) {
      ContainedFailure(__func__);
    }
  }
}
