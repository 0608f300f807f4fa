#pragma once
// A scripted web server on 127.0.0.1 for the tests of the camera's HTTP clients (CGI and ONVIF).
// One thread serves one connection per script, in order: it reads the request up to its empty
// line and the body its Content-Length announces, records it as it arrived, sends the answer in the
// script's pieces and closes, or keeps the connection open until the client closes it. Nothing
// leaves the machine.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct AnswerScript {
    std::vector<std::string> pieces;   // the answer, each piece sent on its own
    std::chrono::milliseconds gap{0};  // the pause before every piece but the first
    bool keepOpen = false;             // after the last piece, wait for the client's close
};

class HttpFixture {
public:
    explicit HttpFixture(std::vector<AnswerScript> scripts);
    ~HttpFixture();
    HttpFixture(const HttpFixture&) = delete;
    HttpFixture& operator=(const HttpFixture&) = delete;

    uint16_t Port() const { return m_port; }
    // The requests received so far, one per connection.
    std::vector<std::string> Requests() const;

private:
    void Serve(std::vector<AnswerScript> scripts);
    void ServeOne(int fd, const AnswerScript& script);
    bool WaitFor(int fd, short events);  // false once the fixture stops

    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// "HTTP/1.1 200 OK", "Content-Type:text/html" and, when asked, the body's Content-Length.
std::string OkAnswer(std::string_view body, bool withLength = true);

// `text` in pieces of `size` bytes (the last one perhaps shorter).
std::vector<std::string> Pieces(std::string_view text, std::size_t size);

// A port on 127.0.0.1 that nothing listens on: a connection to it is refused.
uint16_t ClosedPort();
