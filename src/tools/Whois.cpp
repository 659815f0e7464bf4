/*
 * Sends one whois question and reads the answer until the server closes, within a connect
 * deadline, a total deadline and a byte cap. An abort descriptor can wake the wait. The raw bytes
 * are then turned into program text and split into lines. A result too short to show is dropped.
 */
#include "tools/Whois.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "text/TextFunctions.h"
#include "text/WireText.h"

namespace {

/// Closes the socket on every way out.
struct TFdCloser {
  int Fd;
  ~TFdCloser() {
    if (Fd >= 0) ::close(Fd);
  }
};

std::string RequestLine(const std::string& address) {
  std::string line = address.substr(0, address.find_first_of("\r\n"));
  return Trim(line) + "\r\n";
}

}  // namespace

std::string WhoisQuery(const std::string& server, const std::string& address, const TWhoisLimits& limits,
                       const TAbortCheck& abort) {
  const int64_t start = MonotonicMs();
  const int64_t total = start + limits.TotalTimeoutMs;
  // The connect deadline never passes the total one. With 10000 and 30000 ms it is start+10000;
  // with a total of 5000 it is start+5000.
  const int64_t connectBy = std::min<int64_t>(total, start + limits.ConnectTimeoutMs);
  TFdCloser fd{OpenTcpConnection(server, limits.Port, connectBy, abort)};
  SendAll(fd.Fd, RequestLine(address), total, abort);

  std::string answer;
  char buf[16384];
  for (;;) {
    ssize_t r = ::recv(fd.Fd, buf, sizeof buf, 0);
    if (r > 0) {
      // Checked before appending, so the answer never grows past the cap; an answer of exactly
      // MaxAnswerBytes is accepted.
      if (answer.size() + static_cast<size_t>(r) > limits.MaxAnswerBytes)
        throw TSocketError(EMSGSIZE, "Odpowied\x9F serwera whois jest wi\xEAksza ni\xBF " +
                                         std::to_string(limits.MaxAnswerBytes) + " bajt\xF3w");
      answer.append(buf, static_cast<size_t>(r));
      continue;
    }
    // An orderly close ends the answer, even with nothing received.
    if (r == 0) return answer;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw TSocketError::FromErrno(errno);
    // Each wait is given the time left of the total deadline, so repeated wake-ups cannot stretch
    // the exchange.
    for (;;) {
      int64_t left = total - MonotonicMs();
      if (left <= 0) throw TSocketError(ETIMEDOUT, ErrnoText(ETIMEDOUT));
      pollfd fds[2] = {{fd.Fd, POLLIN, 0}, {abort.WakeFd, POLLIN, 0}};
      int count = abort.WakeFd >= 0 ? 2 : 1;
      int p = ::poll(fds, count, static_cast<int>(left));
      if (p < 0 && errno == EINTR) continue;
      if (p < 0) throw TSocketError::FromErrno(errno);
      // A wake-up on the abort descriptor only ends the query when Aborted confirms it; otherwise
      // the wait goes on.
      if (count == 2 && (fds[1].revents & POLLIN)) {
        DrainWakeFd(abort.WakeFd);
        if (abort.Aborted && abort.Aborted()) throw TSocketError(ECANCELED, ErrnoText(ECANCELED));
      }
      // Any event on the socket, error or hang-up included, goes back to recv, which then reports
      // it.
      if (fds[0].revents) break;
    }
  }
}

std::string WhoisAnswerText(std::string_view answer) {
  bool ascii = true;
  for (unsigned char c : answer)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return std::string(answer);
  std::string converted = UTF8ToAnsi(answer);
  // An empty result means the bytes were not UTF-8 (Latin-1 from an old
  // server, say): showing them raw loses less than showing nothing.
  return converted.empty() ? std::string(answer) : converted;
}

std::optional<std::vector<std::string>> WhoisAreaLines(std::string_view answerText) {
  std::vector<std::string> lines = SplitLines(answerText);
  // Example: 20 lines give nothing, 21 lines are returned.
  if (lines.size() <= kWhoisMinAreaLines) return std::nullopt;
  return lines;
}
