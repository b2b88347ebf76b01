#include "stop_signals.h"

#include <atomic>
#include <csignal>

namespace pairwick::scan_tool {

namespace {

// The handler may run on any thread, the fingerprint pool's included, and may do nothing but
// lock-free atomic operations: stop() is two such stores.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<ScanWorker*>::is_always_lock_free);

std::atomic<ScanWorker*> signal_target{nullptr};
std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void request_stop(int signal) {
    int none = 0;
    first_signal.compare_exchange_strong(none, signal);
    if (ScanWorker* worker = signal_target.load()) {
        worker->stop();
    }
}

struct sigaction stop_action(int flags) {
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    return action;
}

void install(int signal, struct sigaction& old_action) {
    sigaction(signal, nullptr, &old_action);
    // A shell starts background jobs with SIGINT ignored; Ctrl-C in the terminal is not meant for them.
    if (old_action.sa_handler == SIG_IGN) {
        return;
    }
    // SA_RESETHAND: the second signal of the kind gets the default action and ends the process.
    // SA_RESTART: the engine's reads and writes are not interrupted by the first.
    const struct sigaction action = stop_action(SA_RESETHAND | SA_RESTART);
    sigaction(signal, &action, nullptr);
}

void keep_installed(int signal, const struct sigaction& old_action) {
    if (old_action.sa_handler == SIG_IGN) {
        return;
    }
    const struct sigaction action = stop_action(SA_RESTART);
    sigaction(signal, &action, nullptr);
}

}  // namespace

int stopping_signal() {
    return first_signal.load();
}

void end_by_signal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
}

StopOnSignals::StopOnSignals(ScanWorker& worker) {
    signal_target.store(&worker);
    install(SIGINT, old_int_);
    install(SIGTERM, old_term_);
}

StopOnSignals::~StopOnSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    if (hup_installed_) {
        sigaction(SIGHUP, &old_hup_, nullptr);
    }
    signal_target.store(nullptr);
}

void StopOnSignals::stop_on_every_signal() {
    if (!hup_installed_) {
        sigaction(SIGHUP, nullptr, &old_hup_);
        hup_installed_ = true;
    }
    keep_installed(SIGINT, old_int_);
    keep_installed(SIGTERM, old_term_);
    keep_installed(SIGHUP, old_hup_);
}

}  // namespace pairwick::scan_tool
