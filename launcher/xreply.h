#pragma once

#include <cstdlib>
#include <memory>

// xcb hands out replies and errors that the caller frees.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> owned(T *reply)
{
    return XcbReply<T>(reply, &std::free);
}
