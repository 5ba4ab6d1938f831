#pragma once
// One plain HTTP/1.1 request over a fresh connection, bounded in every way a
// server could stretch it: a connect timeout, a timeout per read and write, a
// deadline for the whole exchange, and caps on the size of the head and the body.
// Blocking: call it on a worker thread. Never throws, never raises SIGPIPE.
#include <chrono>
#include <cstddef>
#include <string>

namespace engine::sdk {

struct HttpRequest {
    std::string method = "GET";
    std::string host;
    int port = 80;
    std::string path = "/";
    std::string body;         // sent with POST
    std::string contentType;  // of the body
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds ioTimeout{3000};  // each read or write
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::size_t maxBodyBytes = 1 << 20;
};

// The status line and the headers together may not be larger than this, nor
// hold more header lines.
inline constexpr std::size_t kMaxHttpHeadBytes = 64 * 1024;
inline constexpr std::size_t kMaxHttpHeaderLines = 100;

struct HttpAnswer {
    bool answered = false;  // a whole response arrived (any status)
    int status = 0;
    std::string body;
    std::string error;  // why there is no answer: "Connection", "Read", or a sentence
};

HttpAnswer SendHttp(const HttpRequest& request);

// Requests under way end at once, without an answer ("abandoned"); requests
// started afterwards run normally. For the end of the process.
void AbandonHttpRequests();

}  // namespace engine::sdk
