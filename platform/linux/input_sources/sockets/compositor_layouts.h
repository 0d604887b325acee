#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/input_sources/indexed/indexed_layouts.h"
#include "platform/linux/input_sources/sockets/unix_socket.h"

namespace keyturn::platform::input_sources {

class SocketEventStream;

// The layouts of one keyboard as a compositor reports them, and the active one's index.
struct KeyboardLayouts {
    std::vector<std::string> names;
    unsigned activeIndex = 0;
};

// kLongestCallMilliseconds from now: the bound of one exchange with a compositor.
Deadline exchangeDeadline();

// A compositor's layouts through its IPC sockets, by index: each exchange bounded by
// kLongestCallMilliseconds, a selection answered without the new state (so a read follows
// it), failures said as "<service> <request>: <why>", and an event stream that drops the
// snapshot when it starts, when the compositor closes it, and on the events that matter.
class CompositorLayouts : public IndexedLayouts {
public:
    ~CompositorLayouts() override;

protected:
    // service: how failure lines name the compositor's service, e.g. "sway IPC"; prefix: what
    // identifiers start with, e.g. "sway:".
    CompositorLayouts(std::string service, std::string prefix);

    void reportFailure(const std::string& request, const std::string& why) const;

    // Unless a stream runs: drops the snapshot and starts one on the socket subscribe() gives
    // (none when that failed); every chunk that arrives goes to takeEvents.
    void watchEvents(const std::function<std::optional<UnixSocket>()>& subscribe);

    // The snapshot of the keyboard read from the reply to request; none after a failure line
    // (no reply, or noKeyboard when the reply describes no keyboard).
    std::optional<LayoutSnapshot> snapshotFrom(const std::string& request,
                                               const std::optional<std::string>& reply,
                                               const std::optional<KeyboardLayouts>& keyboard,
                                               const char* noKeyboard) const;

    // Whether the reply to a command says it was carried out; a failure line when not.
    bool commandCarriedOut(const std::string& command, const std::optional<std::string>& reply,
                           bool carriedOut) const;

private:
    Selection selectAndReadBack(unsigned index) final;
    // Asks the compositor to select the layout; whether it accepted.
    virtual bool requestLayout(unsigned index) = 0;
    virtual void takeEvents(std::string_view bytes) = 0;

    std::string service_;
    std::string prefix_;
    std::unique_ptr<SocketEventStream> events_;
};

}  // namespace keyturn::platform::input_sources
