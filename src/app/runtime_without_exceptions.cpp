// The product is built without exceptions. libstdc++ still reaches its throwing helpers
// from allocation and length checks, and they drag in the whole unwinding machinery;
// replacing them keeps the binary small. Each of these states a broken invariant or an
// exhausted memory, after which the only sound course is to stop at once.
#include <cstdlib>
#include <new>

namespace {
[[noreturn]] void stop() {
  std::abort();
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  stop();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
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
