#pragma once

#include <string>
#include <utility>

namespace glintdeck {

// Outcome of a request to the shell or a platform service: success, or the error's display text.
class Status {
public:
    static Status success() { return Status(true, {}); }
    static Status failure(std::string error) { return Status(false, std::move(error)); }

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    explicit operator bool() const { return ok_; }

private:
    Status(bool ok, std::string error) : ok_(ok), error_(std::move(error)) {}
    bool ok_;
    std::string error_;
};

// A value or the error's display text.
template <typename T>
class Result {
public:
    static Result value(T v) { return Result(true, std::move(v), {}); }
    static Result failure(std::string error) { return Result(false, T{}, std::move(error)); }

    bool ok() const { return ok_; }
    const T& value() const { return value_; }
    T takeValue() { return std::move(value_); }
    const std::string& error() const { return error_; }
    explicit operator bool() const { return ok_; }

private:
    Result(bool ok, T v, std::string error) : ok_(ok), value_(std::move(v)), error_(std::move(error)) {}
    bool ok_;
    T value_;
    std::string error_;
};

} // namespace glintdeck
