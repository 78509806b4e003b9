#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// The update list a publisher puts on the update server, signed with Ed25519:
//
//   WebUpdate 1
//   version=2.1.0
//   date=15/12/2026            (dd/mm/yyyy)
//   time=14:30                 (hh:nn)
//   whatsnew=First line\nSecond line
//   license=...                (optional; \n and \\ are escapes)
//   file=<relative path>;<size in bytes>;<SHA-256, hex>
//   ...
//   signature=<base64 Ed25519 signature of every byte before this line>
struct UpdateList {
    struct File {
        QString name;
        qint64 size = 0;
        QByteArray sha256; // raw
    };
    QString version;
    QString date;
    QString time;
    QString whatsNew;
    QString license;
    QList<File> files;

    // Verifies the signature with the public key (32 raw bytes) first, then reads the list.
    // Returns an empty string on success, else why the list is refused (Polish, for the user).
    static QString parse(const QByteArray& bytes, const QByteArray& publicKey, UpdateList& out);

    // The unsigned text of a list; sign() appends the signature line.
    QByteArray text() const;
    static QByteArray sign(const QByteArray& text, const QByteArray& secretKey);

    // A new Ed25519 key pair: {public, secret}.
    static std::pair<QByteArray, QByteArray> generateKeyPair();

    // True when version a is later than b ("2.10" > "2.9").
    static bool isNewer(const QString& a, const QString& b);
    // Dotted numbers ("2", "2.1.0"), the only versions isNewer() can order.
    static bool isVersion(const QString& text);
};
