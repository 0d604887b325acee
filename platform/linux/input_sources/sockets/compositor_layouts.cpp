#include "platform/linux/input_sources/sockets/compositor_layouts.h"

#include <utility>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/service_loss.h"
#include "platform/linux/input_sources/sockets/socket_event_stream.h"

namespace keyturn::platform::input_sources {

CompositorLayouts::CompositorLayouts(std::string service, std::string prefix)
    : service_(std::move(service)), prefix_(std::move(prefix)) {
    lossPause_.setSingleShot(true);
    lossPause_.setInterval(kPauseAfterStreamEnded);
    QObject::connect(&lossPause_, &QTimer::timeout, &lossPause_, &serviceLost);
}

CompositorLayouts::~CompositorLayouts() = default;

Deadline CompositorLayouts::turnDeadline() {
    if (const auto& kept = turnDeadline_.kept()) {
        return *kept;
    }
    return turnDeadline_.keep(callDeadline());
}

void CompositorLayouts::reportFailure(const std::string& request, const std::string& why) const {
    postNotice({"log.desktopLayoutServiceFailed", {service_ + " " + request, why}});
}

void CompositorLayouts::watchEvents(const std::function<std::optional<UnixSocket>()>& subscribe) {
    if (events_) {
        return;
    }
    forget();
    std::optional<UnixSocket> socket = subscribe();
    if (!socket) {
        return;
    }
    events_ = std::make_unique<SocketEventStream>(
        std::move(*socket), [this](std::string_view bytes) { takeEvents(bytes); },
        [this](const std::string& why) {
            reportFailure("events", why);
            forget();
            events_.reset();
            lossPause_.start();
        });
}

std::optional<LayoutSnapshot> CompositorLayouts::snapshotFrom(
    const std::string& request, const SocketReply& reply,
    const std::optional<KeyboardLayouts>& keyboard, const char* noKeyboard) const {
    if (!reply.text || !keyboard) {
        reportFailure(request, reply.text ? noKeyboard : reply.failure);
        return std::nullopt;
    }
    LayoutSnapshot snapshot{{}, keyboard->activeIndex, keyboard->descriptions};
    for (const std::string& name : keyboard->names) {
        snapshot.identifiers.push_back(prefix_ + name);
    }
    return snapshot;
}

bool CompositorLayouts::commandCarriedOut(const std::string& command, const SocketReply& reply,
                                          bool carriedOut) const {
    if (!reply.text || !carriedOut) {
        reportFailure(command, reply.text ? *reply.text : reply.failure);
        return false;
    }
    return true;
}

// The compositor answers a selection without its new state: a read follows.
IndexedLayouts::Selection CompositorLayouts::selectAndReadBack(unsigned index) {
    const bool accepted = requestLayout(index);
    return {accepted, readSnapshot()};
}

}  // namespace keyturn::platform::input_sources
