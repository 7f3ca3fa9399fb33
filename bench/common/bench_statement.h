#pragma once

// The statements the reads send, recorded so the benchmark can run them through other tools.

#include "bench_database.h"
#include "vontrel/connection.h"

#include <string>
#include <vector>

namespace bench {

// A statement as a read sent it: text, parameters (text form with their types).
struct Statement {
    std::string sql;
    std::vector<vontrel::Param> params;

    // The text with each $n replaced by its literal ('...'::type), for tools without binding.
    std::string withLiterals() const;
};

// A connection that remembers the last statement sent through execute().
class RecordingConnection : public vontrel::Connection {
public:
    using Connection::Connection;
    vontrel::Result execute(const std::string& sql, const std::vector<vontrel::Param>& params,
                            vontrel::ResultFormat format) override
    {
        last = {sql, params};
        return Connection::execute(sql, params, format);
    }
    Statement last;
};

}  // namespace bench
