#include "commitproxy.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Reads through unsigned char because plain char may be signed, and a byte of 0x80 or more would
// then spread its sign into the higher bytes. The bytes 00 00 00 05 give 5. Four bytes must be
// readable at p.
uint32_t bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

// send() may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return; otherwise SIGPIPE could end the whole test process.
bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Whether a statement's text is COMMIT, as a simple query ('Q') or the parse of one ('P': a name, then the text).
bool isCommit(char type, const std::string& body)
{
    // c_str() stops at the first zero byte, which drops what follows the text in a parse message.
    // With an unnamed statement the body starts with a zero, so strlen gives 0 and the text begins
    // at offset 1.
    std::string text;
    if (type == 'Q')
        text = body.c_str();
    else if (type == 'P')
        text = body.c_str() + std::strlen(body.c_str()) + 1;
    else
        return false;
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "COMMIT; " ends up as "commit". The whole text is compared, so "begin; commit" does not
    // count.
    while (!text.empty() && (text.back() == ';' || text.back() == ' '))
        text.pop_back();
    return text == "commit";
}

} // namespace

CommitProxy::CommitProxy(int serverPort) : m_serverPort(serverPort) {}

CommitProxy::~CommitProxy()
{
    // The order matters: closing the write end wakes the polls, and the acceptor is joined before
    // m_threads is walked because it is the one that adds to it. The read end and the listener are
    // closed last, since the threads poll them until they end.
    if (m_stop[1] >= 0)
        ::close(m_stop[1]);
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_threads)
        t.join();
    if (m_stop[0] >= 0)
        ::close(m_stop[0]);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool CommitProxy::start(QString* error)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one and getsockname() reads it back for
    // port().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_stop) != 0) {
        *error =
            QStringLiteral("the proxy cannot listen on 127.0.0.1: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

void CommitProxy::loseNextCommit(Loss loss)
{
    // Cleared before arming: the other way round, a COMMIT lost in between would have its mark
    // wiped.
    m_lost = false;
    m_armed = static_cast<int>(loss);
}

void CommitProxy::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // Waits without a timeout. Closing the pipe's write end shows up as a hang-up rather than
        // as input, so any event on it ends the loop.
        if (::poll(fds, 2, -1) < 0 || fds[1].revents)
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // Accepted first and then closed, so the client sees its connection end instead of waiting
        // in the queue. Connections already being forwarded are not touched by the cut.
        if (m_cut) {
            ::close(client);
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_threads.emplace_back([this, client] { forward(client); });
    }
}

// The client's bytes are read message by message (the untyped ones before the startup message, then a type and a
// length each), so that a COMMIT is seen whole; the server's pass as they come.
void CommitProxy::forward(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(m_serverPort));
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    std::string fromClient;
    bool started = false;  // the startup message has gone: typed messages follow
    bool swallow = false;  // the server's answer to the COMMIT is being lost
    std::string swallowed; // what of it has come
    char buffer[65536];
    for (;;) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || fds[2].revents)
            break;
        // Any event counts, not just input, so that recv() reports a hang-up or an error and the
        // loop ends.
        if (fds[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (!swallow) {
                if (!sendAll(client, buffer, static_cast<size_t>(n)))
                    break;
            } else {
                // The answer may come in pieces, so they are collected and the end is checked each
                // time. The final message is six bytes: 'Z', the length 5 and a status byte, which
                // is left out of the comparison. The explicit length of 5 keeps the zeros in the
                // string.
                swallowed.append(buffer, static_cast<size_t>(n));
                // ReadyForQuery ends the answer: the server has finished the COMMIT.
                if (swallowed.size() >= 6 &&
                    swallowed.compare(swallowed.size() - 6, 5, std::string("Z\0\0\0\5", 5)) == 0) {
                    // Set before the sockets are closed, so a client that notices the closing
                    // already finds lost() true.
                    m_lost = true;
                    break;
                }
            }
        }
        if (fds[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            fromClient.append(buffer, static_cast<size_t>(n));
            bool cut = false;
            for (;;) {
                const size_t header = started ? 5 : 4;
                if (fromClient.size() < header)
                    break;
                // The length field counts itself but not the type byte. A simple query COMMIT has
                // length 11 (4 + 6 letters + a zero), so size is 11 + 5 - 4 = 12; an untyped
                // message's size is its length alone.
                const size_t size = bigEndian32(fromClient.data() + header - 4) + header - 4;
                if (fromClient.size() < size)
                    break;
                // An encryption request is untyped too but carries another code, so started stays
                // false and the next message is again read without a type.
                if (!started)
                    started = size >= 8 && bigEndian32(fromClient.data() + 4) == 196608; // protocol 3.0
                else if (m_armed >= 0 && isCommit(fromClient[0], fromClient.substr(5, size - 5))) {
                    // Disarms while reading, so the loss is used up and a later COMMIT passes.
                    const auto loss = static_cast<Loss>(m_armed.exchange(-1));
                    if (loss == Loss::Commit) {
                        m_lost = true;
                        cut = true;
                        break;
                    }
                    // The COMMIT itself is still sent on below; from now on the server's bytes are
                    // kept from the client.
                    swallow = true;
                }
                if (!sendAll(server, fromClient.data(), size)) {
                    cut = true;
                    break;
                }
                fromClient.erase(0, size);
            }
            if (cut)
                break;
        }
    }
    ::close(client);
    ::close(server);
}
