#include "support/notice_log.h"

#include "support/log.h"

namespace keyturn {

void NoticeLog::notice(const platform::Notice& notice) {
    logDebug(logTr(notice.key, notice.arguments));
}

}  // namespace keyturn
