/*
 * Checks that work handed to the neural thread pool runs on its own named threads, that the caller
 * gets results and exceptions back, and that concurrent callers all finish. The tests write to
 * local variables inside a pass and read them after it, which relies on run_pass returning only
 * when the pass is done.
 */
#include "veltrana-neural/pool.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace veltrana::neural;

std::string thread_name() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(NeuralPool, PassesRunOnNamedThreadsAndNestedCallsRunInPlace) {
    ASSERT_GE(pool::thread_count(), 1u);
    EXPECT_LE(pool::thread_count(), 4u);
    EXPECT_FALSE(pool::on_pool_thread());
    const auto outer = std::this_thread::get_id();
    std::string name;
    std::thread::id pass_thread, nested_thread;
    pool::run_pass([&] {
        name = thread_name();
        pass_thread = std::this_thread::get_id();
        // A nested pass that waited for a free pool thread could wait for the very thread it
        // occupies, so it must run where it is.
        pool::run_pass([&] { nested_thread = std::this_thread::get_id(); });
    });
    EXPECT_TRUE(name.starts_with("neural-")) << name;
    EXPECT_NE(pass_thread, outer);
    EXPECT_EQ(nested_thread, pass_thread);
}

TEST(NeuralPool, ParallelPiecesCoverEveryIndexOnceAndErrorsReachTheCaller) {
    // The counts lie below, at and above the limit of 4 threads, including ones that do not divide
    // evenly, such as 17. A gap leaves a 0 and an overlap a 2.
    for (std::size_t count : {1u, 3u, 4u, 17u, 100u}) {
        std::vector<std::atomic<int>> hits(count);
        pool::run_pass([&] {
            pool::parallel_for(count, [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i) ++hits[i];
            });
        });
        for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    }
    EXPECT_THROW(pool::run_pass([] { throw std::runtime_error("x"); }), std::runtime_error);
    // Several outside threads at once share the pool without waiting forever.
    std::vector<std::thread> callers;
    // Atomic because the six callers increment it from their own threads.
    std::atomic<int> done{0};
    for (int i = 0; i < 6; ++i) {
        callers.emplace_back([&] {
            pool::run_pass([&] { pool::parallel_for(64, [](std::size_t, std::size_t) {}); });
            ++done;
        });
    }
    for (auto& t : callers) t.join();
    EXPECT_EQ(done.load(), 6);
}

}  // namespace
