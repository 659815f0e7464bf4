#include "protocol/TavolinResolveHostThread.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/HostLookup.h"
#include "platform/HttpClient.h"
#include "text/AnsiCollation.h"
#include "text/TextFunctions.h"

namespace {

// The text without the bytes up to the space at both ends.

}  // namespace

std::string RoomUsersURL(std::string_view urlTemplate, std::string_view room) {
  return ReplaceAll(kRoomNamePlaceholder, URLEncode(room, true), urlTemplate);
}

std::string FormatRoomUsersLine(std::string_view room, std::string_view body) {
  const std::string text = Trim(body);
  if (text.empty()) return {};
  // One name per line. CR LF, LF and a lone CR all end a line, so an answer
  // written with CR LF does not gain an empty name per line.
  std::vector<std::string_view> names = SplitLineViews(text);
  std::stable_sort(names.begin(), names.end(), TextLessAnsi);
  std::string list;
  for (std::string_view name : names) {
    list.append(name);
    list.append(", ");
  }
  return "<font color=orange> *** Lista os\xF3"
         "b z pokoju <b>" +
         UpperCaseAscii(room) + "</b> (" + std::to_string(names.size()) + ")</font>: <font color=blue>" +
         list + "</font>";
}

bool TRoomUsersThread::Start(std::shared_ptr<TOwnerLink> Owner, std::string URLTemplate,
                             std::string TargetRoom, std::string Room, TRoomUsersResult OnResult) {
  if (!Owner) return false;
  // Here on the owner thread, so that no "/at" job is the first to set up
  // the HTTP library; not at start, as most runs never ask.
  HttpGlobalInit();
  TOwnerLink* link = Owner.get();
  // The job keeps its own reference to the link (StartJob), so the raw
  // pointer stays valid for as long as the body runs.
  return link->StartJob([link, tmpl = std::move(URLTemplate), target = std::move(TargetRoom),
                         room = Trim(Room),
                         onResult = std::move(OnResult)] { Run(*link, tmpl, target, room, onResult); });
}

void TRoomUsersThread::Run(TOwnerLink& Owner, const std::string& URLTemplate, const std::string& TargetRoom,
                           const std::string& Room, const TRoomUsersResult& OnResult) {
  const std::string room = Trim(Room);
  THttpOptions options;
  options.MaxBodyBytes = MaxBodyBytes;
  THttpResponse response = HttpGet(RoomUsersURL(URLTemplate, room), options);
  if (!response.Succeeded()) return;
  std::string line = FormatRoomUsersLine(room, response.Body);
  if (line.empty() || !OnResult) return;
  // By value: once the owner is gone the posted work may outlive this frame.
  Owner.HandOver([line, TargetRoom, OnResult] { OnResult(line, TargetRoom); });
}

bool TResolveHostThread::Start(std::shared_ptr<TOwnerLink> Owner, std::string IP, std::string Nick,
                               std::string Room, std::string Notice, TResolvedHost OnResolved,
                               THostResolver Resolver) {
  if (!Owner) return false;
  TOwnerLink* link = Owner.get();
  return link->StartJob([link, ip = std::move(IP), nick = std::move(Nick), room = std::move(Room),
                         notice = std::move(Notice), onResolved = std::move(OnResolved),
                         resolver = std::move(Resolver)] {
    const std::string host = resolver ? resolver(ip) : ReverseLookup(ip);
    if (!onResolved) return;
    link->HandOver([notice, room, host, ip, nick, onResolved] { onResolved(notice, room, host, ip, nick); });
  });
}
