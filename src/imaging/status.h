#pragma once
// Error convention for the whole core (the README's layout section states it too):
//  * an expected failure (a file that does not decode, a size refused, a photo too small for
//    its frame, an encoder or a write the system refuses) comes back as a Status, or as a
//    Result<T> from a function that gives a value: ok() is success, otherwise reason() says
//    why in words for the user. No bool or optional message that reads the other way round;
//  * a file that cannot be opened or created throws mw::FileError, whose what() is the
//    user-visible message ("Cannot open file \"path\". reason"), as the platform words it;
//  * a broken precondition (a size the caller should have checked, a layer that is not there)
//    is a fault in the program and throws a std::logic_error; running out of memory throws
//    std::bad_alloc. Both are caught at the window's error boundary and, per photo, by the
//    batch tool, so neither takes the program down; the few other places that may catch
//    everything are on scripts/catch-allowlist.txt.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace mw {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FileError : public Error {
public:
    using Error::Error;
};

// "Cannot open file " / "Cannot create file " + quoted path + ". " + the system's reason.
std::string cannotOpenMessage(const std::string& path, int err);
[[noreturn]] void throwCannotOpen(const std::string& path, int err);
[[noreturn]] void throwCannotCreate(const std::string& path, int err);

class [[nodiscard]] Status {
public:
    static Status ok() { return Status(); }
    static Status fail(std::string reason) { return Status(std::move(reason)); }

    bool isOk() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const std::string& reason() const { return m_reason; }

private:
    Status() = default;
    explicit Status(std::string reason) : m_ok(false), m_reason(std::move(reason)) {}
    bool m_ok = true;
    std::string m_reason;
};

// A value, or the Status saying why there is none.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    // A failure; a Status that is ok carries no value, which is the caller's fault.
    Result(Status failure) : m_status(std::move(failure))
    {
        if (m_status.isOk())
            throw std::logic_error("A result was made from a success without a value");
    }

    bool isOk() const { return m_value.has_value(); }
    explicit operator bool() const { return isOk(); }
    const Status& status() const { return m_status; }
    const std::string& reason() const { return m_status.reason(); }

    // The value; asking a failure for it is a fault in the caller, who must check first.
    T& value() &
    {
        requireValue();
        return *m_value;
    }
    const T& value() const&
    {
        requireValue();
        return *m_value;
    }
    T&& value() &&
    {
        requireValue();
        return std::move(*m_value);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }

private:
    void requireValue() const
    {
        if (!m_value)
            throw std::logic_error("The value of a failed result was used: " + m_status.reason());
    }
    std::optional<T> m_value;
    Status m_status = Status::ok();
};

} // namespace mw
