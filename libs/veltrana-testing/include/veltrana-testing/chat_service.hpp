#pragma once
// A chat-completions service on loopback: each answer is what the test's
// script says for the request's body; every body and path is noted. A test
// program that includes this links cpp-httplib (pkg-config cpp-httplib).

#include "veltrana-testing/loopback_server.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrana::testing::chat {

struct Answer {
    int status = 200;
    std::string body;
    // How long the service takes; bounded by the tests to a few seconds.
    std::chrono::milliseconds delay{0};
    // When set, the answer waits until the test releases it (at most a
    // minute, so that a failing test cannot hang).
    std::shared_future<void> hold{};
};

inline std::string completion(const nlohmann::json& content, const char* finish = "stop") {
    nlohmann::json reply = {{"id", "x"},
                            {"object", "chat.completion"},
                            {"created", 1},
                            {"model", "m"},
                            {"choices", {{{"index", 0},
                                          {"message", {{"role", "assistant"}, {"content", content}}},
                                          {"finish_reason", finish}}}},
                            {"usage", {{"prompt_tokens", 10}, {"completion_tokens", 2}}}};
    return reply.dump();
}

inline std::string error_body(const std::string& message, const std::string& param = "",
                              const std::string& code = "") {
    nlohmann::json error = {{"message", message}, {"type", "invalid_request_error"}};
    if (!param.empty()) error["param"] = param;
    if (!code.empty()) error["code"] = code;
    return nlohmann::json{{"error", error}}.dump();
}

class MockService {
public:
    using Script = std::function<Answer(const nlohmann::json& body, std::size_t index)>;

    explicit MockService(Script script)
        : script_(std::move(script)), server_([this](httplib::Server& s) {
              s.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
                  Answer answer;
                  {
                      std::lock_guard lock(mutex_);
                      paths_.push_back(req.path);
                      authorizations_.push_back(req.get_header_value("Authorization"));
                      bodies_.push_back(req.body);
                      answer = script_(nlohmann::json::parse(req.body, nullptr, false), bodies_.size() - 1);
                  }
                  if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
                  if (answer.hold.valid()) (void)answer.hold.wait_for(std::chrono::minutes(1));
                  {
                      std::lock_guard lock(mutex_);
                      ++answered_;
                  }
                  res.status = answer.status;
                  res.set_content(answer.body, "application/json");
              });
          }) {}

    std::string url(const std::string& path = "/v1") const { return server_.url(path); }
    std::vector<std::string> bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    // Requests whose answer has left.
    std::size_t answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    std::vector<std::string> authorizations() const {
        std::lock_guard lock(mutex_);
        return authorizations_;
    }

private:
    Script script_;
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    std::vector<std::string> authorizations_;
    std::vector<std::string> bodies_;
    std::size_t answered_ = 0;
    LoopbackServer server_;
};

}  // namespace veltrana::testing::chat
