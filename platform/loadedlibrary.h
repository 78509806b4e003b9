#pragma once

#include <QLibrary>
#include <QString>

// A shared library loaded on first use instead of linked: its functions are resolved by name, and the first
// failure (the library missing, a function missing) is kept to be said once.
class LoadedLibrary
{
public:
    LoadedLibrary(const QString& name, int majorVersion) : m_library(name, majorVersion)
    {
        if (!m_library.load())
            m_failure = m_library.errorString();
    }
    template <typename Function> void resolve(Function& function, const char* symbol)
    {
        function = m_failure.isEmpty() ? reinterpret_cast<Function>(m_library.resolve(symbol)) : nullptr;
        if (!function && m_failure.isEmpty())
            m_failure = m_library.errorString();
    }
    // Empty when everything was found.
    const QString& failure() const { return m_failure; }

private:
    QLibrary m_library;
    QString m_failure;
};
