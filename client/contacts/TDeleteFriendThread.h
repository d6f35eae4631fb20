#pragma once
// The deletion worker: it walks the collected identifiers in order, one step every 100 ms,
// and posts each step to the UI thread, where the book is changed and the engine called
// (FriendDeletion builds the texts). The worker itself touches neither; it only orders and
// paces. Stopping (the program ends) abandons the steps not yet taken; the destructor
// stops and joins. The context object must outlive the worker object.

#include <QObject>

#include <chrono>
#include <functional>
#include <thread>

class TDeleteFriendThread {
public:
    // onStep(index) and onFinished() run on context's thread (the UI thread).
    TDeleteFriendThread(QObject* context, int count, std::function<void(int index)> onStep,
        std::function<void()> onFinished, std::chrono::milliseconds pace = std::chrono::milliseconds(100));
    ~TDeleteFriendThread();

    TDeleteFriendThread(const TDeleteFriendThread&) = delete;
    TDeleteFriendThread& operator=(const TDeleteFriendThread&) = delete;

    void stop() { m_thread.request_stop(); }

private:
    void Execute(std::stop_token stop);

    QObject* m_context; // outlives this object (its owner), so posting to it is safe
    int m_count;
    std::function<void(int)> m_onStep;
    std::function<void()> m_onFinished;
    std::chrono::milliseconds m_pace;
    std::jthread m_thread;
};
