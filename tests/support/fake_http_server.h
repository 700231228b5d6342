// A one-thread HTTP server on 127.0.0.1 for tests of downloads, with the answers of careless and
// hostile servers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

// A one-thread HTTP server on 127.0.0.1 that answers each connection with the next canned
// response (the text "{port}" replaced by its port) and keeps the requests it read. Three
// answers are behaviours: "<silent>" says nothing for 1.5 s, "<hang>" says nothing and keeps
// the connection open until the server ends (the next connection is served meanwhile),
// "<endless>" sends a body that never ends, "<drip>TEXT" sends TEXT over and over, one byte
// every 200 ms.
class FakeServer {
public:
    explicit FakeServer(std::vector<std::string> responses) : responses_(std::move(responses)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    const std::vector<std::string>& Requests() const { return requests_; }

private:
    void Serve() {
        std::vector<int> held;
        for (std::string response : responses_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) break;
            std::string request;
            char buffer[512];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            requests_.push_back(request);
            if (const auto at = response.find("{port}"); at != std::string::npos) {
                response.replace(at, 6, std::to_string(port_));
            }
            if (response == "<silent>") {
                ::usleep(1500 * 1000);
            } else if (response == "<hang>") {
                held.push_back(client);
                continue;
            } else if (response == "<endless>") {
                // A head, then a body that never ends, as fast as the client takes it.
                const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
                ::send(client, head.data(), head.size(), MSG_NOSIGNAL);
                const std::string chunk(65536, 'x');
                while (::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
                }
            } else if (response.starts_with("<drip>")) {
                // The rest of the text one byte every 200 ms: each step is quick, the whole is
                // endless.
                const std::string text = response.substr(6);
                for (std::size_t i = 0; !text.empty(); i = (i + 1) % text.size()) {
                    if (::send(client, &text[i], 1, MSG_NOSIGNAL) <= 0) break;
                    ::usleep(200 * 1000);
                }
            } else {
                ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
        // Held connections end with the server: until the listener is shut down, later
        // connections are held as well.
        while (!held.empty()) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) break;
            held.push_back(client);
        }
        for (const int client : held) ::close(client);
    }

    std::vector<std::string> responses_;
    std::vector<std::string> requests_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace test_support
