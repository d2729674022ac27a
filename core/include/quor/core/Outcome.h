#pragma once

#include <string>
#include <utility>

namespace quor::core {

// What a long action ended with. The message is for the user: it says what
// failed and, where it can, what to do about it.
class [[nodiscard]] Outcome
{
public:
    enum class Status
    {
        Succeeded,
        Failed,
        Cancelled
    };

    static Outcome success(std::string message = {}) { return {Status::Succeeded, std::move(message)}; }

    static Outcome failure(std::string message) { return {Status::Failed, std::move(message)}; }

    static Outcome cancelled(std::string message) { return {Status::Cancelled, std::move(message)}; }

    Status status() const { return m_status; }

    bool succeeded() const { return m_status == Status::Succeeded; }

    bool cancelled() const { return m_status == Status::Cancelled; }

    const std::string& message() const { return m_message; }

private:
    Outcome(Status status, std::string message)
        : m_status(status)
        , m_message(std::move(message))
    {
    }

    Status m_status;
    std::string m_message;
};

} // namespace quor::core
