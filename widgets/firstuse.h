#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A window made the first time it is needed and kept from then on, so that it opens again as it was left. It is
// made by a factory, or handed over made (as tests do); copies share the one window. What is to be done to the
// window once it exists (a setting, a connection) waits until it is made.
template <class T> class FirstUse
{
public:
    FirstUse() = default;
    FirstUse(std::nullptr_t) {}
    FirstUse(T* made)
    {
        if (made) {
            m_state = std::make_shared<State>();
            m_state->made = made;
        }
    }
    explicit FirstUse(std::function<T*()> make) : m_state(std::make_shared<State>())
    {
        m_state->make = std::move(make);
    }

    // Whether there is a window to be had, made already or not.
    explicit operator bool() const { return m_state != nullptr; }

    // The window, made now if it was not yet; nullptr when there is none to be had.
    T* get() const
    {
        if (!m_state)
            return nullptr;
        if (!m_state->made) {
            m_state->made = m_state->make();
            for (const auto& work : std::exchange(m_state->pending, {}))
                work(*m_state->made);
        }
        return m_state->made;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    // The window if it was made, without making it.
    T* made() const { return m_state ? m_state->made : nullptr; }

    // Does work to the window now if it was made, or as soon as it is.
    void whenMade(std::function<void(T&)> work) const
    {
        if (!m_state)
            return;
        if (m_state->made)
            work(*m_state->made);
        else
            m_state->pending.push_back(std::move(work));
    }

private:
    struct State {
        std::function<T*()> make;
        T* made = nullptr;
        std::vector<std::function<void(T&)>> pending;
    };
    std::shared_ptr<State> m_state;
};
