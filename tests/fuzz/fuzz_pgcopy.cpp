// The binary COPY reader on the bytes a server streams (header, tuples, trailer); the first byte picks the
// fields the reply describes. A reply is read whole or refused with DbError before its first row.
#include "dberror.h"
#include "pgshapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::unique_ptr<PgRows::Reader> reader;
    try {
        reader = PgRows::readCopy(pgShape(data[0]), std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const DbError&) {
        return 0;
    }
    readAll(*reader);
    return 0;
}
