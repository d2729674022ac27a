/*
 * Links a worker thread with the window's event loop in two ways: one runs work on a new thread
 * while a local loop keeps the window live, and the other runs a call on an object's thread and
 * waits for it. Both catch an exception where it is thrown and rethrow it to the caller.
 */
#include "BesideTheWindow.h"

#include <exception>
#include <thread>

#include <QEventLoop>
#include <QThread>

namespace quor::app {

void runBesideTheEventLoop(const std::function<void()>& work)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued behind every report the work posted, so all are shown first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void callOnThreadOf(QObject* context, const std::function<void()>& call)
{
    // A blocking queued call to the caller's own thread would deadlock, so on that thread the call
    // runs directly.
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        context,
        [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace quor::app
