#pragma once

#include "platform/api/notices.h"

namespace keyturn {

// Makes each notice of the platform a log line: the English text of its key with its
// arguments, recorded like every other line.
class NoticeLog : public platform::NoticeSink {
public:
    void notice(const platform::Notice& notice) override;
};

}  // namespace keyturn
