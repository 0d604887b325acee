#pragma once

#include <functional>
#include <string>
#include <vector>

namespace keyturn::platform {

// Something the platform has to tell the user while the program runs (which input sources it
// found, a service that left, a tray host still missing): a log key of the strings tables and
// its arguments. The platform cannot make log lines itself; the core turns each notice into one.
struct Notice {
    std::string key;
    std::vector<std::string> arguments;
};

class NoticeSink {
public:
    virtual ~NoticeSink() = default;
    virtual void notice(const Notice& notice) = 0;
};

// Where notices go from now on (none: they are kept again). Notices posted while no sink is
// installed are kept and handed to the next sink at installation, in the order posted, so a
// backend can report what it found before the core is ready to log. Main thread only.
void installNoticeSink(NoticeSink* sink);

// Hands the notice to the installed sink, or keeps it until one is installed. On a thread that
// named a way to the main thread (below) it goes that way instead.
void postNotice(Notice notice);

// From now on, the notices posted on the calling thread (not the main one) are handed to
// forward, which brings them to the main thread to be posted there, in their order.
void forwardNoticesOfThisThread(std::function<void(Notice)> forward);

}  // namespace keyturn::platform
