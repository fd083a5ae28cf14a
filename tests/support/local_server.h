#pragma once
// TCP servers on 127.0.0.1 at ephemeral ports, run on threads of the test
// program: for clients that must meet servers that misbehave (answer
// nothing, trickle, never end) with no network and no outside program.
//
// LocalServer hands every connection it accepts to a handler of the test,
// on a thread of its own. The handler talks through its Connection, whose
// calls give up as soon as the client goes away or the server is being
// destroyed, so no handler outlives its server and none blocks its end.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace varnexa::testing {

class LocalServer {
public:
  class Connection {
  public:
    // The request's head, up to and including its empty line; empty when
    // the client leaves or the server stops before the head is complete.
    std::string readHead();
    // Sends all of Bytes; false when the client has gone or the server
    // stops first.
    bool send(std::string_view Bytes);
    // Waits for Duration; false when the client has gone (or the server
    // stops) first. What the client sends meanwhile is read and dropped.
    bool wait(std::chrono::milliseconds Duration);

  private:
    friend class LocalServer;
    Connection(int Socket, LocalServer& Server) : fSocket(Socket), fServer(Server) {}
    // Polls the socket for Events in short slices until one is ready (its
    // revents), the server stops or Deadline passes (0).
    short pollUntil(short Events, std::chrono::steady_clock::time_point Deadline);

    int fSocket;
    LocalServer& fServer;
  };

  using Handler = std::function<void(Connection&)>;

  // Listens at once; Handler runs for every connection accepted.
  explicit LocalServer(Handler OnConnection);
  // Stops accepting, ends the handlers' waits and sends, and joins them.
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  uint16_t port() const { return fPort; }
  // "http://127.0.0.1:port".
  std::string httpRoot() const;
  // Bytes the handlers have sent, over all connections.
  int64_t bytesSent() const { return fBytesSent; }

  // "HTTP/1.1 200 OK" with Content-Type, Content-Length (unless Length is
  // below 0) and "Connection: close", then the empty line.
  static std::string okHead(std::string_view ContentType, int64_t Length);

private:
  void acceptLoop();

  Handler fHandler;
  int fListener = -1;
  uint16_t fPort = 0;
  std::atomic<bool> fStopping{false};
  std::atomic<int64_t> fBytesSent{0};
  std::mutex fMutex;
  std::vector<std::thread> fHandlers;
  std::vector<int> fSockets;
  std::thread fAcceptor;
};

// A port on 127.0.0.1 that takes no new connection: its listener's queue is
// held full and nobody accepts, so a client's connection attempt waits
// unanswered until the client gives up (the kernel drops its requests).
class UnansweredPort {
public:
  UnansweredPort();
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  uint16_t port() const { return fPort; }

private:
  void closeAll() noexcept;

  int fListener = -1;
  uint16_t fPort = 0;
  std::vector<int> fFillers;
};

}  // namespace varnexa::testing
