// Work on a thread with its own stack: it runs there, with a stack that holds what the default one of
// a secondary thread would not promise, and a thread that cannot start is reported with the system's
// error.
#include "ravik/stack_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

namespace ravik {
namespace {

TEST(StackThread, RunsTheWorkOnANamedThreadWithTheStackAskedFor) {
  std::thread::id worker;
  std::size_t stack = 0;
  char name[16] = {};
  auto status = run_on_thread_with_stack("app-context-creation", 8 << 20, [&] {
    worker = std::this_thread::get_id();
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    pthread_getname_np(pthread_self(), name, sizeof(name));
  });
  ASSERT_TRUE(status.ok());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_GE(stack, std::size_t(8) << 20);
  EXPECT_STREQ(name, "app-context-cre");
}

TEST(StackThread, AThreadThatCannotStartIsReported) {
  bool ran = false;
  auto status = run_on_thread_with_stack("huge", std::size_t(1) << 62, [&] { ran = true; });
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("(os error"), std::string::npos) << status.error();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace ravik
