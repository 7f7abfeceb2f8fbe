#pragma once
// Error convention for the whole core (the README's layout section states it too):
//  * an expected failure of a function that gives a result (a file that does not decode, a
//    size refused, an encoder or a write the system refuses) comes back as a Status: ok() is
//    success, otherwise reason() says why in words for the user. No bool or optional message
//    that reads the other way round;
//  * a file that cannot be opened or created throws mw::FileError, whose what() is the
//    user-visible message ("Cannot open file \"path\". reason"), as the platform words it;
//  * a command that cannot go on (framing, resample, merge) throws mw::Error with its message,
//    caught at the window's error boundary and, per photo, by the batch tool.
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

} // namespace mw
