// What the tests of a board behind a proxy stand on, beside board_fixture.h:
// HTTP from a loopback address of the test's choosing (127.0.0.2 stands for
// a proxy, 127.0.0.3 for a first proxy in front of it), and Debian's nginx as
// a process of the test's own, on loopback, with its configuration and its
// files in the test's scratch folder.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/board/board_fixture.h"

namespace board_test {

struct http_reply {
  int status = 0;                             // 0: no answer
  std::map<std::string, std::string> header;  // names in lower case
  std::string body;
};

inline std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A chunked body's data; the text as it is when it is not whole.
inline std::string unchunked(const std::string& text) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t line = text.find("\r\n", at);
    if (line == std::string::npos) return out;
    const size_t size = std::strtoul(text.substr(at, line - at).c_str(), nullptr, 16);
    if (size == 0 || line + 2 + size > text.size()) return out;
    out += text.substr(line + 2, size);
    at = line + 2 + size + 2;
  }
}

// One request on a connection of its own from the loopback address `from`
// (a source address the test picks, not a port), read to the server's close.
inline http_reply http_call(int port, const std::string& from, const std::string& method,
                            const std::string& path, const std::vector<std::string>& headers = {},
                            const std::string& body = "") {
  http_reply reply;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return reply;
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return reply;
  }
  std::string request =
      method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const std::string& h : headers) request += h + "\r\n";
  if (!body.empty() || method == "POST")
    request +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    close(fd);
    return reply;
  }
  std::string all;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[8192];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    all.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  const size_t head_end = all.find("\r\n\r\n");
  if (all.compare(0, 5, "HTTP/") != 0 || head_end == std::string::npos) return reply;
  reply.status = std::atoi(all.c_str() + all.find(' ') + 1);
  size_t at = all.find("\r\n") + 2;
  while (at < head_end) {
    const size_t end = all.find("\r\n", at);
    const std::string line = all.substr(at, end - at);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      reply.header[lower(line.substr(0, colon))] = value;
    }
    at = end + 2;
  }
  reply.body = all.substr(head_end + 4);
  if (lower(reply.header["transfer-encoding"]) == "chunked") reply.body = unchunked(reply.body);
  return reply;
}

// A loopback port free a moment ago, for a program that cannot pick its own.
inline int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

inline bool port_open(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return open;
}

inline std::string nginx_program() {
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// nginx in front of board servers, as a reverse proxy on a port of its own
// on 127.0.0.1; it reaches the servers from 127.0.0.2, and appends the
// address each client came from to X-Forwarded-For, as a site would.
class nginx_proxy {
 public:
  // "" when it listens, else why not.
  std::string start(const std::vector<int>& servers) {
    const std::string nginx = nginx_program();
    if (nginx.empty()) return "no nginx (/usr/sbin/nginx)";
    std::string last;
    for (int attempt = 0; attempt < 5; ++attempt) {  // another program may take the port first
      port_ = free_port();
      write_config(servers);
      pid_ = fork();
      if (pid_ == 0) {
        const std::string d = folder_.path;
        execl(nginx.c_str(), nginx.c_str(), "-p", (d + "/").c_str(), "-c",
              (d + "/nginx.conf").c_str(), "-e", (d + "/error.log").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::chrono::steady_clock::now() < give_up) {
        if (port_open(port_)) return "";
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        poll(nullptr, 0, 20);  // the port is looked at again; nginx says nothing when it is up
      }
      last = read_text(folder_.path + "/error.log");
      stop();
    }
    return "nginx did not start: " + last;
  }

  ~nginx_proxy() { stop(); }

  int port() const { return port_; }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);  // fast shutdown: the master ends its workers, then itself
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  void write_config(const std::vector<int>& servers) {
    const std::string d = folder_.path;
    std::ofstream conf(d + "/nginx.conf");
    conf << "daemon off;\nmaster_process on;\nworker_processes 1;\npid " << d << "/nginx.pid;\n"
         << "error_log " << d << "/error.log warn;\n"
         << (geteuid() == 0 ? "user root root;\n" : "") << "events { worker_connections 512; }\n"
         << "http {\n  access_log off;\n"
         << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
         << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
         << "  scgi_temp_path " << d << "/scgi;\n"
         << "  client_max_body_size 2m;\n  client_body_buffer_size 2m;\n"
         << "  upstream board {\n";
    for (int p : servers) conf << "    server 127.0.0.1:" << p << ";\n";
    conf << "    keepalive 16;\n  }\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    location / {\n"
         << "      proxy_pass http://board;\n      proxy_http_version 1.1;\n"
         << "      proxy_set_header Connection \"\";\n      proxy_set_header Host $host;\n"
         << "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
         << "      proxy_bind 127.0.0.2;\n    }\n  }\n}\n";
  }

  temp_folder folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace board_test
