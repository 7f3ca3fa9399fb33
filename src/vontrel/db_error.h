#pragma once

#include <stdexcept>
#include <string>

namespace vontrel {

// A database failure: the server's or libpq's own text, never a password or connection string.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& what, std::string sqlstate = {})
        : std::runtime_error(what), sqlstate_(std::move(sqlstate)) {}
    const std::string& sqlstate() const { return sqlstate_; }

private:
    std::string sqlstate_;
};

}  // namespace vontrel
