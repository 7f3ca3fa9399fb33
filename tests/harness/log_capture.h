#pragma once

// Header-only: a test that includes this links spdlog (log_config or spdlog::spdlog).

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// For its lifetime, makes spdlog's default logger (what spdlog::info() and friends write to) an
// in-memory one named "capture" at level trace, and puts the previous default logger back
// afterwards. Safe to log into from several threads. Do not create or destroy one while other
// threads are logging: spdlog swaps its default logger without a lock for them.
class LogCapture {
public:
    using Record = std::pair<spdlog::level::level_enum, std::string>;

    LogCapture() : sink_(std::make_shared<Sink>()), previous_(spdlog::default_logger())
    {
        auto logger = std::make_shared<spdlog::logger>("capture", sink_);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(std::move(logger));
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Levels and message texts (no time stamp or level text), in the order logged.
    std::vector<Record> records() const { return sink_->snapshot(); }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        for (Record& r : records())
            texts.push_back(std::move(r.second));
        return texts;
    }

    // Number of messages containing `substring`.
    int count(const std::string& substring) const
    {
        int n = 0;
        for (const Record& r : records()) {
            if (r.second.find(substring) != std::string::npos)
                ++n;
        }
        return n;
    }

private:
    class Sink : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::vector<Record> snapshot()
        {
            std::lock_guard<std::mutex> lock(mutex_);
            return records_;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override
        {
            records_.emplace_back(msg.level, std::string(msg.payload.data(), msg.payload.size()));
        }
        void flush_() override {}

    private:
        std::vector<Record> records_;
    };

    std::shared_ptr<Sink> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};
