// Handing the last reference to large pixel data to a worker thread.
#pragma once

#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

// Freeing a 12-megapixel picture gives back tens of megabytes, which takes
// milliseconds: value is moved out (left empty) and its last reference dies
// on a worker thread.
template <class T>
void ReleaseInBackground(T &value)
{
    auto holder = std::make_shared<T>(std::move(value));
    value = T();
    std::function<void()> job = [holder = std::move(holder)]() mutable { holder.reset(); };
    QThreadPool::globalInstance()->start(std::move(job));
}
