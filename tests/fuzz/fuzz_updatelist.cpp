// Update lists: the body is signed with a fixed test key first, so the parser behind the signature check is
// reached; the raw bytes are parsed too, so the signature check itself is fuzzed.
#include "updatelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto keys = UpdateList::generateKeyPair();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    UpdateList list;
    UpdateList::parse(bytes, keys.first, list);
    UpdateList::parse(UpdateList::sign("WebUpdate 1\n" + bytes, keys.second), keys.first, list);
    return 0;
}
