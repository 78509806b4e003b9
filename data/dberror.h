#pragma once

#include "error.h"

// An error raised by the database engine or the data layer; its text is the engine's own where there is one.
class DbError : public Error
{
public:
    using Error::Error;
};
