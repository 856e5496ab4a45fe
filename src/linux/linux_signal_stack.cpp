#include "linux/linux_signal_stack.h"

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>

namespace tarrowin {
namespace {

// The handler only writes to a pipe and waits, but the C library's signal frame and any lazy
// symbol binding on the first call need room too.
constexpr std::size_t kAltStackBytes = std::size_t{64} * 1024;

class AltSignalStack {
public:
    AltSignalStack() {
        const std::size_t size = std::max<std::size_t>(kAltStackBytes, SIGSTKSZ);
        void* mem =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mem == MAP_FAILED) return;
        stack_t ss{};
        ss.ss_sp = mem;
        ss.ss_size = size;
        if (sigaltstack(&ss, nullptr) != 0) {
            munmap(mem, size);
            return;
        }
        mem_ = mem;
        size_ = size;
    }
    ~AltSignalStack() {
        if (!mem_) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(mem_, size_);
    }
    AltSignalStack(const AltSignalStack&) = delete;
    AltSignalStack& operator=(const AltSignalStack&) = delete;

private:
    void* mem_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

void use_alt_signal_stack_on_this_thread() { thread_local const AltSignalStack stack; }

}  // namespace tarrowin
