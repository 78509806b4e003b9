/*
 * Answers GET requests on the loopback address from a table of paths, and can send a body in
 * pieces, pause halfway or break off, so that a client's handling of slow and broken downloads can
 * be tested. The handler runs on the HTTP library's worker threads while the test adds answers and
 * reads the request log from its own, so one mutex guards both. An answer must be set before its
 * path is requested, otherwise the client gets 404.
 */
#include "testserver.h"

#include <algorithm>
#include <chrono>
#include <httplib.h>

TestServer::TestServer() : m_server(std::make_unique<httplib::Server>())
{
    m_server->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        Answer a;
        {
            // The request is logged even when it ends in 404. The answer is copied out, so a
            // stalled transfer does not hold the lock.
            std::lock_guard lock(m_mutex);
            m_requests.push_back({req.path, req.get_header_value("User-Agent")});
            const auto found = m_answers.find(req.path);
            if (found == m_answers.end()) {
                res.status = 404;
                res.set_content("brak", "text/plain");
                return;
            }
            a = found->second;
        }
        res.status = a.status;
        if (!a.location.empty())
            res.set_header("Location", a.location);
        // Pieces come first: with a size set, stall and drop have no effect. A body of 10 in
        // pieces of 4 goes out as 4, 4 and 2.
        if (a.piece > 0) {
            auto send = [a](size_t offset, httplib::DataSink& sink) {
                if (offset < a.body.size())
                    sink.write(a.body.data() + offset, std::min(a.piece, a.body.size() - offset));
                else if (a.chunked)
                    sink.done();
                return true;
            };
            if (a.chunked)
                res.set_chunked_content_provider("application/octet-stream", send);
            else
                res.set_content_provider(
                    a.body.size(), "application/octet-stream",
                    [send](size_t offset, size_t, httplib::DataSink& sink) { return send(offset, sink); });
            return;
        }
        if (a.stall || a.drop) {
            const size_t size = a.body.size();
            // The full length is announced, so a dropped transfer reaches the client as an
            // incomplete body.
            res.set_content_provider(size, "application/octet-stream",
                                     [this, a](size_t offset, size_t, httplib::DataSink& sink) {
                                         const size_t half = a.body.size() / 2;
                                         if (offset == 0) {
                                             sink.write(a.body.data(), half);
                                             return true;
                                         }
                                         if (a.drop)
                                             return false; // the connection is closed mid-body
                                         // Waits at most 500 × 10 ms, about 5 seconds, for the
                                         // release.
                                         for (int i = 0; i < 500 && !m_released; ++i)
                                             std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                         sink.write(a.body.data() + half, a.body.size() - half);
                                         return true;
                                     });
            return;
        }
        res.set_content(a.body, a.contentType.c_str());
    });
    // One request per connection: a browser's idle keep-alive connections would hold every worker.
    m_server->set_keep_alive_max_count(1);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    // Released first, so that a stalled transfer ends soon and the join need not wait out its
    // limit.
    m_released = true;
    m_server->stop();
    m_thread.join();
}

QString TestServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void TestServer::answer(const std::string& path, Answer a)
{
    std::lock_guard lock(m_mutex);
    m_answers[path] = std::move(a);
}

std::vector<TestServer::Request> TestServer::requests()
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}
