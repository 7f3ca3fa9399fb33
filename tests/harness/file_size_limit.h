#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

// While it lives, files of this process cannot grow beyond `bytes`. The kernel answers a write
// past that with SIGXFSZ, whose default ends the process, and EFBIG: the code under test must
// deal with the signal itself, as the program does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
};
