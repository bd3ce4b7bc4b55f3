/*
 * Makes an unfinished call record without a result; the notification name is kept as a bare
 * pointer, so its text must outlive the record.
 */
#include "KORVAUI/KORVA_DataCall.h"

std::shared_ptr<KORVA_DataCall> KORVA_DataCall::dataCallForFunction(const std::string& functionName,
                                                                    int batchId,
                                                                    const char* notificationName) {
  auto call = std::make_shared<KORVA_DataCall>();
  call->mFunctionName = functionName;
  call->mBatchId = batchId;
  call->mNotificationName = notificationName;
  return call;
}
