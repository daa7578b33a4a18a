// The compiled-in context is built on a thread of its own with an 8 MiB
// stack, and each way that thread can fail ends in its own report.

#include <gtest/gtest.h>

#include <pthread.h>

#include <limits>

#include "lib/startup.hpp"

namespace rollquill::testing {
namespace {

std::size_t seen_stack = 0;
std::string seen_name;

std::optional<shell::Context> observing_body() {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &seen_stack);
    pthread_attr_destroy(&attributes);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen_name = name;
    return shell::Context{};
}

std::optional<shell::Context> failing_body() { return std::nullopt; }

TEST(ContextThread, has_an_8_mib_stack_and_a_name_of_its_own) {
    auto result = build_context_on_thread(observing_body);
    EXPECT_TRUE(std::holds_alternative<shell::Context>(result));
    EXPECT_EQ(seen_stack, 8u * 1024 * 1024);
    EXPECT_EQ(seen_name, "context");
}

TEST(ContextThread, each_failure_has_its_report) {
    auto failed = build_context_on_thread(failing_body);
    ASSERT_TRUE(std::holds_alternative<std::string>(failed));
    EXPECT_EQ(std::get<std::string>(failed), "the compiled-in application context failed during its creation");

    // No system gives a thread a stack of nearly all the address space.
    auto refused = build_context_on_thread(observing_body, std::numeric_limits<std::size_t>::max() / 2);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused).rfind("unable to create thread with 8MiB stack: ", 0), 0u)
        << std::get<std::string>(refused);
    EXPECT_NE(std::get<std::string>(refused).find("(os error "), std::string::npos);
}

}  // namespace
}  // namespace rollquill::testing
