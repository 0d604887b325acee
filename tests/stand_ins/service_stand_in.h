#pragma once

// What every service-shaped stand-in shares: its sources in order, the one it has current, and
// a script for how it answers a selection. Every member may be used from any thread.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace keyturn::testing {

// How a stand-in answers a selection.
enum class Answer {
    // Takes it and says so.
    accept,
    // Says no and keeps its current source.
    refuse,
    // Says yes, but another source than the one asked for becomes current (the next one).
    reportOther,
    // Takes it at once and answers kLateWithinBudget later, well within a call's budget.
    lateWithinBudget,
    // Takes it at once but holds its answer until released, or until kLateAnswer passed.
    late,
    // Neither takes it nor ever answers.
    never,
};

// How long a late answer is held unless the test releases it first: far beyond any call's
// budget, so a call that returned while the answer was held did not wait for it.
inline constexpr auto kLateAnswer = std::chrono::seconds(10);
inline constexpr auto kLateWithinBudget = std::chrono::milliseconds(25);

class ServiceStandIn {
public:
    explicit ServiceStandIn(std::vector<std::string> names) : names_(std::move(names)) {}
    virtual ~ServiceStandIn() = default;
    ServiceStandIn(const ServiceStandIn&) = delete;
    ServiceStandIn& operator=(const ServiceStandIn&) = delete;

    // How selections are answered from now on; accept until told otherwise.
    void answerSelections(Answer answer) {
        const std::lock_guard lock(mutex_);
        answer_ = answer;
    }
    // The index of the source the service itself has current.
    std::size_t current() {
        const std::lock_guard lock(mutex_);
        return current_;
    }
    // How many selections arrived, and the index each asked for.
    std::vector<std::size_t> selectionsReceived() {
        const std::lock_guard lock(mutex_);
        return received_;
    }
    // The sources, from now on; the first is current.
    void setNames(std::vector<std::string> names) {
        const std::lock_guard lock(mutex_);
        names_ = std::move(names);
        current_ = 0;
    }

    // How many answers are held now.
    virtual std::size_t heldAnswers() = 0;
    // Sends every held answer now.
    virtual void releaseHeld() = 0;

protected:
    // A selection arrived, by index (none for a name the service does not have): carried out
    // as scripted. The answer scripted, and whether the service took a selection.
    std::pair<Answer, bool> select(std::optional<std::size_t> index) {
        const std::lock_guard lock(mutex_);
        received_.push_back(index.value_or(names_.size()));
        if (!index || *index >= names_.size() || answer_ == Answer::refuse ||
            answer_ == Answer::never) {
            return {answer_ == Answer::never ? Answer::never : Answer::refuse, false};
        }
        current_ = answer_ == Answer::reportOther ? (*index + 1) % names_.size() : *index;
        return {answer_, true};
    }

    // The place of a source's name; none when the service has no such source.
    std::optional<std::size_t> indexOf(const std::string& name) {
        const std::lock_guard lock(mutex_);
        for (std::size_t index = 0; index < names_.size(); ++index) {
            if (names_[index] == name) {
                return index;
            }
        }
        return std::nullopt;
    }
    std::vector<std::string> names() {
        const std::lock_guard lock(mutex_);
        return names_;
    }
    std::string currentName() {
        const std::lock_guard lock(mutex_);
        return names_.at(current_);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> names_;
    std::size_t current_ = 0;
    Answer answer_ = Answer::accept;
    std::vector<std::size_t> received_;
};

}  // namespace keyturn::testing
