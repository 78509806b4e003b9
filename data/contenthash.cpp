/*
 * Computes SHA-256 either through libcrypto functions looked up at run time or through Qt's
 * QCryptographicHash. State::start() makes the choice: a non-null context means libcrypto, a null
 * one the portable hash, and add() and hex() branch on that alone. Taking hex() after the blocks
 * leaves the object ready for the next content.
 */
#include "contenthash.h"

#include "loadedlibrary.h"

#include <QCryptographicHash>

namespace
{

// The few functions of libcrypto's digest interface, resolved once.
struct Crypto {
    using NewContext = void* (*)();
    using FreeContext = void (*)(void*);
    using Sha256 = const void* (*)();
    using Init = int (*)(void*, const void*, void*);
    using Update = int (*)(void*, const void*, size_t);
    using Final = int (*)(void*, unsigned char*, unsigned int*);
    NewContext newContext = nullptr;
    FreeContext freeContext = nullptr;
    Sha256 sha256 = nullptr;
    Init init = nullptr;
    Update update = nullptr;
    Final final = nullptr;

    bool usable() const { return newContext && freeContext && sha256 && init && update && final; }

    static const Crypto& get()
    {
        static const Crypto crypto = [] {
            Crypto c;
            LoadedLibrary library(QStringLiteral("crypto"), 3);
            library.resolve(c.newContext, "EVP_MD_CTX_new");
            library.resolve(c.freeContext, "EVP_MD_CTX_free");
            library.resolve(c.sha256, "EVP_sha256");
            library.resolve(c.init, "EVP_DigestInit_ex");
            library.resolve(c.update, "EVP_DigestUpdate");
            library.resolve(c.final, "EVP_DigestFinal_ex");
            // One function that cannot be resolved discards them all, so usable() turns false and
            // start() leaves the context null.
            if (!library.failure().isEmpty())
                c = Crypto();
            return c;
        }();
        return crypto;
    }
};

} // namespace

struct ContentHash::State {
    void* context = nullptr;
    QCryptographicHash portable{QCryptographicHash::Sha256};

    void start()
    {
        const Crypto& c = Crypto::get();
        if (!c.usable())
            return;
        if (!context)
            context = c.newContext();
        // A digest that cannot be started drops the context, so the next add() goes to the
        // portable hash. That one is still empty then, since start() runs only before the first
        // block and after a finished digest.
        if (context && c.init(context, c.sha256(), nullptr) != 1) {
            c.freeContext(context);
            context = nullptr;
        }
    }
};

ContentHash::ContentHash() : m_state(std::make_unique<State>())
{
    m_state->start();
}

ContentHash::~ContentHash()
{
    if (m_state->context)
        Crypto::get().freeContext(m_state->context);
}

void ContentHash::add(const char* data, qsizetype size)
{
    if (m_state->context)
        Crypto::get().update(m_state->context, data, static_cast<size_t>(size));
    else
        m_state->portable.addData(QByteArrayView(data, size));
}

QByteArray ContentHash::hex()
{
    QByteArray digest;
    if (m_state->context) {
        unsigned char out[32];
        unsigned int length = 0;
        Crypto::get().final(m_state->context, out, &length);
        digest = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
        // A finalised context takes no more data until it is initialised again, so the same
        // context is restarted here for the next content.
        m_state->start();
    } else {
        digest = m_state->portable.result();
        m_state->portable.reset();
    }
    return digest.toHex();
}

QByteArray ContentHash::of(const QByteArray& bytes)
{
    ContentHash hash;
    hash.add(bytes);
    return hash.hex();
}
