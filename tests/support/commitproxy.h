#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP forwarder on 127.0.0.1 in front of a PostgreSQL server, which passes everything both ways until it is
// told to lose the next COMMIT: then either the server's answer to it (the server has committed when the client
// side is closed) or the COMMIT itself (both sides are closed before the server sees it). Cut, it closes every
// new connection at once, as a network that is down.
class CommitProxy
{
public:
    enum class Loss { Answer, Commit };

    explicit CommitProxy(int serverPort);
    ~CommitProxy();
    CommitProxy(const CommitProxy&) = delete;
    CommitProxy& operator=(const CommitProxy&) = delete;

    // False with the reason when it cannot listen.
    bool start(QString* error);
    int port() const { return m_port; }
    void loseNextCommit(Loss loss);
    void setCut(bool cut) { m_cut = cut; }
    // Whether the COMMIT it was told to lose has gone by.
    bool lost() const { return m_lost; }

private:
    void acceptLoop();
    void forward(int client);

    int m_serverPort;
    int m_port = 0;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};     // a pipe whose closing ends every loop
    std::atomic<int> m_armed{-1}; // the Loss to apply to the next COMMIT, -1: none
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_cut{false};
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};
