// A joined POSIX thread with an explicit stack size (std::thread cannot set one).
#include "ravik/stack_thread.hpp"

#include <pthread.h>

#include "ravik/os_error.hpp"

namespace ravik {
namespace {

struct Named {
  std::string name;
  std::function<void()> work;
};

// The thread names itself before the work starts, so the work already runs under its name.
void* run_work(void* named) {
  auto& job = *static_cast<Named*>(named);
  pthread_setname_np(pthread_self(), job.name.c_str());
  job.work();
  return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(const std::string& name, std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return fail(os_error_text(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  Named job{name.substr(0, 15), std::move(work)};
  pthread_t thread;
  if (error == 0) error = pthread_create(&thread, &attributes, run_work, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(os_error_text(error));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace ravik
