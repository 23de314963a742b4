// The product is built without exceptions and without the C runtime. libstdc++'s headers
// still reach allocation and their throwing helpers from length checks; these definitions
// serve them from the process heap and stop the process where a helper would throw. Each
// helper states a broken invariant or an exhausted memory, after which the only sound
// course is to stop at once.
#include <windows.h>

#include <cstddef>
#include <new>

namespace {
[[noreturn]] void stop() {
  // The status abort() ends a process with.
  TerminateProcess(GetCurrentProcess(), 3);
  __builtin_unreachable();
}
void* allocate(std::size_t size) {
  if (void* memory = HeapAlloc(GetProcessHeap(), 0, size == 0 ? 1 : size)) return memory;
  stop();
}
void release(void* memory) {
  if (memory) HeapFree(GetProcessHeap(), 0, memory);
}
}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* memory) noexcept {
  release(memory);
}
void operator delete[](void* memory) noexcept {
  release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  release(memory);
}

namespace std {
void __throw_bad_alloc() {
  stop();
}
void __throw_bad_array_new_length() {
  stop();
}
void __throw_length_error(const char*) {
  stop();
}
void __throw_logic_error(const char*) {
  stop();
}
void __throw_out_of_range(const char*) {
  stop();
}
void __throw_out_of_range_fmt(const char*, ...) {
  stop();
}
void __throw_invalid_argument(const char*) {
  stop();
}
void __throw_bad_function_call() {
  stop();
}
}  // namespace std
