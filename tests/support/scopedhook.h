// Installs a hook on an object that outlives the test's frame (the fixture's context, server or window) for as long
// as the frame lasts: the hook may capture the frame's locals by reference, since it is taken out when the frame
// ends, however it ends (an assertion that returns early included), and the hook it replaced is put back.
#pragma once

#include <functional>
#include <utility>

namespace testsupport {

template <typename Signature> class ScopedHook
{
public:
    template <typename F>
    ScopedHook(std::function<Signature>& hook, F&& f) : hook_(hook), before_(std::exchange(hook, std::forward<F>(f)))
    {}
    ~ScopedHook() { hook_ = std::move(before_); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    std::function<Signature>& hook_;
    std::function<Signature> before_;
};

template <typename Signature, typename F> ScopedHook(std::function<Signature>&, F&&) -> ScopedHook<Signature>;

} // namespace testsupport
