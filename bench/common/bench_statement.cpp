/*
 * Turns a recorded statement into plain SQL for tools that cannot bind parameters, by inlining
 * each parameter as a quoted literal with a cast. Only the four parameter types mapped in typeName
 * are supported; any other type throws.
 */
#include "bench_statement.h"

#include "vontrel/type_oids.h"

#include <stdexcept>

namespace bench {
namespace {

std::string typeName(Oid oid)
{
    switch (oid) {
    case vontrel::kInt8Oid: return "int8";
    case vontrel::kTextOid: return "text";
    case vontrel::kInt4ArrayOid: return "int4[]";
    case vontrel::kTimestamptzOid: return "timestamptz";
    default: throw std::runtime_error("no literal form for parameter type " + std::to_string(oid));
    }
}

}  // namespace

std::string Statement::withLiterals() const
{
    std::string out = sql;
    // From the highest number down, so "$1" never eats the start of "$10".
    for (std::size_t i = params.size(); i-- > 0;) {
        const std::string marker = "$" + std::to_string(i + 1);
        // A parameter without text becomes a bare NULL, with no cast.
        std::string literal = "NULL";
        if (params[i].text) {
            literal = "'";
            for (char c : *params[i].text)
                literal += c == '\'' ? std::string("''") : std::string(1, c);
            literal += "'::" + typeName(params[i].type);
        }
        for (auto pos = out.find(marker); pos != std::string::npos; pos = out.find(marker, pos))
            out.replace(pos, marker.size(), literal);
    }
    return out;
}

}  // namespace bench
