#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/input_sources/common/this_turn_only.h"
#include "platform/linux/input_sources/indexed/indexed_layouts.h"
#include "platform/linux/input_sources/sockets/unix_socket.h"

namespace keyturn::platform::input_sources {

class SocketEventStream;

// The layouts of one keyboard as a compositor reports them, and the active one's index.
struct KeyboardLayouts {
    std::vector<std::string> names;
    unsigned activeIndex = 0;
    // The layouts' descriptions, in the same order, where the compositor gives them.
    std::vector<std::string> descriptions = {};
};

// A compositor's layouts through its IPC sockets, by index: all exchanges of one turn of the
// event loop (a switch's list, current, selection and read-back) share one deadline, the
// switch's own (or kLongestCallMilliseconds after the first of them outside a switch), so a
// silent compositor holds a switch no longer than that; a selection answered without the new state
// (so a read follows it); failures said as "<service> <request>: <why>"; and an event stream that
// drops the snapshot when it starts, when it ends (the compositor closed it, or it flooded and was
// dropped, said in a failure line), and on the events that matter. An ended stream is told as the
// service lost (serviceLost) kPauseAfterStreamEnded later, so that a compositor that floods or
// hangs up on every new stream is met at most once a pause, never in a loop.
class CompositorLayouts : public IndexedLayouts {
public:
    static constexpr std::chrono::milliseconds kPauseAfterStreamEnded{1000};

    ~CompositorLayouts() override;

protected:
    // service: how failure lines name the compositor's service, e.g. "sway IPC"; prefix: what
    // identifiers start with, e.g. "sway:".
    CompositorLayouts(std::string service, std::string prefix);

    void reportFailure(const std::string& request, const std::string& why) const;

    // The deadline of every exchange in this turn of the event loop: the first call opens it,
    // the next turn closes it.
    Deadline turnDeadline();

    // Unless a stream runs: drops the snapshot and starts one on the socket subscribe() gives
    // (none when that failed, having said why); every chunk that arrives goes to takeEvents.
    void watchEvents(const std::function<std::optional<UnixSocket>()>& subscribe);

    // The snapshot of the keyboard read from the reply to request; none after a failure line
    // (why there is no reply, or noKeyboard when the reply describes no keyboard).
    std::optional<LayoutSnapshot> snapshotFrom(const std::string& request, const SocketReply& reply,
                                               const std::optional<KeyboardLayouts>& keyboard,
                                               const char* noKeyboard) const;

    // Whether the reply to a command says it was carried out; a failure line when not.
    bool commandCarriedOut(const std::string& command, const SocketReply& reply,
                           bool carriedOut) const;

private:
    Selection selectAndReadBack(unsigned index) final;
    // Asks the compositor to select the layout; whether it accepted.
    virtual bool requestLayout(unsigned index) = 0;
    virtual void takeEvents(std::string_view bytes) = 0;

    std::string service_;
    std::string prefix_;
    std::unique_ptr<SocketEventStream> events_;
    // Runs from the end of a stream to serviceLost().
    QTimer lossPause_;
    ThisTurnOnly<Deadline> turnDeadline_;
};

}  // namespace keyturn::platform::input_sources
