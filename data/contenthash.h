#pragma once

#include <QByteArray>
#include <memory>

// SHA-256 of a document's content, fed a block at a time. The system's libcrypto (loaded on first use) computes it
// with the processor's own instructions, several times faster than a portable implementation; where it cannot be
// loaded, Qt's own computes the same digest.
class ContentHash
{
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void add(const char* data, qsizetype size);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // The digest as 64 lower-case hex digits; the hash starts again afterwards.
    QByteArray hex();

    static QByteArray of(const QByteArray& bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
