// A joined POSIX thread with an explicit stack size (std::thread cannot set one).
#include "ravik/stack_thread.hpp"

#include <pthread.h>

#include "ravik/os_error.hpp"

namespace ravik {
namespace {

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(const std::string& name, std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return fail(os_error_text(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  if (error == 0) error = pthread_create(&thread, &attributes, run_work, &work);
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(os_error_text(error));
  pthread_setname_np(thread, name.substr(0, 15).c_str());
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace ravik
