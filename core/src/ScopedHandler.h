#pragma once

#include <utility>

namespace quor::core {

// Puts a handler into one of the component's event slots for the length of a
// routine and gives the caller's own handler back afterwards.
template <typename Handler>
class ScopedHandler
{
public:
    ScopedHandler(Handler& slot, Handler replacement)
        : m_slot(slot)
        , m_saved(std::exchange(slot, std::move(replacement)))
    {
    }

    ~ScopedHandler() { m_slot = std::move(m_saved); }

    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;
    ScopedHandler(ScopedHandler&&) = delete;
    ScopedHandler& operator=(ScopedHandler&&) = delete;

private:
    Handler& m_slot;
    Handler m_saved;
};

} // namespace quor::core
