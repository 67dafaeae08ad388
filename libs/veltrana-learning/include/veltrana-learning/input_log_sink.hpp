#pragma once
// The input log as the engine's input-log sink. The engine hands each record
// as its kind and a JSON object of members; the log writes them in the
// kind's member order whatever order the object keeps.

#include "veltrana-learning/input_log.hpp"

#include "veltrana-core/engine/collaborators.hpp"

#include <utility>

namespace veltrana::learning::input_log {

class InputLogSinkAdapter final : public core::engine::InputLogSink {
public:
    explicit InputLogSinkAdapter(InputLog log) : log_(std::move(log)) {}

    void append(std::string_view kind, const nlohmann::json& fields) override { log_.append_members(kind, fields); }
    void flush() override { log_.flush(); }
    bool unsaved() const override { return log_.unwritten(); }
    bool enabled() const override { return log_.enabled(); }

    const InputLog& log() const { return log_; }

private:
    InputLog log_;
};

}  // namespace veltrana::learning::input_log
