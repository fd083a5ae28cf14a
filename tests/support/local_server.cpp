/*
 * Runs small loopback servers inside the test process. LocalServer's acceptor thread polls the
 * listener and starts a thread per accepted socket, which runs the test's handler on a Connection.
 * Waiting is cut into short polls so that the shared fStopping flag is noticed soon, which lets
 * the destructor join the threads. UnansweredPort uses no thread: it fills its own listener's
 * queue with connections and keeps them open until it is destroyed.
 */
#include "tests/support/local_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace varnexa::testing {

namespace {

using Clock = std::chrono::steady_clock;

// How long one poll waits before the stop flag is looked at again.
constexpr int kSliceMs = 20;

[[noreturn]] void raiseErrno(const char* What) {
  throw std::runtime_error(std::string(What) + ": " + std::strerror(errno));
}

sockaddr_in loopback(uint16_t Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A listening socket on 127.0.0.1 at an ephemeral port, with its port.
int listenOnLoopback(int Backlog, uint16_t& Port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) raiseErrno("socket");
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, Backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // close may change errno, so the value of the failed call is kept for raiseErrno.
    const int error = errno;
    ::close(fd);
    errno = error;
    raiseErrno("listen on 127.0.0.1");
  }
  Port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

// ---- LocalServer::Connection ---------------------------------------------------------------------

short LocalServer::Connection::pollUntil(short Events, Clock::time_point Deadline) {
  // Both a stop and a passed deadline return 0, so a caller that must tell them apart looks at
  // fStopping. With 50 ms left and nothing ready, the polls last about 20, 20 and 10 ms.
  while (!fServer.fStopping) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pollfd p{fSocket, Events, 0};
    // The cap is applied before the cast: with a deadline of time_point::max() the remaining
    // milliseconds would not fit an int.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kSliceMs)));
    if (ready > 0) return p.revents;
    if (ready < 0 && errno != EINTR) return POLLERR;
  }
  return 0;
}

std::string LocalServer::Connection::readHead() {
  std::string head;
  char block[4096];
  // Reads whole blocks, so bytes that arrive together with the empty line stay in the result.
  // Without an empty line, reading ends once 65536 bytes are reached and what was read is
  // returned.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const short ready = pollUntil(POLLIN, Clock::time_point::max());
    if ((ready & (POLLIN | POLLHUP | POLLERR)) == 0) return {};
    const ssize_t got = ::recv(fSocket, block, sizeof(block), 0);
    if (got <= 0) return {};
    head.append(block, static_cast<size_t>(got));
  }
  return head;
}

bool LocalServer::Connection::send(std::string_view Bytes) {
  while (!Bytes.empty()) {
    const short ready = pollUntil(POLLOUT, Clock::time_point::max());
    if ((ready & (POLLHUP | POLLERR)) != 0 || (ready & POLLOUT) == 0) return false;
    // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would end the
    // test program. MSG_DONTWAIT makes a full buffer return here, so that waiting happens in
    // pollUntil, where a stop is seen.
    const ssize_t sent = ::send(fSocket, Bytes.data(), Bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return false;
    }
    fServer.fBytesSent += sent;
    Bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

bool LocalServer::Connection::wait(std::chrono::milliseconds Duration) {
  const Clock::time_point deadline = Clock::now() + Duration;
  char block[4096];
  while (Clock::now() < deadline) {
    const short ready = pollUntil(POLLIN | POLLRDHUP, deadline);
    if (fServer.fStopping || (ready & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return false;
    // Input has to be drained: left unread, it would keep POLLIN ready and turn the wait into a
    // busy loop.
    if ((ready & POLLIN) != 0 && ::recv(fSocket, block, sizeof(block), 0) <= 0) return false;
  }
  return !fServer.fStopping;
}

// ---- LocalServer -----------------------------------------------------------------------------------

LocalServer::LocalServer(Handler OnConnection) : fHandler(std::move(OnConnection)) {
  // Listening starts before the thread does, so a failure here raises with no thread to join, and
  // clients can connect as soon as the constructor returns.
  fListener = listenOnLoopback(16, fPort);
  fAcceptor = std::thread([this] { acceptLoop(); });
}

LocalServer::~LocalServer() {
  // The flag comes first, since the acceptor and the waits in Connection end on it. A handler that
  // loops without calling its Connection or returning would block the joins below.
  fStopping = true;
  fAcceptor.join();
  // The acceptor has ended: the lists change no more.
  for (std::thread& t : fHandlers) t.join();
  // Closed after the joins, so a descriptor number cannot be reused while a handler still works
  // with it.
  for (int fd : fSockets) ::close(fd);
  ::close(fListener);
}

std::string LocalServer::httpRoot() const { return "http://127.0.0.1:" + std::to_string(fPort); }

std::string LocalServer::okHead(std::string_view ContentType, int64_t Length) {
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(ContentType) + "\r\n";
  // With a negative Length the header is left out, and the client finds the end of the body by the
  // connection closing.
  if (Length >= 0) head += "Content-Length: " + std::to_string(Length) + "\r\n";
  return head + "Connection: close\r\n\r\n";
}

void LocalServer::acceptLoop() {
  while (!fStopping) {
    pollfd p{fListener, POLLIN, 0};
    if (::poll(&p, 1, kSliceMs) <= 0) continue;
    const int fd = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(fMutex);
    fSockets.push_back(fd);
    // The handler must not let an exception escape: leaving a thread's function that way ends the
    // program.
    fHandlers.emplace_back([this, fd] {
      Connection connection(fd, *this);
      fHandler(connection);
      // The client sees the end of the answer at once; the descriptor is
      // closed with the server.
      ::shutdown(fd, SHUT_RDWR);
    });
  }
}

// ---- UnansweredPort --------------------------------------------------------------------------------

UnansweredPort::UnansweredPort() {
  // A backlog of 0 holds one finished connection. Connections are made
  // until one is left waiting: the queue is full from then on.
  fListener = listenOnLoopback(0, fPort);
  try {
    const sockaddr_in address = loopback(fPort);
    for (int i = 0; i < 8; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) raiseErrno("socket");
      // Stored before connecting, so closeAll also closes it when a later step raises.
      fFillers.push_back(fd);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) continue;
      if (errno != EINPROGRESS) raiseErrno("connect to 127.0.0.1");
      pollfd p{fd, POLLOUT, 0};
      // No answer within 200 ms means the queue is full; this last socket stays open among the
      // fillers. Otherwise the attempt has finished and the next one is made, up to eight.
      if (::poll(&p, 1, 200) == 0) return;
    }
    throw std::runtime_error("the listener's queue of 127.0.0.1:" + std::to_string(fPort) + " does not fill");
  } catch (...) {
    closeAll();
    throw;
  }
}

UnansweredPort::~UnansweredPort() { closeAll(); }

// Runs once per object: from the constructor's catch, after which no destructor runs, or from the
// destructor.
void UnansweredPort::closeAll() noexcept {
  for (int fd : fFillers) ::close(fd);
  fFillers.clear();
  ::close(fListener);
}

}  // namespace varnexa::testing
