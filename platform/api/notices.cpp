#include "platform/api/notices.h"

#include <utility>

namespace keyturn::platform {

namespace {
NoticeSink* installedSink = nullptr;
std::vector<Notice> keptNotices;
thread_local std::function<void(Notice)> forwardOfThisThread;
}  // namespace

void installNoticeSink(NoticeSink* sink) {
    installedSink = sink;
    if (installedSink == nullptr) {
        return;
    }
    std::vector<Notice> kept = std::move(keptNotices);
    keptNotices.clear();
    for (const Notice& notice : kept) {
        installedSink->notice(notice);
    }
}

void postNotice(Notice notice) {
    if (forwardOfThisThread) {
        forwardOfThisThread(std::move(notice));
        return;
    }
    if (installedSink == nullptr) {
        keptNotices.push_back(std::move(notice));
        return;
    }
    installedSink->notice(notice);
}

void forwardNoticesOfThisThread(std::function<void(Notice)> forward) {
    forwardOfThisThread = std::move(forward);
}

}  // namespace keyturn::platform
