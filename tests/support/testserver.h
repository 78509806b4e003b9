#pragma once

#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
}

// A real HTTP server on 127.0.0.1 for tests, serving canned answers by path.
class TestServer
{
public:
    struct Answer {
        Answer(int status = 200, std::string body = {}, std::string location = {})
            : status(status), body(std::move(body)), location(std::move(location))
        {
        }
        int status = 200;
        std::string body;
        std::string location; // for redirects
        bool stall = false;   // sends the first part, then waits for release()
        bool drop = false;    // sends half the body, then closes the connection
        size_t piece = 0;     // sends the body in pieces of this size
        bool chunked = false; // with piece: without a length, in chunks of the transfer encoding
        std::string contentType = "application/octet-stream";
    };
    struct Request {
        std::string path; // decoded, as the server sees it
        std::string userAgent;
    };

    TestServer();
    ~TestServer();

    QString base() const; // "http://127.0.0.1:<port>/"
    void answer(const std::string& path, Answer a);
    void release() { m_released = true; }
    std::vector<Request> requests();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<Request> m_requests;
    std::atomic<bool> m_released{false};
};
