// Alternate signal stacks: a thread that overflows its stack can still run the crash handler
// only on a stack of its own, which each thread has to set up for itself.
#pragma once

namespace tarrowin {

// Gives the calling thread an alternate signal stack for as long as it runs (freed at thread
// exit); calling it again on the same thread does nothing.
void use_alt_signal_stack_on_this_thread();

}  // namespace tarrowin
