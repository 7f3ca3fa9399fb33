#pragma once

// The command line the database benchmarks share: [--smoke] [--state FILE] [--reps N].

#include "support/text_format.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace bench {

struct CommonOptions {
    bool smoke = false;      // a small size, for the run under ctest
    std::string stateFile;   // a running sandbox's state file; empty: start one
    std::optional<int> reps; // repetitions, when given
};

inline CommonOptions parseCommonOptions(int argc, char** argv, const std::string& program)
{
    CommonOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--smoke") {
            o.smoke = true;
        } else if (a == "--state" && i + 1 < argc) {
            o.stateFile = argv[++i];
        } else if (a == "--reps" && i + 1 < argc) {
            const auto n = textfmt::parseInteger(QString::fromUtf8(argv[++i]));
            if (!n || *n < 1 || *n > 1000)
                throw std::invalid_argument("--reps takes a number from 1 to 1000");
            o.reps = static_cast<int>(*n);
        } else {
            throw std::invalid_argument("usage: " + program + " [--smoke] [--state FILE] [--reps N]");
        }
    }
    return o;
}

}  // namespace bench
