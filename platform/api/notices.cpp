#include "platform/api/notices.h"

#include <utility>

namespace keyturn::platform {

namespace {
NoticeSink* installedSink = nullptr;
std::vector<Notice> keptNotices;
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
    if (installedSink == nullptr) {
        keptNotices.push_back(std::move(notice));
        return;
    }
    installedSink->notice(notice);
}

}  // namespace keyturn::platform
