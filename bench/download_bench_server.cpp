// The download benchmark's file server: serves one folder over loopback
// HTTP/1.1 (GET, keep-alive, sendfile, a thread per connection) from its own
// process, so that serving costs are not counted against the client. Prints
// its port on the first line of standard output.
//
//   download_bench_server FOLDER

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// Set once in main before the first thread starts and only read afterwards, so the connection
// threads need no lock.
std::string root;

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed connection into
// an error return instead of a SIGPIPE that would end the server.
bool send_all(int fd, const std::string& s) {
  std::size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

bool send_file(int fd, int file, off_t size) {
  off_t off = 0;
  while (off < size) {
    // sendfile advances off itself. A return of 0 means the file ended before size, and stopping
    // there avoids looping forever.
    ssize_t n = ::sendfile(fd, file, &off, static_cast<std::size_t>(size - off));
    if (n <= 0) return false;
  }
  return true;
}

// Owns fd and closes it on every way out. buf outlives each request because one recv may bring the
// start of the next.
void serve(int fd) {
  std::string buf;
  char chunk[16384];
  for (;;) {
    std::size_t end;
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        ::close(fd);
        return;
      }
      buf.append(chunk, static_cast<std::size_t>(n));
    }
    std::string head = buf.substr(0, end);
    buf.erase(0, end + 4);
    auto sp1 = head.find(' ');
    auto sp2 = head.find(' ', sp1 + 1);
    // For "GET /objects/00/000000.bin HTTP/1.1" sp1 is 3, so the path starts at 4 and keeps its
    // leading slash, which joins it to root.
    std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    int file = -1;
    struct stat st {};
    if (path.find("..") == std::string::npos) file = ::open((root + path).c_str(), O_RDONLY);
    // A folder also opens with O_RDONLY, so the regular-file test is what turns it into a 404.
    if (file < 0 || ::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (file >= 0) ::close(file);
      if (!send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")) break;
      continue;
    }
    bool ok = send_all(fd,
                       "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                       "Content-Length: " +
                           std::to_string(st.st_size) + "\r\n\r\n") &&
              send_file(fd, file, st.st_size);
    ::close(file);
    // After a partial reply the client still expects the promised length, so the connection can't
    // be reused.
    if (!ok) break;
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  root = argv[1];
  int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // sin_port stays 0, so the kernel picks a free port, which getsockname then reads back.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(lfd, 512) != 0)
    return 1;
  socklen_t len = sizeof addr;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len);
  std::printf("%d\n", ntohs(addr.sin_port));
  // Output to a pipe is buffered and the loop below never ends, so without this flush the parent
  // would wait for the port.
  std::fflush(stdout);
  for (;;) {
    int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Header and body go out in separate calls; without TCP_NODELAY a small body could wait for
    // the header's acknowledgement.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::thread(serve, fd).detach();
  }
}
