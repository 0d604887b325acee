#pragma once

#include <QObject>
#include <optional>
#include <utility>

namespace keyturn::platform::input_sources {

// A value that lasts until the event loop of its thread next turns: what the calls of one switch
// (all made in one turn of the provider thread's loop) share, and the next switch finds gone.
template <typename T>
class ThisTurnOnly {
public:
    // The value kept in this turn; none before one is kept, after drop() and after the turn.
    const std::optional<T>& kept() const { return value_; }

    // Keeps value for the rest of this turn, in place of one kept before.
    const T& keep(T value) {
        // Posted, not timed: it runs before anything posted after it on this thread.
        if (!value_) {
            QMetaObject::invokeMethod(
                &context_, [this] { value_.reset(); }, Qt::QueuedConnection);
        }
        value_ = std::move(value);
        return *value_;
    }

    void drop() { value_.reset(); }

private:
    std::optional<T> value_;
    // Context of the timer that drops the value when the loop turns.
    QObject context_;
};

}  // namespace keyturn::platform::input_sources
