#pragma once

#include <QString>

#include "importer/ImportJob.h"

namespace importer {

// The words of the import's closing box for how a run ended; the page adds caption and icon.
QString ClosingText(ImportJob::Outcome outcome, const ImportSummary& summary);

// The status line while a page is asked for again (`attempt` counts from 1). A shop that has
// not answered kUnreachableAfter times in a row is said to be out of reach, with what to check;
// the tries go on until the user stops them.
inline constexpr int kUnreachableAfter = 3;
QString RetryStatusText(ImportJob::RetryReason reason, int attempt, int httpStatus);

// The box after 停止导入: what the stopped run kept.
QString StoppedText(int stored);

// The status line while a write waits for another program's lock.
QString LockWaitStatusText(int attempt);

}  // namespace importer
