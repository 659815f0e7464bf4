// The test server's room user list endpoint, against the client's own
// address building, answer formatting and HTTP client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "UsersHttp.h"
#include "platform/HttpClient.h"
#include "protocol/TavolinResolveHostThread.h"

namespace {

const std::string kTemplate = "http://127.0.0.1:1/chat/dane.php?type=users&room={RoomName}&limit=200";

// The request head the client sends for an address.
std::string HeadFor(const std::string& url) {
  const size_t path = url.find('/', url.find("//") + 2);
  return "GET " + url.substr(path) + " HTTP/1.1\r\nHost: x\r\n";
}

std::string BodyOf(const std::string& response) {
  const size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

std::string StatusOf(const std::string& response) { return response.substr(0, response.find("\r\n")); }

}  // namespace

TEST(UsersHttp, RoomNameTravelsInTheClientsCodePageAndNamesComeBackInIt) {
  std::vector<std::string> asked;
  auto usersOf = [&](const std::string& room) {
    asked.push_back(room);
    return std::vector<std::string>{"\xC5\x81ukasz", "ala"};  // "Łukasz" in UTF-8
  };
  // "pokój 1" in Windows-1250, as the client encodes it.
  const std::string url = RoomUsersURL(kTemplate, "pok\xF3j 1");
  EXPECT_NE(url.find("room=pok%F3j+1&"), std::string::npos) << url;
  const std::string response = UsersHttpResponse(HeadFor(url), usersOf);
  EXPECT_EQ(StatusOf(response), "HTTP/1.1 200 OK");
  EXPECT_EQ(asked, std::vector<std::string>{"pok\xC3\xB3j 1"});
  EXPECT_EQ(BodyOf(response), "\xA3ukasz\nala\n");
  EXPECT_NE(response.find("Content-Length: 11\r\n"), std::string::npos);
  EXPECT_EQ(FormatRoomUsersLine("pok\xF3j 1", BodyOf(response)),
            "<font color=orange> *** Lista os\xF3"
            "b z pokoju <b>POK\xF3J 1</b> (2)</font>: <font color=blue>ala, \xA3ukasz, </font>");
}

TEST(UsersHttp, LimitCapsTheNamesAtTwoHundred) {
  std::vector<std::string> many;
  for (int i = 0; i < 250; ++i) many.push_back("u" + std::to_string(i));
  auto usersOf = [&](const std::string&) { return many; };
  auto count = [&](const std::string& query) {
    const std::string body =
        BodyOf(UsersHttpResponse("GET /chat/dane.php?" + query + " HTTP/1.0\r\n", usersOf));
    return std::count(body.begin(), body.end(), '\n');
  };
  EXPECT_EQ(count("type=users&room=a&limit=200"), 200);
  EXPECT_EQ(count("type=users&room=a&limit=3"), 3);
  EXPECT_EQ(count("type=users&room=a"), 200);
  EXPECT_EQ(count("type=users&room=a&limit=100000"), 200);
  EXPECT_EQ(count("type=users&room=a&limit=x"), 0);
}

TEST(UsersHttp, AnEmptyRoomIsAnEmptyAnswer) {
  auto none = [](const std::string&) { return std::vector<std::string>(); };
  const std::string response =
      UsersHttpResponse("GET /chat/dane.php?type=users&room=pusty HTTP/1.1\r\n", none);
  EXPECT_EQ(StatusOf(response), "HTTP/1.1 200 OK");
  EXPECT_EQ(BodyOf(response), "");
  EXPECT_EQ(FormatRoomUsersLine("pusty", BodyOf(response)), "");
}

TEST(UsersHttp, OtherRequestsAreRefused) {
  int calls = 0;
  auto usersOf = [&](const std::string&) {
    ++calls;
    return std::vector<std::string>{"a"};
  };
  const struct {
    std::string head, status;
  } cases[] = {
      {"GET /chat/other.php?type=users&room=a HTTP/1.1\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /chat/dane.php?type=rooms&room=a HTTP/1.1\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /chat/dane.php?type=users HTTP/1.1\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /chat/dane.php HTTP/1.1\r\n", "HTTP/1.1 404 Not Found"},
      {"POST /chat/dane.php?type=users&room=a HTTP/1.1\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {"GET /chat/dane.php?type=users&room=a\r\n", "HTTP/1.1 400 Bad Request"},
      {"", "HTTP/1.1 400 Bad Request"},
      {"\x16\x03\x01 binary", "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusOf(UsersHttpResponse(c.head, usersOf)), c.status) << c.head;
  EXPECT_EQ(calls, 0);
}

TEST(UsersHttp, PercentDecodingLeavesBrokenEscapesAlone) {
  EXPECT_EQ(PercentDecode("a+b%20c%41"), "a b cA");
  EXPECT_EQ(PercentDecode("%"), "%");
  EXPECT_EQ(PercentDecode("%4"), "%4");
  EXPECT_EQ(PercentDecode("%zz%4g"), "%zz%4g");
  EXPECT_EQ(PercentDecode("%00"), std::string(1, '\0'));
}

TEST(UsersHttp, ServesTheClientsRequestOverLoopback) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 16), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);

  std::atomic<bool> stop{false};
  std::thread server([&] {
    TUsersHttpServer http(fd, [](const std::string& room) {
      return room == "lobby" ? std::vector<std::string>{"kasia", "adam"} : std::vector<std::string>();
    });
    while (!stop) {
      std::vector<pollfd> fds;
      http.AddPollFds(fds);
      poll(fds.data(), fds.size(), 50);
      http.OnPoll(fds);
    }
  });
  const std::string tmpl =
      "http://127.0.0.1:" + std::to_string(port) + "/chat/dane.php?type=users&room={RoomName}&limit=200";
  THttpResponse first = HttpGet(RoomUsersURL(tmpl, "lobby"));
  THttpResponse second = HttpGet(RoomUsersURL(tmpl, "nikt"));
  THttpResponse wrong = HttpGet("http://127.0.0.1:" + std::to_string(port) + "/index.html");
  stop = true;
  server.join();

  EXPECT_TRUE(first.Succeeded()) << first.Error;
  EXPECT_EQ(first.Body, "kasia\nadam\n");
  EXPECT_TRUE(second.Succeeded()) << second.Error;
  EXPECT_EQ(second.Body, "");
  EXPECT_EQ(wrong.Status, 404);
  EXPECT_FALSE(wrong.Succeeded());
}
